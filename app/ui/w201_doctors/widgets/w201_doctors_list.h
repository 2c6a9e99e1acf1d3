#pragma once

#include "models/filter.h"
#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_register_list_page.h"

#include <QWidget>

#include <memory>

class OVBusyIndicator;
class OVListScreen;
class OVListScreenFilters;
class OVListScreenFooter;
class W201DoctorsViewModel;

namespace w201::list {
class Doctors;
class Toolbar;
} // namespace w201::list

// The body of the doctors register: filter strip, toolbar, grid and paging footer.
class DoctorsList : public OVRegisterListPage {
    Q_OBJECT
public:
    explicit DoctorsList(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent = nullptr);

    OVListScreenFilters *filters() const { return _filters; }
    w201::list::Toolbar *toolbar() const { return _toolbar; }
    w201::list::Doctors *grid() const { return _grid; }

    // The 20 grid columns and the 15 filter rows, made afresh for each page.
    static QList<ListField> columns();
    static FilterList filterRows();

private:
    std::shared_ptr<W201DoctorsViewModel> _vm;
    OVListScreenFilters *_filters;
    w201::list::Toolbar *_toolbar;
    w201::list::Doctors *_grid;
};

// The doctors register's page ("w201"): the list screen under the busy overlay.
class W201DoctorsList : public QWidget {
    Q_OBJECT
public:
    explicit W201DoctorsList(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent = nullptr);

    std::shared_ptr<W201DoctorsViewModel> viewModel() const { return _vm; }
    OVListScreen *screen() const { return _screen; }
    DoctorsList *list() const { return _list; }
    OVBusyIndicator *busy() const { return _busy; }

    static inline const QString kTitle = QStringLiteral("W201 Ιατροί");

private:
    std::shared_ptr<W201DoctorsViewModel> _vm;
    DoctorsList *_list;
    OVListScreen *_screen;
    OVBusyIndicator *_busy;
};

#pragma once

#include "models/filter.h"
#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_register_list_page.h"

#include <QWidget>

#include <memory>

class OVListScreen;
class OVListScreenFilters;
class OVListScreenFooter;
class OVBusyIndicator;
class W500PatientsViewModel;

namespace w500::list {
class Patients;
class Toolbar;
} // namespace w500::list

// The body of the register: filter strip, toolbar, grid and paging footer.
class PatientsList : public OVRegisterListPage {
    Q_OBJECT
public:
    explicit PatientsList(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent = nullptr);

    OVListScreenFilters *filters() const { return _filters; }
    w500::list::Toolbar *toolbar() const { return _toolbar; }
    w500::list::Patients *grid() const { return _grid; }

    // The 27 grid columns and the 14 filter rows, made afresh for each page.
    static QList<ListField> columns();
    static FilterList filterRows();

private:
    std::shared_ptr<W500PatientsViewModel> _vm;
    OVListScreenFilters *_filters;
    w500::list::Toolbar *_toolbar;
    w500::list::Patients *_grid;
};

// The patient register's page ("w500"): the list screen under the busy overlay
// of the account synchronisation.
class W500PatientsList : public QWidget {
    Q_OBJECT
public:
    explicit W500PatientsList(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent = nullptr);

    std::shared_ptr<W500PatientsViewModel> viewModel() const { return _vm; }
    OVListScreen *screen() const { return _screen; }
    PatientsList *list() const { return _list; }
    OVBusyIndicator *busy() const { return _busy; }

    static inline const QString kTitle = QStringLiteral("W500 Ασθενείς");

private:
    std::shared_ptr<W500PatientsViewModel> _vm;
    PatientsList *_list;
    OVListScreen *_screen;
    OVBusyIndicator *_busy;
};

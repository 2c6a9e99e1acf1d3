#pragma once

#include "models/filter.h"
#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_register_list_page.h"

#include <QWidget>

#include <memory>

class OVListScreen;
class OVListScreenFooter;
class OVMessageCard;
class OVColumnFilterPanel;
class W300HospViewModel;

namespace w300::list {
class HospGrid;
class Toolbar;
} // namespace w300::list

// The register's body: the filter panel, the toolbar, the "Warnings" strip,
// the grid and the paging footer. While the panel is open it alone fills the
// body.
class HospList : public OVRegisterListPage {
    Q_OBJECT
public:
    explicit HospList(std::shared_ptr<W300HospViewModel> viewModel, QWidget *parent = nullptr);

    const FilterList &filterRows() const { return _rows; }
    OVColumnFilterPanel *filterPanel() const { return _panel; }
    w300::list::Toolbar *toolbar() const { return _toolbar; }
    w300::list::HospGrid *grid() const { return _grid; }

    // The twenty filter rows and the seventeen columns, in order.
    static FilterList makeFilterRows();
    static QList<ListField> columns();

private:
    std::shared_ptr<W300HospViewModel> _vm;
    FilterList _rows;
    OVColumnFilterPanel *_panel;
    w300::list::HospGrid *_grid;
    w300::list::Toolbar *_toolbar;
};

// The register's page, "W300 Περιστατικά νοσηλείας".
class W300HospList : public QWidget {
    Q_OBJECT
public:
    explicit W300HospList(std::shared_ptr<W300HospViewModel> viewModel, QWidget *parent = nullptr);

    std::shared_ptr<W300HospViewModel> viewModel() const { return _vm; }
    HospList *list() const { return _list; }
    OVListScreen *screen() const { return _screen; }

    static inline const QString kTitle = QStringLiteral("W300 Περιστατικά νοσηλείας");

private:
    std::shared_ptr<W300HospViewModel> _vm;
    HospList *_list;
    OVListScreen *_screen;
};

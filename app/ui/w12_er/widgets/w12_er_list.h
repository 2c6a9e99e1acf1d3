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
class W12ERViewModel;

namespace w12::list {
class ERGrid;
class Toolbar;
} // namespace w12::list

// The register's body: the filter panel, the toolbar, the "Warnings" and
// "Info" strips, the grid and the paging footer. While the panel is open it
// alone fills the body.
class ERList : public OVRegisterListPage {
    Q_OBJECT
public:
    explicit ERList(std::shared_ptr<W12ERViewModel> viewModel, QWidget *parent = nullptr);

    const FilterList &filterRows() const { return _rows; }
    OVColumnFilterPanel *filterPanel() const { return _panel; }
    w12::list::Toolbar *toolbar() const { return _toolbar; }
    w12::list::ERGrid *grid() const { return _grid; }

    // The twelve filter rows and the twelve columns, in order.
    static FilterList makeFilterRows();
    static QList<ListField> columns();

private:
    std::shared_ptr<W12ERViewModel> _vm;
    FilterList _rows;
    OVColumnFilterPanel *_panel;
    w12::list::Toolbar *_toolbar;
    w12::list::ERGrid *_grid;
};

// The register's page, "W12 Εξωτερικά ιατρεία".
class W12ERList : public QWidget {
    Q_OBJECT
public:
    explicit W12ERList(std::shared_ptr<W12ERViewModel> viewModel, QWidget *parent = nullptr);

    std::shared_ptr<W12ERViewModel> viewModel() const { return _vm; }
    ERList *list() const { return _list; }
    OVListScreen *screen() const { return _screen; }

    static inline const QString kTitle = QStringLiteral("W12 Εξωτερικά ιατρεία");

private:
    std::shared_ptr<W12ERViewModel> _vm;
    ERList *_list;
    OVListScreen *_screen;
};

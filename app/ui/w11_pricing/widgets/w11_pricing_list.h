#pragma once

#include "models/filter.h"
#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_register_list_page.h"
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"

#include <QWidget>

#include <memory>

class OVBusyIndicator;
class OVListScreen;
class OVListScreenFooter;
class OVColumnFilterPanel;
class OVRecordsGrid;
class W11PricingViewModel;

namespace w11::list {
class Toolbar;
}

// The body of the pricing register. Closed, the filter panel's card, the
// toolbar and the page totals scroll above the grid and its paging footer;
// open, the filter panel alone fills the body.
class PricingList : public OVRegisterListPage {
    Q_OBJECT
public:
    explicit PricingList(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent = nullptr);

    // What the page shows; null where it shows none (the panel open).
    QWidget *filterPanel() const { return _panel; }
    w11::list::Toolbar *toolbar() const { return filtersOpen() ? nullptr : _toolbar; }
    QWidget *metricsStrip() const { return filtersOpen() ? nullptr : _metrics; }
    OVRecordsGrid *grid() const { return filtersOpen() ? nullptr : _grid; }
    OVListScreenFooter *footer() const { return filtersOpen() ? nullptr : OVRegisterListPage::footer(); }
    const FilterList &filterRows() const { return _filterRows; }

    // The 19 grid columns and the 20 filter rows.
    static QList<ListField> columns();
    static FilterList makeFilterRows();

private:
    std::shared_ptr<W11PricingViewModel> _vm;
    QList<ListField> _columns;
    FilterList _filterRows;
    OVColumnFilterPanel *_panel = nullptr;
    w11::list::Toolbar *_toolbar = nullptr;
    QWidget *_metrics = nullptr;
    OVRecordsGrid *_grid = nullptr;
};

// The pricing register's page ("w11").
class W11PricingList : public QWidget {
    Q_OBJECT
public:
    explicit W11PricingList(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent = nullptr);

    std::shared_ptr<W11PricingViewModel> viewModel() const { return _vm; }
    PricingList *list() const { return _list; }
    OVListScreen *screen() const { return _screen; }
    OVBusyIndicator *busy() const { return _busy; }

    static inline const QString kTitle = QStringLiteral("W11 Τιμολόγηση");

private:
    std::shared_ptr<W11PricingViewModel> _vm;
    PricingList *_list;
    OVListScreen *_screen;
    OVBusyIndicator *_busy;
};

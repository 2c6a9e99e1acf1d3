#pragma once

#include "models/list_field.h"
#include "ui/core/ui/windows/list/ov_register_list_page.h"
#include "ui/w111_pricing_detail/widgets/list/toolbar.h"

#include <QWidget>
#include <qcorotask.h>

#include <memory>

class OVBusyIndicator;
class OVListScreen;
class OVListScreenFooter;
class OVRecordsGrid;
class W111PricingDetailFilterPanel;
class W111PricingDetailListViewModel;

// The body of the billing-line register. Closed, the filter panel's card and
// the toolbar sit above the grid (sorted by the server) and its paging footer;
// open, the filter panel alone fills the body.
class PricingDetailList : public OVRegisterListPage {
    Q_OBJECT
public:
    explicit PricingDetailList(std::shared_ptr<W111PricingDetailListViewModel> viewModel, QWidget *parent = nullptr);

    // What the page shows; null where it shows none (the panel open).
    W111PricingDetailFilterPanel *filterPanel() const { return _panel; }
    w111::list::Toolbar *toolbar() const { return filtersOpen() ? nullptr : _toolbar; }
    OVRecordsGrid *grid() const { return filtersOpen() ? nullptr : _grid; }
    OVListScreenFooter *footer() const { return filtersOpen() ? nullptr : OVRegisterListPage::footer(); }

    // Opens a line's editor (an empty id: a new line); the list reloads when it closes.
    void openDetail(const QString &pricingDetailId);

    // The 14 grid columns; each sorts by its own field.
    static QList<ListField> columns();

private:
    std::shared_ptr<W111PricingDetailListViewModel> _vm;
    QList<ListField> _columns;
    W111PricingDetailFilterPanel *_panel = nullptr;
    w111::list::Toolbar *_toolbar = nullptr;
    OVRecordsGrid *_grid = nullptr;
};

// The page of the route "w111".
class W111PricingDetailList : public QWidget {
    Q_OBJECT
public:
    explicit W111PricingDetailList(std::shared_ptr<W111PricingDetailListViewModel> viewModel, QWidget *parent = nullptr);

    std::shared_ptr<W111PricingDetailListViewModel> viewModel() const { return _vm; }
    PricingDetailList *list() const { return _list; }
    OVBusyIndicator *busy() const { return _busy; }

    static inline const QString kTitle = QStringLiteral("W111 Τιμολόγηση Περιστατικών");

private:
    std::shared_ptr<W111PricingDetailListViewModel> _vm;
    PricingDetailList *_list;
    OVBusyIndicator *_busy;
};

// A line's editor over context's page, its load started; once it closes the
// list reloads with its filter, order and page.
QCoro::Task<> openW111PricingDetail(QWidget *context, std::shared_ptr<W111PricingDetailListViewModel> list,
                                    QString pricingDetailId);

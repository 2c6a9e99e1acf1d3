#pragma once

#include "ui/core/ui/windows/list/ov_map_filter_panel.h"

#include <functional>

class W111PricingDetailListViewModel;

// One line of the billing-line register's filter panel.
using W111PricingDetailFilterRow = OVMapFilterRow;

// The billing-line register's filter panel: the kit's map panel over its 30
// lines, with element keys "w111_filters_open" / "w111_filters_closed". Open,
// it fills the body of the list page.
class W111PricingDetailFilterPanel : public OVMapFilterPanel {
    Q_OBJECT
public:
    W111PricingDetailFilterPanel(W111PricingDetailListViewModel *viewModel, bool initiallyExpanded,
                                 std::function<void(bool expanded)> onExpandedChanged, QWidget *parent = nullptr);

    static const QList<W111PricingDetailFilterRow> &filterRows();
    // The text fields sent as LIKE patterns (where their line says so).
    static const QSet<QString> &likeKeys();
};

#pragma once

#include "ui/core/ui/windows/list/ov_map_filter_panel.h"

class W4MednoteListViewModel;

// The medical-note register's filter panel: the kit's map panel over the
// register's 17 lines, element key "w4".
class W4MednoteFilterPanel : public OVMapFilterPanel {
    Q_OBJECT
public:
    W4MednoteFilterPanel(W4MednoteListViewModel *viewModel, bool initiallyExpanded,
                         std::function<void(bool expanded)> onExpandedChanged, bool fill, QWidget *parent = nullptr);

    static const QList<OVMapFilterRow> &rows();
    // The text fields sent as LIKE patterns.
    static const QSet<QString> &likeKeys();
};

#pragma once

#include "ui/screens/dashboard/dashboard_models.h"
#include "ui/screens/dashboard/panel_view.h"

#include <optional>

class TileGrid;

// The clinic's control panel: today's, yesterday's and last year's figures of
// the clinic, its outpatient department and the sibling clinic. Loads once,
// when it is made.
class DashboardPanel : public PanelView {
    Q_OBJECT
public:
    explicit DashboardPanel(QWidget *parent = nullptr);

    const std::optional<DashboardModel> &record() const { return _record; }
    // The three grids of tiles while a record is shown.
    QList<TileGrid *> grids() const { return _grids; }

    // The control panel's grid rules: one column per 120 pixels of window
    // width, at most 3 and at least 1; tiles twice as wide as tall in a
    // landscape window, 1.25 times in a portrait one.
    static int columnsFor(QSize window);
    static double ratioFor(QSize window);

private:
    QCoro::Task<> load();
    void draw(const DashboardModel &m);

    std::optional<DashboardModel> _record;
    QList<TileGrid *> _grids;
};

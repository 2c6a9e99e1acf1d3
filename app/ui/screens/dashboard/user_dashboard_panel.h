#pragma once

#include "ui/screens/dashboard/dashboard_models.h"
#include "ui/screens/dashboard/panel_view.h"

#include <optional>

class TileGrid;

// The signed-in staff member's own figures: production, receipts, unbilled
// production, referrals, pending invoices and the attendance summary. Loads
// once, when it is made.
class UserDashboardPanel : public PanelView {
    Q_OBJECT
public:
    explicit UserDashboardPanel(QWidget *parent = nullptr);

    const std::optional<UserDashboardModel> &record() const { return _record; }
    // The cards' grids, by card heading, while a record is shown.
    TileGrid *grid(const QString &cardHeading) const;

    // Shown in place of an amount the reply did not carry.
    static inline const QString kNoFigure = QStringLiteral("—");
    static inline const QString kEmptyAttendance = QStringLiteral("Κενό παρουσιολόγιο");

private:
    QCoro::Task<> load();
    void draw(const UserDashboardModel &m);

    std::optional<UserDashboardModel> _record;
    QList<QPair<QString, TileGrid *>> _grids;
};

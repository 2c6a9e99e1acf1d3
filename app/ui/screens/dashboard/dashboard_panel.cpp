/*
 * Loads the clinic's figures once and lays them out as three titled grids of tiles. The
 * constructor starts load(), which gives the base's loadRecord both the request to make and draw()
 * as the way to show its result. draw() keeps the record, begins a new column and fills it from a
 * table of sections, so adding a figure means adding a row to that table.
 */
#include "ui/screens/dashboard/dashboard_panel.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/screens/dashboard/tile_grid.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Label at the top, figure at the bottom, both centred.
QWidget *figureTile(const QString &label, qint64 figure)
{
    auto *box = new RoundedBox;
    box->setObjectName(QStringLiteral("figureTile"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(8, 8, 8, 8);
    auto *caption = PanelView::label(label, 12, QFont::Normal, box);
    caption->setObjectName(QStringLiteral("label"));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setWordWrap(true);
    auto *value = PanelView::label(dashboard::count(figure), 24, QFont::ExtraBold, box);
    value->setObjectName(QStringLiteral("figure"));
    value->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // Starts from the label's own palette and changes one role, so its other colours stay as they
    // were.
    QPalette pal = value->palette();
    pal.setColor(QPalette::WindowText, OVColors::blue());
    value->setPalette(pal);
    col->addWidget(caption, 0, Qt::AlignTop);
    // The stretch takes up the spare height, which keeps the figure at the bottom however many
    // lines the caption wraps to.
    col->addStretch(1);
    col->addWidget(value, 0, Qt::AlignBottom);
    return box;
}

} // namespace

DashboardPanel::DashboardPanel(QWidget *parent) : PanelView(parent)
{
    setObjectName(QStringLiteral("DashboardPanel"));
    load();
}

int DashboardPanel::columnsFor(QSize window)
{
    // The division drops the remainder before the limits apply: 100 pixels give 0 and so 1 column,
    // 250 give 2, and 800 give 6 and so 3.
    return std::clamp(window.width() / 120, 1, 3);
}

double DashboardPanel::ratioFor(QSize window)
{
    return TileGrid::isLandscape(window) ? 2.0 : 1.25;
}

QCoro::Task<> DashboardPanel::load()
{
    // Not a coroutine itself: it passes on the task that loadRecord returns.
    return loadRecord(this, &dashboard::loadDashboard, &DashboardPanel::draw);
}

void DashboardPanel::draw(const DashboardModel &m)
{
    _record = m;
    // Drops the pointers of an earlier draw, so that grids() lists only the grids made below.
    _grids.clear();
    QVBoxLayout *col = beginRecord();
    // A missing block is drawn as zeros: its section keeps its heading and tiles, each showing 0.
    const ERStats er = m.erStats.value_or(ERStats{});
    const ClinicSelvaraStats selvara = m.clinicSelvaraStats.value_or(ClinicSelvaraStats{});
    const QList<QPair<QString, QList<QPair<QString, qint64>>>> sections = {
        {QStringLiteral("Εικόνα κλινικής"),
         {{QStringLiteral("Παραμένοντες"), m.remainingPatients},
          {QStringLiteral("Παραμένοντες χθές"), m.remainingPatientsYesterday},
          {QStringLiteral("Παραμένοντες πέρυσι"), m.remainingPatientsLastYear},
          {QStringLiteral("Εισαγωγές"), m.admissions},
          {QStringLiteral("Εισαγωγές χθές"), m.admissionsYesterday},
          {QStringLiteral("Εισαγωγές πέρυσι"), m.admissionsLastYear},
          {QStringLiteral("Εξιτήρια"), m.discharges},
          {QStringLiteral("Εξιτήρια χθές"), m.dischargesYesterday},
          {QStringLiteral("Εξιτήρια πέρυσι"), m.dischargesLastYear}}},
        {QStringLiteral("Εικόνα εξωτερικών ιατρείων"),
         {{QStringLiteral("Προσελεύσεις"), er.incidentsToday},
          {QStringLiteral("Προσελεύσεις χθές"), er.incidentsYesterday},
          {QStringLiteral("Προσελεύσεις πέρυσι"), er.incidentsLastYear}}},
        {QStringLiteral("Εικόνα κλινικής Σελβάρα"),
         {{QStringLiteral("Παραμένοντες"), selvara.incidentsToday},
          {QStringLiteral("Από λίστα"), selvara.listYesterday},
          {QStringLiteral("Παραμένοντες χθές"), selvara.incidentsYesterday}}},
    };
    // The order of the table is the order on the screen, for sections and for the tiles in them.
    for (const auto &section : sections) {
        col->addWidget(heading(section.first, 18));
        auto *grid = new TileGrid(&DashboardPanel::columnsFor, &DashboardPanel::ratioFor);
        for (const auto &tile : section.second)
            grid->addTile(figureTile(tile.first, tile.second));
        col->addWidget(grid);
        _grids.append(grid);
    }
    col->addStretch(1);
}

#include "moc_dashboard_panel.cpp"

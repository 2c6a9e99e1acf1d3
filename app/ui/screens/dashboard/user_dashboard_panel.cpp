/*
 * Turns one loaded UserDashboardModel into a column of cards. The constructor starts load(), which
 * gives draw() to loadRecord() as a member pointer, so draw() runs once the reply is in and never
 * after a failed request. draw() builds tiles with the helpers in the unnamed namespace, puts them
 * in a TileGrid, wraps the grid in a card and notes it under the card's heading for grid() to
 * find. The attendance card holds a plain list instead of a grid. The tiles and cards are made
 * without a parent and get one when they are added, so whatever a helper returns must be placed.
 */
#include "ui/screens/dashboard/user_dashboard_panel.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/screens/dashboard/tile_grid.h"
#include "utils/utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Works on a copy of the label's palette, so the colour counts only after setPalette(). The same
// label is returned so that the call can wrap the one that makes it.
QLabel *blue(QLabel *l)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, OVColors::blue());
    l->setPalette(pal);
    return l;
}

// Like blue(), but in the quieter colour used for captions above values.
QLabel *muted(QLabel *l)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, OVColors::onSurfaceVariant());
    l->setPalette(pal);
    return l;
}

// Label at the top left, value at the bottom right.
QWidget *amountTile(const QString &label, const QString &value)
{
    auto *box = new RoundedBox;
    box->setObjectName(QStringLiteral("amountTile"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(10, 8, 10, 8);
    auto *caption = PanelView::label(label, 12, QFont::Normal, box);
    caption->setObjectName(QStringLiteral("label"));
    auto *figure = blue(PanelView::label(value, 16, QFont::DemiBold, box));
    figure->setObjectName(QStringLiteral("value"));
    col->addWidget(caption, 0, Qt::AlignLeft | Qt::AlignTop);
    // The grid decides the tile's height; this stretch takes what is spare and keeps the caption
    // and the figure at opposite ends.
    col->addStretch(1);
    col->addWidget(figure, 0, Qt::AlignRight | Qt::AlignBottom);
    return box;
}

// A caption above a value, both centred.
void captioned(QVBoxLayout *col, const QString &caption, const QString &value, int valueSize, QWidget *parent)
{
    auto *c = muted(PanelView::label(caption, 10, QFont::Normal, parent));
    // The label fills the column's width, so the text is centred inside the label and not through
    // the layout.
    c->setAlignment(Qt::AlignHCenter);
    auto *v = PanelView::label(value, valueSize, QFont::DemiBold, parent);
    v->setObjectName(QStringLiteral("value"));
    v->setAlignment(Qt::AlignHCenter);
    col->addWidget(c);
    col->addWidget(v);
}

// Draws the same five lines whether or not the transfer is there. When it is missing each value is
// the dash, so both receipts tiles keep the same shape.
QWidget *receiptsTile(const QString &label, const std::optional<MoneyTransfer> &t)
{
    auto *box = new RoundedBox;
    box->setObjectName(QStringLiteral("receiptsTile"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(2);
    auto *caption = PanelView::label(label, 12, QFont::Normal, box);
    caption->setObjectName(QStringLiteral("label"));
    col->addWidget(caption);
    col->addStretch(1);
    // Takes a pointer to a member, so one function reads whichever field a line names. It holds t
    // by reference and is used only inside this call.
    const auto money = [&t](double MoneyTransfer::*field) {
        return t ? dashboard::amount((*t).*field) : UserDashboardPanel::kNoFigure;
    };
    // The order here is the order on screen. A new line needs a double field of MoneyTransfer, and
    // more height from the ratio given to the receipts grid.
    const QList<QPair<QString, double MoneyTransfer::*>> lines = {
        {QStringLiteral("Σύνολο"), &MoneyTransfer::total},
        {QStringLiteral("Φόρος"), &MoneyTransfer::tax},
        {QStringLiteral("Προς εξόφληση"), &MoneyTransfer::toBePaidOff},
        {QStringLiteral("Εξοφλήθηκε"), &MoneyTransfer::paidOff},
        {QStringLiteral("Εκκρεμεί"), &MoneyTransfer::pending},
    };
    for (const auto &line : lines) {
        captioned(col, line.first, money(line.second), 16, box);
        // One stretch after each line, with the one above the first, shares the spare height
        // equally over six gaps.
        col->addStretch(1);
    }
    return box;
}

// Three captioned values under a centred label; the referral tiles leave the
// third empty so that their lines match the rank tile's.
QWidget *threeLineTile(const QString &objectName, const QString &label, const QList<QPair<QString, QString>> &lines)
{
    auto *box = new RoundedBox;
    box->setObjectName(objectName);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(2);
    auto *caption = PanelView::label(label, 12, QFont::Normal, box);
    caption->setObjectName(QStringLiteral("label"));
    caption->setAlignment(Qt::AlignHCenter);
    col->addWidget(caption);
    col->addStretch(1);
    // No stretch between the lines: tiles with the same number of lines, blank ones included, keep
    // them at equal heights side by side.
    for (const auto &line : lines)
        captioned(col, line.first, line.second, 16, box);
    col->addStretch(1);
    return box;
}

// Takes over the content: it becomes a child of the new box and is deleted with it.
QWidget *figureCard(const QString &heading, QWidget *content)
{
    auto *box = new RoundedBox(nullptr, OVColors::surface());
    box->setObjectName(QStringLiteral("figureCard"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(8, 10, 8, 8);
    col->setSpacing(6);
    auto *h = PanelView::heading(heading, 16, box);
    // The 4 here and the box's 8 start the heading 12 pixels from the card's edge.
    h->setContentsMargins(4, 0, 4, 0);
    col->addWidget(h);
    content->setParent(box);
    col->addWidget(content);
    return box;
}

} // namespace

UserDashboardPanel::UserDashboardPanel(QWidget *parent) : PanelView(parent)
{
    setObjectName(QStringLiteral("UserDashboardPanel"));
    // A QCoro task starts at once and runs on when the returned Task is dropped, so nothing is
    // kept here. loadRecord() holds the panel in a QPointer, which covers a panel deleted during
    // the wait.
    load();
}

// Matches the exact heading text that draw() passed to addGrid. Null for another text, for the
// attendance card, which has no grid, and before a record is drawn.
TileGrid *UserDashboardPanel::grid(const QString &cardHeading) const
{
    for (const auto &g : _grids)
        if (g.first == cardHeading)
            return g.second;
    return nullptr;
}

QCoro::Task<> UserDashboardPanel::load()
{
    return loadRecord(this, &dashboard::loadUserDashboard, &UserDashboardPanel::draw);
}

void UserDashboardPanel::draw(const UserDashboardModel &m)
{
    using dashboard::amount;
    using dashboard::count;
    // m belongs to the coroutine in loadRecord() and goes away when that ends, so record() needs a
    // copy of its own.
    _record = m;
    // These are plain pointers into the previous record page, so they are dropped before
    // beginRecord() replaces it.
    _grids.clear();
    QVBoxLayout *col = beginRecord();

    const auto addGrid = [&](const QString &heading, int landscapeCols, int portraitCols, double landscapeRatio,
                             double portraitRatio, const QList<QWidget *> &tiles) {
        // The grid keeps both functions and calls them at later resizes, after addGrid has
        // returned. They therefore copy the numbers, while addGrid itself may capture by reference
        // because it is called only within draw().
        auto *grid = new TileGrid(
            [=](QSize w) { return TileGrid::isLandscape(w) ? landscapeCols : portraitCols; },
            [=](QSize w) { return TileGrid::isLandscape(w) ? landscapeRatio : portraitRatio; });
        for (QWidget *t : tiles)
            grid->addTile(t);
        col->addWidget(figureCard(heading, grid));
        _grids.append({heading, grid});
    };

    // The numbers are columns in landscape and portrait, then the width-to-height ratio in each.
    // Here four tiles make one row in landscape and two in portrait, and a tile 200 wide is 80
    // high in both.
    addGrid(QStringLiteral("Παραγωγή"), 4, 2, 2.5, 2.5,
            {amountTile(QStringLiteral("Σήμερα"), amount(m.pricingDetailToday)),
             amountTile(QStringLiteral("Χθές"), amount(m.pricingDetailYesterday)),
             amountTile(QStringLiteral("Προηγούμενου μήνα"), amount(m.pricingDetailLastMonth)),
             amountTile(QStringLiteral("Μήνα (to date)"), amount(m.pricingDetailLastMonthToDate))});

    // The tiles are square in landscape and twice as high as wide in portrait, where the narrower
    // columns would otherwise leave too little height for five captioned lines.
    addGrid(QStringLiteral("Σύνολο εισπράξεων"), 2, 2, 1, 0.5,
            {receiptsTile(QStringLiteral("Τελευταίων 31 ημερών"), m.moneyTransferLast31Days),
             receiptsTile(QStringLiteral("Τρέχοντος έτους"), m.moneyTransferCurrentYear)});

    addGrid(QStringLiteral("Μη τιμολογημένη παραγωγή"), 2, 2, 5, 2.5,
            {amountTile(QStringLiteral("Συνολικά"), amount(m.unbilledPricingDetail)),
             amountTile(QStringLiteral("Προηγούμ. 12 μηνών"), amount(m.unbilledPricingDetailLast12Months))});

    const IncidentReferrals &r = m.incidentReferrals;
    const QString thisYear = QStringLiteral("Τρέχοντος έτους");
    const QString previousYear = QStringLiteral("Προηγούμ. έτους");
    // Three columns either way, so the three tiles stay in one row and their lines can be compared
    // across it.
    addGrid(QStringLiteral("Παραπομπές"), 3, 3, 1, 0.5,
            {threeLineTile(QStringLiteral("rankTile"), QStringLiteral("Rank"),
                           {{thisYear, count(r.rankThisYear)},
                            {previousYear, count(r.rankPreviousYear)},
                            {QStringLiteral("Trend"), Utils::formatReal(r.trend)}}),
             threeLineTile(QStringLiteral("referralTile"), QStringLiteral("Νοσηλείες"),
                           {{thisYear, count(r.hospitalizationsThisYear)},
                            {previousYear, count(r.hospitalizationsPreviousYear)},
                            {QString(), QString()}}),
             threeLineTile(QStringLiteral("referralTile"), QStringLiteral("Ασθενείς"),
                           {{thisYear, count(r.patientsThisYear)},
                            {previousYear, count(r.patientsPreviousYear)},
                            {QString(), QString()}})});

    // When this part of the reply is missing, all four tiles are still drawn, each with the dash.
    const auto &p = m.pricingDetailSmallAmountThreshold;
    addGrid(QStringLiteral("Εκκρεμή τιμολόγια"), 4, 2, 2.5, 2.5,
            {amountTile(QStringLiteral("Σύνολο"), p ? amount(p->sumAllInvoices) : kNoFigure),
             amountTile(QStringLiteral("Περιστατικά"), p ? count(p->totalIncidents) : kNoFigure),
             amountTile(QStringLiteral("Σύνολο μικροπ."), p ? amount(p->sumSmallAmountThresholdInvoices) : kNoFigure),
             amountTile(QStringLiteral("Τιμολόγια μικροπ."),
                        p ? count(p->pendingInvoicesForSmallAmountThreshold) : kNoFigure)});

    // The attendance summary: one line per kind, or a single note when empty.
    auto *lines = new QWidget;
    lines->setObjectName(QStringLiteral("attendance"));
    auto *list = new QVBoxLayout(lines);
    // The left margin of 4 matches the heading's inset in figureCard(), so the lines start right
    // under the heading.
    list->setContentsMargins(4, 0, 4, 4);
    list->setSpacing(0);
    if (m.attendanceBookList.isEmpty()) {
        auto *empty = label(kEmptyAttendance, 14, QFont::Normal, lines);
        empty->setObjectName(QStringLiteral("emptyAttendance"));
        list->addWidget(empty);
    }
    for (const AttendanceBook &a : m.attendanceBookList) {
        auto *line = new QWidget(lines);
        line->setObjectName(QStringLiteral("attendanceLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 6, 0, 6);
        auto *type = label(a.type, 14, QFont::Normal, line);
        type->setObjectName(QStringLiteral("type"));
        auto *total = label(count(a.total), 14, QFont::Normal, line);
        total->setObjectName(QStringLiteral("total"));
        // The type takes all the spare width, which pushes the total to the right edge.
        row->addWidget(type, 1);
        row->addWidget(total, 0, Qt::AlignRight);
        list->addWidget(line);
        // A rule follows each line, the last one too.
        auto *rule = new QFrame(lines);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Plain);
        rule->setStyleSheet(QStringLiteral("color: #DFE2EB;"));
        list->addWidget(rule);
    }
    col->addWidget(figureCard(QStringLiteral("Παρουσιολόγιο"), lines));
    // Takes any height left over, so that the cards are not pulled apart.
    col->addStretch(1);
}

#include "moc_user_dashboard_panel.cpp"

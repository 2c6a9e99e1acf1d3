/*
 * Sets up today's attendance list. n61Defaults narrows the rows to the current day, and n61Card
 * draws the doctor's name over a line with the date and the text from n61AttendanceText.
 * n61Screen() bundles these with the field table, and the route object passes it on at start-up.
 */
#include "ui/screens/n61/n61_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/widgets/ov_elided_label.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace legacy {

namespace {

const RowFieldTable kN61Fields{
    {"attendanceBook", "AttendanceBook", nullptr, RowKind::Key},
    {"doctorName", "Ονοματεπώνυμο*"},
    {"attendanceDate", "Ημερομηνία*"},
    {"attendanceType", "Τύπος παρουσίας*"},
    {"arrivalTime", "Ώρα άφιξης"},
    {"leaveTime", "Ώρα αποχώρησης"},
};

// Today's entries by the server's clock, not deleted.
QList<DataSetFilter> n61Defaults(const QString &)
{
    // Compares for equality with a symbolic "today", so the server's date decides, not this
    // device's.
    return notDeletedGroup()
           + QList{filterAnd(), DataSetFilter::dateExpression("Ημερομηνία*", Comparison::Equal, DataSetDateExpression::ServerToday)};
}

QWidget *n61Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    // This stretch and its twin after the name share the spare width equally, which centres the
    // icon and name as a pair.
    topRow->addStretch(1);
    topRow->addWidget(OVIcons::label(QStringLiteral("medical_services"), QColor(0xFFD32F2F), 16));
    auto *name = new OVElidedLabel(row.text("doctorName"));
    name->setObjectName(QStringLiteral("N61Doctor"));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QFont f = name->font();
    f.setBold(true);
    f.setPixelSize(12);
    name->setFont(f);
    topRow->addWidget(name);
    topRow->addStretch(1);
    lines->addWidget(top);
    auto *when = new OVElidedLabel(row.text("attendanceDate") + QLatin1Char(' ')
                                       + n61AttendanceText(row.text("attendanceType"), row.text("arrivalTime"), row.text("leaveTime")),
                                   2);
    when->setObjectName(QStringLiteral("N61When"));
    when->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont g = when->font();
    g.setPixelSize(11);
    when->setFont(g);
    when->setStyleSheet(QStringLiteral("color: #607D8B;"));
    lines->addWidget(when);
    return card;
}

} // namespace

// "Παρουσία", "08:00", "15:00" give "Παρουσία 08:00 - 15:00"; without a leave time the text ends
// after "08:00".
QString n61AttendanceText(const QString &type, const QString &arrival, const QString &leave)
{
    const bool presence = type == QLatin1String("Παρουσία");
    // Another type without an arrival time is shown alone, and a leave time is then dropped. A
    // presence goes on even without an arrival.
    if (!presence && arrival.isEmpty())
        return type;
    QString out = type + QLatin1Char(' ') + arrival;
    if (!leave.isEmpty())
        out += QStringLiteral(" - ") + leave;
    return out;
}

const DataSetScreenEntry &n61Screen()
{
    // The detail data set is null and no key column is named, because the rows open no detail
    // card.
    static const DataSetScreenEntry entry{
        .route = "n61",
        .listDataSet = "N61List",
        .detailDataSet = nullptr,
        .fields = &kN61Fields,
        .defaultFilters = n61Defaults,
        .card = n61Card,
    };
    return entry;
}

static const DataSetRoutes n61Routes(n61Screen);

} // namespace legacy

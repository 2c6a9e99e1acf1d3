/*
 * Sets up the leave requests of the signed-in member of staff. The entry asks for the staff name
 * as its identity, n63Defaults filters on it, and n63Card draws each request with its applicant,
 * duration, state, dates and type. The route object at the end passes n63Screen on at start-up.
 */
#include "ui/screens/n63/n63_screen.h"

#include "ui/core/widgets/common_actions.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

// The charged days' header begins with a Latin "X"; their value is shown as
// it was sent (3, 2.5), "0" when absent.
const RowFieldTable kN63Fields{
    {"dutyOffPk", "DutyOff", nullptr, RowKind::Key},
    {"offDuration", "Xρεωμένες ημέρες", nullptr, RowKind::AnyText, "0"},
    {"approval", "Αξιολόγηση αίτησης"},
    {"startDate", "Αρχή αδείας*"},
    {"endDate", "Τέλος αδείας*"},
    {"doctor", "Αίτηση από*"},
    {"type", "Τύπος αδείας*"},
};

// The requests, not deleted, that the signed-in member of staff made.
QList<DataSetFilter> n63Defaults(const QString &staffName)
{
    // The name must equal the column's text, the same "Αίτηση από*" that kN63Fields reads as the
    // doctor.
    return notDeletedGroup() + QList{filterAnd(), DataSetFilter::compare("Αίτηση από*", Comparison::Equal, staffName)};
}

QWidget *n63Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(new BuildRow(QStringLiteral("person"), QStringLiteral("Αιτών:"), row.text("doctor"), 13, false, false,
                                  QColor::fromRgba(0xFF00796B)));
    lines->addWidget(cardHalves(
        new BuildRow(QStringLiteral("schedule"), QStringLiteral("Διάρκεια:"), row.text("offDuration"), 13, false, false,
                     QColor::fromRgba(0xFF7B1FA2)),
        new BuildRow(QStringLiteral("verified"), QStringLiteral("Κατάσταση:"), row.text("approval"), 13, false, false,
                     QColor::fromRgba(0xFF455A64))));
    // Neither date has a caption: the start is told from the end by its place, first of the two,
    // and by its colour.
    lines->addWidget(cardHalves(
        new BuildRow(QStringLiteral("calendar_today"), QString(), row.text("startDate"), 13, false, false, QColor::fromRgba(0xFF388E3C)),
        new BuildRow(QStringLiteral("calendar_today"), QString(), row.text("endDate"), 13, false, false, QColor::fromRgba(0xFFD32F2F))));
    lines->addWidget(new BuildRow(QStringLiteral("description"), QStringLiteral("Τύπος Άδειας:"), row.text("type"), 13, false, false,
                                  QColor::fromRgba(0xFFFF6E40)));
    return card;
}

} // namespace

const DataSetScreenEntry &n63Screen()
{
    // The identity and defaultFilters belong together: n63Defaults needs the staff name as its
    // argument, where the other screens ignore theirs. Designated initialisers must also follow
    // the order in which DataSetScreenEntry declares its members, so a new one cannot go just
    // anywhere.
    static const DataSetScreenEntry entry{
        .route = "n63",
        .listDataSet = "N63List",
        .detailDataSet = "N63Detail",
        .fields = &kN63Fields,
        .keyColumn = FilterColumn("DutyOff"),
        .identity = ScreenIdentity::StaffName,
        .defaultFilters = n63Defaults,
        .card = n63Card,
        .tabs = {{"person_pin_circle", "Με αφορούν"}, {"filter_alt", "Με φίλτρο"}},
    };
    return entry;
}

static const DataSetRoutes n63Routes(n63Screen);

} // namespace legacy

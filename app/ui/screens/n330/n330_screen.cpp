/*
 * Defines the screen of held rooms and beds: which columns a row reads, which rows show by
 * default, and how a row is drawn as a card. n330Screen() bundles the three into one entry, and
 * the static route object at the end hands that function over at start-up. Rows are then filtered
 * by n330Defaults and drawn by n330Card, which formats the code and charge type with the two
 * public helpers.
 */
#include "ui/screens/n330/n330_screen.h"

#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

// The Greek headers come first, but for the patient's name.
const RowFieldTable kN330Fields{
    {"roompk", "Room", nullptr, RowKind::Key},
    {"roomNpsCode", "Κωδικός κράτησης", nullptr, RowKind::Integer, "0"},
    {"patientName", "RoomPatientName", "Ασθενής κράτησης"},
    {"room", "Θάλαμος*", "RoomName"},
    {"bed", "Κρεβάτι*", "RoomBed"},
    {"building", "Κτήριο*", "RoomBuilding"},
    {"bedType", "Τύπος χρέωσης*", "RoomAssignmentType"},
};

// Not deleted, and the reservation has no end or ends after now.
QList<DataSetFilter> n330Defaults(const QString &)
{
    // Reads as: not deleted AND ((end is null) OR (end > now)). The outer brackets hold the OR
    // together, so that the not-deleted test applies to both halves; each filterOpen() needs its
    // filterClose().
    return notDeletedGroup("Διεγραμμένο")
           + QList{filterAnd(), filterOpen(), filterOpen(), DataSetFilter::isNull("Τέλος κράτησης"), filterClose(), filterOr(),
                   filterOpen(),
                   // A reservation that ends after now is still held.
                   DataSetFilter::dateExpression("Τέλος κράτησης", Comparison::Greater, DataSetDateExpression::GreekNow),
                   filterClose(), filterClose()};
}

QWidget *n330Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(new CardLine(QStringLiteral("Κωδικός Κράτησης:"), n330ReservationCode(row.integer("roomNpsCode"))));
    lines->addWidget(new CardLine(QStringLiteral("Ασθενής:"), cardOrNa(row.text("patientName"))));
    // Room "12", bed "3" and type "ABCDE" give "12-3 ABC". Nothing stands in for an empty part, so
    // the dash and the space stay.
    lines->addWidget(new CardLine(QStringLiteral("Θάλαμος:"), row.text("room") + QLatin1Char('-') + row.text("bed") + QLatin1Char(' ')
                                                                   + getConcatType(row.text("bedType"))));
    lines->addWidget(new CardLine(QStringLiteral("Κτήριο:"), cardOrNa(row.text("building"))));
    return card;
}

} // namespace

QString getConcatType(const QString &bedType)
{
    // A text shorter than three characters comes back whole, and an empty one stays empty.
    return bedType.left(3);
}

QString n330ReservationCode(qint64 code)
{
    // Pads but never cuts: 123 becomes "000123", while 1234567 keeps its seven digits.
    return QString::number(code).rightJustified(6, QLatin1Char('0'));
}

const DataSetScreenEntry &n330Screen()
{
    // Built once, on the first call; callers share it by reference.
    static const DataSetScreenEntry entry{
        .route = "n330",
        .listDataSet = "N330List",
        .detailDataSet = "N330Detail",
        .fields = &kN330Fields,
        .keyColumn = FilterColumn("Room"),
        .defaultFilters = n330Defaults,
        .card = n330Card,
    };
    return entry;
}

static const DataSetRoutes n330Routes(n330Screen);

} // namespace legacy

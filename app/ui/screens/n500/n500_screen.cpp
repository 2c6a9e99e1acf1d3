/*
 * Sets up the patient list: columns with Greek and English names, a default filter on the exit
 * date, a three-line card, and a function that works out the age for the detail card. n500Screen()
 * gathers these into one entry, and the route object at the end passes that function on at
 * start-up.
 */
#include "ui/screens/n500/n500_screen.h"

#include "ui/core/widgets/common_actions.h"
#include "ui/screens/age_column.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

// Each text from its Greek key, else from the English one.
const RowFieldTable kN500Fields{
    {"patientCode", "Patient", nullptr, RowKind::Key},
    {"patientName", "Ονοματεπώνυμο ασθενή*", "PatientName"},
    {"fatherName", "Ονοματεπώνυμο πατέρα", "FatherName"},
    {"birthDate", "Ημ.γέννησης*", "PatientDOB"},
    {"familyDoctor", "Οικογενειακός παιδίατρος", "DoctorName"},
};

// Not deleted, and without an exit date or discharged less than ten days ago.
QList<DataSetFilter> n500Defaults(const QString &)
{
    // Reads as: not deleted AND ((no exit date) OR (exit date > now minus ten days)). On the 20th
    // at noon, an exit on the 11th is kept and one on the 9th is not. The outer brackets keep the
    // OR from loosening the not-deleted test.
    return notDeletedGroup("Διεγραμμένο")
           + QList{filterAnd(), filterOpen(), filterOpen(), DataSetFilter::isNull("Ημερομηνία εξόδου"), filterClose(), filterOr(),
                   filterOpen(),
                   DataSetFilter::dateExpression("Ημερομηνία εξόδου", Comparison::Greater, DataSetDateExpression::GreekNowMinus10),
                   filterClose(), filterClose()};
}

QWidget *n500Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    // fromRgba() reads the leading FF as alpha, so a colour written here without it would be fully
    // transparent.
    lines->addWidget(new BuildRow(QStringLiteral("boy"), QStringLiteral("Ασθενής:"), cardOrNa(row.text("patientName")), 12, false, false,
                                  QColor::fromRgba(0xFF455A64)));
    lines->addWidget(new BuildRow(QStringLiteral("calendar_today"), QStringLiteral("Ημερομηνία Γέννησης:"), cardOrNa(row.text("birthDate")),
                                  12, false, false, QColor::fromRgba(0xFF388E3C)));
    lines->addWidget(new BuildRow(QStringLiteral("medical_services"), QStringLiteral("Οικ. Παιδίατρος:"),
                                  cardOrNa(row.text("familyDoctor")), 12, false, false, QColor::fromRgba(0xFFD32F2F)));
    return card;
}

// The detail card's age, from the birth date its column names.
QHash<QString, ColumnFunction> n500ColumnFunctions()
{
    // The hash key is the name that a column must use to get this function, so renaming it here
    // alone would break the link.
    return {{QStringLiteral("calculateAge"), calculateAgeColumn()}};
}

} // namespace

const DataSetScreenEntry &n500Screen()
{
    // The filters, card and column functions are stored as functions, not as results, so building
    // the entry runs none of them.
    static const DataSetScreenEntry entry{
        .route = "n500",
        .listDataSet = "N500List",
        .detailDataSet = "N500Detail",
        .fields = &kN500Fields,
        .keyColumn = FilterColumn("Patient"),
        .defaultFilters = n500Defaults,
        .card = n500Card,
        .columnFunctions = n500ColumnFunctions,
    };
    return entry;
}

static const DataSetRoutes n500Routes(n500Screen);

} // namespace legacy

/*
 * Sets up the list of the sibling clinic's cases. The default filter keeps today's rows that are
 * not deleted, and n56Card draws the code, date, family doctor and patient as plain text lines.
 * n56Screen() joins these with the field table, and the route object passes it on at start-up.
 */
#include "ui/screens/n56/n56_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace legacy {

namespace {

const RowFieldTable kN56Fields{
    {"clinicSelvaraPk", "ClinicSelvara", nullptr, RowKind::Key},
    {"admissionDate", "Ημερομηνία*"},
    {"patientName", "Ονοματεπώνυμο παιδιού*"},
    {"npsCode", "Κωδικός ΝΠΣ*"},
    {"familyDoctor", "Οικογενειακός παιδίατρος*"},
};

// Not deleted, dated today (Greek time).
QList<DataSetFilter> n56Defaults(const QString &)
{
    // Two complete groups joined by an explicit AND. The day's start and end are passed as
    // symbolic expressions, so no date is worked out here. The column name must equal the one in
    // kN56Fields, asterisk included.
    return notDeletedGroup() + QList{filterAnd()}
           + dateWindowGroup("Ημερομηνία*", DataSetDateExpression::GreekDayStart, DataSetDateExpression::GreekDayEnd);
}

QWidget *n56Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(cardText(QStringLiteral("Κωδικός ΝΠΣ: ") + row.text("npsCode"), true));
    auto *date = new QWidget;
    auto *dateRow = new QHBoxLayout(date);
    // A layout brings margins of its own; zero keeps the icon in line with the texts above and
    // below.
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(OVIcons::label(QStringLiteral("event_available"), QColor(0xFF388E3C), 18));
    // The stretch of 1 gives the date all the width that the icon leaves.
    dateRow->addWidget(cardText(row.text("admissionDate")), 1);
    lines->addWidget(date);
    lines->addWidget(cardText(QStringLiteral("Οικ. Παιδίατρος: ") + row.text("familyDoctor")));
    lines->addWidget(cardText(QStringLiteral("Ασθενής: ") + row.text("patientName")));
    return card;
}

} // namespace

const DataSetScreenEntry &n56Screen()
{
    static const DataSetScreenEntry entry{
        .route = "n56",
        .listDataSet = "N56List",
        .detailDataSet = "N56Detail",
        .fields = &kN56Fields,
        .keyColumn = FilterColumn("ClinicSelvara"),
        .defaultFilters = n56Defaults,
        .card = n56Card,
    };
    return entry;
}

static const DataSetRoutes n56Routes(n56Screen);

} // namespace legacy

/*
 * Describes the n80 list of medical acts as one static entry made of a shared field table, a
 * default filter and a card builder, which the object at the end hands to the routes. Cards read
 * their row by the field names of n80Fields(), so a name changed there must change here too.
 */
#include "ui/screens/n80/n80_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n80/n80_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace legacy {

namespace {

// The text passed in is left unused: this list is the same whoever is signed in.
QList<DataSetFilter> n80Defaults(const QString &)
{
    return notDeletedGroup();
}

QWidget *n80Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    auto *title = new QWidget;
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(OVIcons::label(QStringLiteral("medical_information"), QColor(0xFF1B5BBB), 18));
    // The stretch of 1 gives the title the width the icon leaves.
    titleRow->addWidget(new CardLine(QString(), cardCaseText(row.text("patientName"), row.text("npsCode")), true), 1);
    lines->addWidget(title);
    lines->addWidget(new CardLine(QStringLiteral("Ημ/νία Εκτέλεσης:"), row.text("executionDate")));
    lines->addWidget(new CardLine(QStringLiteral("Εκτελέσας ιατρός:"), row.text("doctor")));
    lines->addWidget(new CardLine(QStringLiteral("Πράξη:"), row.text("procOutcome")));
    return card;
}

} // namespace


const DataSetScreenEntry &n80Screen()
{
    static const DataSetScreenEntry entry{
        .route = "n80",
        .listDataSet = "N80List",
        .detailDataSet = "N80Detail",
        .fields = &n80Fields(),
        .keyColumn = FilterColumn("MedProcedure"),
        .defaultFilters = n80Defaults,
        .card = n80Card,
    };
    return entry;
}

static const DataSetRoutes n80Routes(n80Screen);

} // namespace legacy

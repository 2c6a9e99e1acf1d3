/*
 * Registers the N82 list and detail screens as one entry. The shared screens take their columns
 * from n82Fields, their starting filter from n82Defaults and each card from n82Card, which reads
 * the row through those field names, so a renamed field has to change in both places.
 */
#include "ui/screens/n82/n82_screen.h"

#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n82/n82_fields.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

QList<DataSetFilter> n82Defaults(const QString &)
{
    // The not-deleted alternatives without their brackets, as the list has always sent them.
    return notDeletedGroup(FilterColumn("Deleted"), false);
}

QWidget *n82Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(new CardLine(QString(), n82Title(row), true));
    lines->addWidget(new CardLine(QStringLiteral("Οικ. Παιδίατρος:"), row.text("familyDoctor")));
    lines->addWidget(new CardLine(QStringLiteral("Δημιουργία Αρχείου:"), row.text("creationDate")));
    lines->addWidget(cardButtonColumn({cardLinkButton(QStringLiteral("description"), QColor(0xFF448AFF), QStringLiteral("Προβολή Αρχείου"),
                                                      CardOpener::DocToPdf, row.text("noteLink"))}));
    return card;
}

} // namespace


QString n82Title(const DataSetRow &row)
{
    return cardCaseText(row.text("patient"), row.text("npsCode"));
}

const DataSetScreenEntry &n82Screen()
{
    // A function-local static is built at first use, and the fields pointer stays valid because
    // n82Fields returns its own static table.
    static const DataSetScreenEntry entry{
        .route = "n82",
        .listDataSet = "N82List",
        .detailDataSet = "N82Detail",
        .fields = &n82Fields(),
        .keyColumn = FilterColumn("MednoteDoc"),
        .defaultFilters = n82Defaults,
        .card = n82Card,
    };
    return entry;
}

// Runs at program start and hands over the function, not a finished entry.
static const DataSetRoutes n82Routes(n82Screen);

} // namespace legacy

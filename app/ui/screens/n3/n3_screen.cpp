/*
 * Sets up the list of insurers for the shared data set screens. n3Card shows name and company and
 * adds a row of contact buttons, while n3Defaults returns an empty filter. n3Screen joins these
 * parts in one entry for the static route object at the end.
 */
#include "ui/screens/n3/n3_screen.h"

#include "ui/core/widgets/common_actions.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

const RowFieldTable kN3Fields{
    {"insurerPk", "Insurer", nullptr, RowKind::Key},
    {"name", "Ονοματεπώνυμο ασφαλιστή"},
    {"phone", "Κινητό"},
    {"mail", "eMail"},
    {"company", "Εταιρεία"},
};

// The first tab lists every insurer: no tokens.
QList<DataSetFilter> n3Defaults(const QString &)
{
    return {};
}

QWidget *n3Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(new BuildRow(QStringLiteral("health_and_safety"), QStringLiteral("Ασφαλιστής:"), row.text("name"), 13, false, false,
                                  Qt::black));
    lines->addWidget(new BuildRow(QStringLiteral("business"), QStringLiteral("Εταιρεία:"), row.text("company"), 13, false, false, Qt::black));
    // The phone comes first, then the mail. Both are plain strings, so the compiler wouldn't
    // notice if they were swapped.
    lines->addWidget(new EmailPhoneRow(row.text("phone"), row.text("mail")));
    return card;
}

} // namespace

const DataSetScreenEntry &n3Screen()
{
    // The key column has to be the same "Insurer" column that kN3Fields marks as the key.
    static const DataSetScreenEntry entry{
        .route = "n3",
        .listDataSet = "N3List",
        .detailDataSet = "N3Detail",
        .fields = &kN3Fields,
        .keyColumn = FilterColumn("Insurer"),
        .defaultFilters = n3Defaults,
        .card = n3Card,
    };
    return entry;
}

static const DataSetRoutes n3Routes(n3Screen);

} // namespace legacy

/*
 * Sets up the list of customer contacts for the shared data set screens. n28Card turns one row
 * into four labelled lines, reading the values by the short names in kN28Fields, and n28Defaults
 * leaves out deleted records. n28Screen joins them in one entry, which the static route object at
 * the end can reach through the function.
 */
#include "ui/screens/n28/n28_screen.h"

#include "ui/core/widgets/common_actions.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

// The second strings must match the data set's column names exactly, including the asterisks and
// the one English name.
const RowFieldTable kN28Fields{
    {"docContactPk", "DocContact", nullptr, RowKind::Key},
    {"customer", "Πελάτης*"},
    {"contactMethod", "Τύπος περιστατικου*"},
    {"contactDate", "Due DateTime*"},
    {"result", "Αποτέλεσμα επικοινωνίας*"},
};

// The address is ignored, so the list starts with the contacts of all staff.
QList<DataSetFilter> n28Defaults(const QString &)
{
    return notDeletedGroup();
}

QWidget *n28Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(new BuildRow(QStringLiteral("contacts"), QStringLiteral("Πελάτης:"), row.text("customer"), 13, true, false,
                                  QColor::fromRgba(0xFF00796B)));
    lines->addWidget(new BuildRow(QStringLiteral("description"), QStringLiteral("Περιστατικό:"), row.text("contactMethod"), 13, false,
                                  false, QColor::fromRgba(0xFFF57C00)));
    lines->addWidget(new BuildRow(QStringLiteral("more_time"), QStringLiteral("Ημερομηνία:"), row.text("contactDate"), 13, false, false,
                                  QColor::fromRgba(0xFF607D8B)));
    lines->addWidget(new BuildRow(QStringLiteral("check_circle"), QStringLiteral("Αποτέλεσμα:"), row.text("result"), 13, false, false,
                                  QColor::fromRgba(0xFF388E3C)));
    return card;
}

} // namespace

const DataSetScreenEntry &n28Screen()
{
    // Later calls return this same object, so nothing here may depend on the user; such values
    // have to come in through the callbacks.
    static const DataSetScreenEntry entry{
        .route = "n28",
        .listDataSet = "N28List",
        .detailDataSet = "N28Detail",
        .fields = &kN28Fields,
        .keyColumn = FilterColumn("DocContact"),
        .defaultFilters = n28Defaults,
        .card = n28Card,
    };
    return entry;
}

static const DataSetRoutes n28Routes(n28Screen);

} // namespace legacy

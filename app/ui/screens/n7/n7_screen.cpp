/*
 * Describes the diagnosis-code screen as a single entry and passes its accessor to a static
 * DataSetRoutes object. The card reads icd10 and icdName from a row by their names in the field
 * table, so renaming one there means changing the card too.
 */
#include "ui/screens/n7/n7_screen.h"

#include "ui/core/widgets/common_actions.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

const RowFieldTable kN7Fields{
    {"mdiagnosispk", "MDiagnosis", nullptr, RowKind::Key},
    {"icd10", "ICD10*", nullptr, RowKind::Text, "", true},
    {"icdName", "Πλήρης ονομασία ICD10*", nullptr, RowKind::Text, "", true},
};

// The argument is ignored, so the default filter is the same whatever string comes in.
QList<DataSetFilter> n7Defaults(const QString &)
{
    return notDeletedGroup();
}

QWidget *n7Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(new BuildRow(QStringLiteral("label"), QStringLiteral("ICD10:"), cardOrNa(row.text("icd10")), 12, false, false, QColor(0xFF455A64)));
    lines->addWidget(new BuildRow(QStringLiteral("text_snippet"), QStringLiteral("Περιγραφή:"), cardOrNa(row.text("icdName")), 12, false, false, QColor(0xFF388E3C)));
    return card;
}

} // namespace

const DataSetScreenEntry &n7Screen()
{
    // A function-local static is initialised on first use, so even a call made during another
    // file's static initialisation gets a complete entry.
    static const DataSetScreenEntry entry{
        .route = "n7",
        .listDataSet = "N7List",
        .detailDataSet = "N7Detail",
        .fields = &kN7Fields,
        .keyColumn = FilterColumn("MDiagnosis"),
        .defaultFilters = n7Defaults,
        .card = n7Card,
    };
    return entry;
}

static const DataSetRoutes n7Routes(n7Screen);

} // namespace legacy

/*
 * Describes the N115 list as data for the shared list page: how columns map to row fields, which
 * tokens it starts with, how a row is drawn as a card and which tabs it has. n115Screen gathers
 * these in one entry, and the static routes object at the end takes that function. The list page
 * calls the filter function with the user's identity and the card function with a row.
 */
#include "ui/screens/n115/n115_screen.h"

#include "ui/core/widgets/common_actions.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "utils/utils.h"

#include <QLocale>
#include <QVBoxLayout>

namespace legacy {

namespace {

// Totals are real numbers; one written as a whole number (150) is read as
// the same number.
const RowFieldTable kN115Fields{
    {"pricingDetailPk", "PricingDetail", nullptr, RowKind::Key},
    {"issueDate", "Ημερομηνία έκδοσης*"},
    {"npsCode", "Κωδικός ΝΠΣ"},
    {"patientName", "Ονομα ασθενή"},
    {"pricingStatus", "Κατάσταση τιμολόγησης*"},
    {"pricingTotal", "Σύνολο", nullptr, RowKind::Real, "0"},
    {"transportationTotal", "Σύνολο μεταφορών", nullptr, RowKind::Real, "0"},
    {"typeOfPayment", "Ειδος αμοιβής*"},
};

// The signed-in doctor's records (by staff name) whose invoice validity is
// "2" (sent as text) or unset, not deleted.
QList<DataSetFilter> n115Defaults(const QString &staffName)
{
    // Reads as: name group AND (validity is "2" OR validity is null) AND not deleted. The open and
    // close tokens keep the OR between the two validity tests, so that the name and deletion
    // conditions hold for both.
    return anyColumnIsGroup({"Ονομα Ιατρού"}, staffName)
           + QList{filterAnd(), filterOpen(), DataSetFilter::compare("Εγκυρότητα τιμολογίου", Comparison::Equal, QStringLiteral("2")),
                   filterOr(), DataSetFilter::isNull("Εγκυρότητα τιμολογίου"), filterClose(), filterAnd()}
           + notDeletedGroup();
}

QWidget *n115Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(cardRow("calendar_today", "Ημερομηνία:", row.text("issueDate"), 0xFF388E3C));
    lines->addWidget(cardRow("medical_information", "Περιστατικό:",
                          cardCaseText(row.text("patientName"), row.text("npsCode")), 0xFF00796B));
    lines->addWidget(cardRow("task", "Κατάσταση:", row.text("pricingStatus"), 0xFF673AB7));
    // The two amounts share a line and are formatted by different functions: the total by
    // n115TotalText, the transport amount by Utils::formatReal.
    lines->addWidget(cardHalves(cardRow("euro", "Σύνολο:", n115TotalText(row.real("pricingTotal")), 0xFF455A64),
                                cardRow("payments", "Μεταφορές:", Utils::formatReal(row.real("transportationTotal")), 0xFFF57C00)));
    lines->addWidget(cardRow("label", "Είδος Αμοιβής:", row.text("typeOfPayment"), 0xFF1976D2));
    return card;
}

} // namespace

// QString::number writes in the C locale: a point, never the user's comma.
QString n115TotalText(double total)
{
    // Two decimals and no grouping: 150 gives "150.00" and 1234.5 gives "1234.50".
    return QString::number(total, 'f', 2);
}

const DataSetScreenEntry &n115Screen()
{
    // Built on the first call and kept until the program ends. ListScreen stores a reference to
    // its entry, so this must not become a temporary.
    static const DataSetScreenEntry entry{
        .route = "n115",
        .listDataSet = "N115List",
        .detailDataSet = "N115Detail",
        .fields = &kN115Fields,
        .keyColumn = FilterColumn("PricingDetail"),
        .identity = ScreenIdentity::StaffName,
        .defaultFilters = n115Defaults,
        .card = n115Card,
        .tabs = {{"person_pin_circle", "Με αφορούν"}, {"filter_alt", "Με φίλτρο"}},
    };
    return entry;
}

// Being at namespace scope, it is constructed without any call from other code. It stands after
// kN115Fields, which is therefore initialised before it.
static const DataSetRoutes n115Routes(n115Screen);

} // namespace legacy

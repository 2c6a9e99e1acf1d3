/*
 * Sets up the discharge-note screen as data: one entry names the list and detail data sets, the
 * field table, the key column, the default filter and the card builder. A static DataSetRoutes
 * object receives the accessor for that entry. The card reads row values by the names in the field
 * table, so the two must change together.
 */
#include "ui/screens/n64/n64_screen.h"

#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

// The first string is the name the card passes to row.text(); the Key row's column, Exitirio, is
// also the entry's keyColumn.
const RowFieldTable kN64Fields{
    {"exitirioPk", "Exitirio", nullptr, RowKind::Key},
    {"patientName", "Ονοματεπώνυμο ασθενή (στο αρχείο μας)"},
    {"exitDate", "Ημερομηνία εξόδου*"},
    {"exitResponsible", "Υπεύθυνος εξιτηρίου*"},
    {"npsCode", "Κωδικός ΝΠΣ (στο αρχείο μας)"},
    {"exitLink", "Link φωτογραφίας εξιτηρίου"},
};

QList<DataSetFilter> n64Defaults(const QString &)
{
    return notDeletedGroup();
}

QWidget *n64Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(new CardLine(QString(), n64Title(row), true));
    lines->addWidget(new CardLine(QStringLiteral("Ημερομηνία εξόδου:"), row.text("exitDate")));
    lines->addWidget(new CardLine(QStringLiteral("Υπεύθυνος εξιτηρίου:"), row.text("exitResponsible")));
    QPushButton *note = cardLinkButton(QStringLiteral("picture_as_pdf"), QColor(0xFFFF5252), QStringLiteral("Προβολή εξιτηρίου"),
                                       CardOpener::Pdf, row.text("exitLink"));
    lines->addWidget(cardButtonColumn({note, caseDischargeButton(row.text("npsCode"))}));
    return card;
}

} // namespace

QString n64Title(const DataSetRow &row)
{
    return cardCaseText(row.text("patientName"), row.text("npsCode"));
}

const DataSetScreenEntry &n64Screen()
{
    // Built on the first call and shared by later ones; it keeps the address of kN64Fields, so
    // that table must stay static.
    static const DataSetScreenEntry entry{
        .route = "n64",
        .listDataSet = "N64List",
        .detailDataSet = "N64Detail",
        .fields = &kN64Fields,
        .keyColumn = FilterColumn("Exitirio"),
        .defaultFilters = n64Defaults,
        .card = n64Card,
        .tabs = {{"location_history", "Με αφορούν"}, {"filter_alt", "Με φίλτρο"}},
    };
    return entry;
}

static const DataSetRoutes n64Routes(n64Screen);

} // namespace legacy

/*
 * Sets up the list of PDF files made for the photo archive. A row is read through kN471Fields,
 * kept if it is not deleted, and drawn by n471Card with its title, last change, author and a PDF
 * button. The route object at the end passes n471Screen on at start-up.
 */
#include "ui/screens/n471/n471_screen.h"

#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

const RowFieldTable kN471Fields{
    {"medPDFpk", "MedPDFLink", nullptr, RowKind::Key},
    {"npsCode", "Κωδικός ΝΠΣ (κατά την εισαγωγή)*"},
    {"patientName", "Ονοματεπώνυμο ασθενή (στο ΝΠΣ)"},
    {"changedBy", "Καταχώρηση από*"},
    {"lastChange", "Τελευταία αλλαγή*"},
    {"pdfLink", "Link PDF για το ΝΠΣ"},
};

QList<DataSetFilter> n471Defaults(const QString &)
{
    return notDeletedGroup();
}

QWidget *n471Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(new CardLine(QString(), n471Title(row), true));
    lines->addWidget(new CardLine(QStringLiteral("Τελευταία Αλλαγή:"), row.text("lastChange")));
    lines->addWidget(new CardLine(QStringLiteral("Καταχώρηση από:"), row.text("changedBy")));
    lines->addWidget(cardButtonColumn({cardLinkButton(QStringLiteral("picture_as_pdf"), QColor(0xFFFF5252), QStringLiteral("Προβολή PDF"),
                                                      CardOpener::Pdf, row.text("pdfLink"))}));
    return card;
}

} // namespace

QString n471Title(const DataSetRow &row)
{
    return cardCaseText(row.text("patientName"), row.text("npsCode"));
}

const DataSetScreenEntry &n471Screen()
{
    // keyColumn must name the same column as the table's Key field, here "MedPDFLink"; change both
    // together.
    static const DataSetScreenEntry entry{
        .route = "n471",
        .listDataSet = "N471List",
        .detailDataSet = "N471Detail",
        .fields = &kN471Fields,
        .keyColumn = FilterColumn("MedPDFLink"),
        .defaultFilters = n471Defaults,
        .card = n471Card,
    };
    return entry;
}

static const DataSetRoutes n471Routes(n471Screen);

} // namespace legacy

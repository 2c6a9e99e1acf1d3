/*
 * Sets up the list of stored debit-note PDFs. It uses the shared table from n34Fields(), hides
 * deleted rows by default and draws each row as a card with two text lines and two buttons. The
 * route object at the end passes n34Screen on at start-up.
 */
#include "ui/screens/n34/n34_screen.h"

#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n34/n34_fields.h"

#include <QVBoxLayout>

namespace legacy {

namespace {

QList<DataSetFilter> n34Defaults(const QString &)
{
    return notDeletedGroup();
}

QWidget *n34Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    const QString code = row.text("npsCode");
    lines->addWidget(new CardLine(QStringLiteral("Περιστατικό:"), cardCaseText(row.text("patientName"), code)));
    lines->addWidget(new CardLine(QStringLiteral("Επιμελητής:"), row.text("curatorName")));
    QPushButton *pdf = cardLinkButton(QStringLiteral("picture_as_pdf"), QColor(0xFFFF5252), QStringLiteral("Προβολή PDF"), CardOpener::Pdf,
                                      row.text("pdfLink"));
    // A new debit note for the same case; without a code there is no case.
    QPushButton *debit = caseDebitNoteButton(code);
    // Trimmed, so a code of spaces alone counts as missing. The button still joins the column
    // below, which keeps the same two buttons on each card.
    if (code.trimmed().isEmpty())
        disableWithoutCode(debit);
    lines->addWidget(cardButtonColumn({pdf, debit}));
    return card;
}

} // namespace


const DataSetScreenEntry &n34Screen()
{
    // Taking the address of n34Fields() is sound because it returns a reference to a static table,
    // not a temporary.
    static const DataSetScreenEntry entry{
        .route = "n34",
        .listDataSet = "N34List",
        .detailDataSet = "N34Detail",
        .fields = &n34Fields(),
        .keyColumn = FilterColumn("NotePDF"),
        .defaultFilters = n34Defaults,
        .card = n34Card,
    };
    return entry;
}

static const DataSetRoutes n34Routes(n34Screen);

} // namespace legacy

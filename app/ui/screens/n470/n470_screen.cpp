/*
 * Sets up the photo archive list: a field table, a filter that hides deleted rows, and a card with
 * a title, the category and a button for the picture. n470Screen() ties them together, and the
 * route object passes that function on at start-up.
 */
#include "ui/screens/n470/n470_screen.h"

#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace legacy {

namespace {

// The column names are keys, asterisks and brackets included, and must match the data set's letter
// for letter.
const RowFieldTable kN470Fields{
    {"medImagePk", "MedImage", nullptr, RowKind::Key},
    {"patient", "Ονοματεπώνυμο ασθενή (στο ΝΠΣ)"},
    {"npsCode", "Κωδικός ΝΠΣ (κατά την εισαγωγή)*"},
    {"category", "Κατηγορία φωτογραφίας*"},
    {"pictureLink", "Link φωτογραφίας"},
};

QList<DataSetFilter> n470Defaults(const QString &)
{
    return notDeletedGroup();
}

// A bold title that wraps onto a second line and stops there.
QLabel *n470TwoLineTitle(const QString &text)
{
    auto *title = new QLabel(text);
    title->setObjectName(QStringLiteral("N470Title"));
    // Plain text keeps a "<" in a patient's name from being read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    // Measured with the bold font set above, since bold metrics can differ: a line spacing of 17
    // caps the title at 34 pixels.
    title->setMaximumHeight(QFontMetrics(f).lineSpacing() * 2);
    return title;
}

QWidget *n470Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(n470TwoLineTitle(n470Title(row)));
    // The caption is part of the value here, so the label argument stays empty.
    lines->addWidget(new CardLine(QString(), QStringLiteral("Κατηγορία: ") + row.text("category")));
    lines->addWidget(cardButtonColumn({cardLinkButton(QStringLiteral("image"), QColor(0xFF7C4DFF), QStringLiteral("Προβολή εικόνας"),
                                                      CardOpener::Image, row.text("pictureLink"))}));
    return card;
}

} // namespace

QString n470Title(const DataSetRow &row)
{
    return cardCaseText(row.text("patient"), row.text("npsCode"));
}

const DataSetScreenEntry &n470Screen()
{
    static const DataSetScreenEntry entry{
        .route = "n470",
        .listDataSet = "N470List",
        .detailDataSet = "N470Detail",
        .fields = &kN470Fields,
        .keyColumn = FilterColumn("MedImage"),
        .defaultFilters = n470Defaults,
        .card = n470Card,
    };
    return entry;
}

static const DataSetRoutes n470Routes(n470Screen);

} // namespace legacy

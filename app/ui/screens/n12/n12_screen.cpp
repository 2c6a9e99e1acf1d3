/*
 * Describes the visit list and its detail page as data for the shared data set screens instead of
 * as a widget class of its own. The field table ties the short names the card reads to the column
 * names of the data set, n12Defaults gives the starting filter, and n12Card turns one row into
 * labelled lines with an image button below. n12Screen gathers these into one entry, and the
 * static object at the end passes that function on at start-up.
 */
#include "ui/screens/n12/n12_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "utils/utils.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace legacy {

namespace {

// The patient code is read (a number as its digits) and not shown.
const RowFieldTable kN12Fields{
    {"erpk", "ER", nullptr, RowKind::Key},
    {"patientCode", "Κωδικός Ασθενούς ΝΠΣ"},
    {"admissionDate", "Ημερομηνία περιστατικού*"},
    {"patient", "Ονοματεπώνυμο στο ΤΕΠ"},
    {"executingDoctor", "Εκτελέσας Ιατρός*"},
    {"familyDoctor", "Οικογενειακός παιδίατρος"},
    {"operation", "Εκβαση"},
    {"imageLink", "Link εντύπου ΤΕΠ"},
};

// The argument goes unused, so the starting filter is the same whoever is signed in.
QList<DataSetFilter> n12Defaults(const QString &)
{
    return notDeletedGroup();
}

// An empty link goes to the opener too: it answers with its own message.
QPushButton *n12ImageButton(const QString &link)
{
    auto *button = new QPushButton(OVIcons::icon(QStringLiteral("image"), QColor::fromRgba(0xFF7C4DFF), 20),
                                   QStringLiteral("Προβολή εικόνας"));
    button->setObjectName(QStringLiteral("N12ImageButton"));
    button->setCursor(Qt::PointingHandCursor);
    // The link is captured by value because the row is just a reference and may be gone by the
    // time of the click. Naming the button as context ends the connection with it, so the captured
    // pointer can't dangle.
    QObject::connect(button, &QPushButton::clicked, button, [button, link] { Utils::openImage(button, link); });
    return button;
}

QWidget *n12Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(cardIconText(QStringLiteral("edit_calendar"), QColor::fromRgba(0xFF00796B), 20, row.text("admissionDate"), 13));
    lines->addWidget(cardIconText(QStringLiteral("boy"), QColor::fromRgba(0xFF460303), 22,
                                  QStringLiteral("Ασθενής: ") + row.text("patient"), 13, 2));
    lines->addWidget(cardIconText(QStringLiteral("medical_services"), QColor::fromRgba(0xFF388E3C), 20,
                                  QStringLiteral("Εκτελέσας Ιατρός: ") + row.text("executingDoctor"), 13));
    lines->addWidget(cardIconText(QStringLiteral("medical_services"), QColor::fromRgba(0xFFD32F2F), 20,
                                  QStringLiteral("Οικ. Παιδίατρος: ") + row.text("familyDoctor"), 13));
    lines->addWidget(cardIconText(QStringLiteral("assignment_turned_in"), QColor::fromRgba(0xFF607D8B), 20,
                                  QStringLiteral("Έκβαση: ") + row.text("operation"), 13));
    lines->addWidget(cardDivider());
    lines->addWidget(n12ImageButton(row.text("imageLink")), 0, Qt::AlignHCenter);
    return card;
}

} // namespace

const DataSetScreenEntry &n12Screen()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const DataSetScreenEntry entry{
        .route = "n12",
        .listDataSet = "N12List",
        .detailDataSet = "N12Detail",
        .fields = &kN12Fields,
        .keyColumn = FilterColumn("ER"),
        .defaultFilters = n12Defaults,
        .card = n12Card,
    };
    return entry;
}

// Stands below kN12Fields because statics in one file are initialised in order of definition: the
// table is ready when this constructor runs.
static const DataSetRoutes n12Routes(n12Screen);

} // namespace legacy

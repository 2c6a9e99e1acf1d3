/*
 * Describes the n77 list as data: a field table, a default filter, a card builder and two tabs,
 * gathered in one static entry from which the route builds its list page. The default filter needs
 * the display name, so a message page takes the list's place when there is none. Each card has a
 * button that opens the remarks dialog; at the click it finds its row, its list and its page by
 * climbing its own parents, so the card holds no pointer to them. The filter and the field table
 * are tied together by column header texts.
 */
#include "ui/screens/n77/n77_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace legacy {

namespace {

// Day counts that are missing show 0; one that is not a whole number fails
// the row.
const RowFieldTable kN77Fields{
    {"arbitrationPk", "ArbitrationDetail", nullptr, RowKind::Key},
    {"patientName", "Ονοματεπώνυμο ασθενή"},
    {"npsCode", "Κωδικός ΝΠΣ*"},
    {"executionDate", "Ημερομηνία εκτέλεσης διαιτησίας"},
    {"arbitrationResult", "Αποτέλεσμα διαιτησίας περιστατικού"},
    {"attendingDoctor", "Θεράπων"},
    {"arbitrationDoctor", "Διαιτητής"},
    {"supervisingDoctor", "Υπεύθυνος επιμελητής"},
    {"hospitalizationDays", "Ημέρες Νοσηλείας", nullptr, RowKind::Count, "0"},
    {"lostDays", "Χαμένες ημέρες νοσηλείας", nullptr, RowKind::Count, "0"},
    {"details", "Παρατηρήσεις"},
};

// Not deleted, and the display name (as it stands) in one of the three roles.
QList<DataSetFilter> n77Defaults(const QString &displayName)
{
    // The three column texts repeat headers of kN77Fields letter for letter, so a header changed
    // there has to change here too.
    return notDeletedGroup() + QList{filterAnd()}
           + anyColumnIsGroup({"Θεράπων", "Υπεύθυνος επιμελητής", "Διαιτητής"}, displayName);
}

// The object name is set only when one is given, so the values can be found by name while captions
// such as "Ημέρες:" stay unnamed. It is read as Latin-1, which rules out Greek letters in it.
QLabel *n77Text(const QString &text, bool bold, const char *name = nullptr)
{
    QLabel *label = cardText(text, bold, 13);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The date in bold, then the hospitalization days and the lost days.
QWidget *n77DaysLine(const DataSetRow &row)
{
    // The widget starts without a parent and is owned once the caller adds it to a layout; the
    // labels added below become its children and go with it.
    auto *line = new QWidget;
    auto *days = new QHBoxLayout(line);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(4);
    days->addWidget(OVIcons::label(QStringLiteral("calendar_today"), QColor::fromRgba(0xFF388E3C), 18));
    days->addWidget(n77Text(row.text("executionDate"), true, "N77ExecutionDate"));
    days->addSpacing(10);
    days->addWidget(OVIcons::label(QStringLiteral("local_hospital"), QColor::fromRgba(0xFFD32F2F), 18));
    days->addWidget(n77Text(QStringLiteral("Ημέρες:"), true));
    // QString::number puts in no grouping, so 1200 days show as "1200" whatever the locale.
    days->addWidget(n77Text(QString::number(row.integer("hospitalizationDays")), false, "N77Days"));
    days->addSpacing(10);
    days->addWidget(OVIcons::label(QStringLiteral("event_busy"), QColor::fromRgba(0xFF616161), 18));
    days->addWidget(n77Text(QStringLiteral("Χαμένες:"), true));
    days->addWidget(n77Text(QString::number(row.integer("lostDays")), false, "N77LostDays"));
    // Takes up the spare width, so the three groups stay packed to the left.
    days->addStretch(1);
    return line;
}

// The remarks of the card the button sits on, for the page's own copy of the name.
void n77OpenRemarks(QWidget *button)
{
    // Row 0 is a real row, so "not found yet" has to be -1 and is tested with a comparison.
    int index = -1;
    DataSetCardList *cards = nullptr;
    // The climb starts at the button and keeps the nearest "row" property and the nearest list.
    // For the card of row 3, index becomes 3 at the widget carrying the property, cards is set at
    // the list, and the page then opens the dialog with both.
    for (QWidget *p = button; p; p = p->parentWidget()) {
        if (index < 0 && p->property("row").isValid())
            index = p->property("row").toInt();
        if (!cards)
            cards = qobject_cast<DataSetCardList *>(p);
        // The page ends the climb whether or not a dialog opened, so a "row" property further out
        // is not taken for this card's. If the row or the list is still unknown here, the click
        // does nothing.
        if (auto *page = qobject_cast<ListScreen *>(p)) {
            if (cards && index >= 0)
                N77RemarksDialog::open(page, cards, index, page->identity());
            return;
        }
    }
}

// Reads the row by the field names of kN77Fields, not by its column headers. The "details" field
// is left off the card; the remarks are reached through the button at the bottom.
QWidget *n77Card(const DataSetRow &row)
{
    const auto [card, lines] = cardColumn();
    lines->addWidget(cardRow("medical_information", "Περισταικό:",
                          cardCaseText(row.text("patientName"), row.text("npsCode")), 0xFF00796B));
    lines->addWidget(cardRow("gavel", "Αποτέλεσμα:", row.text("arbitrationResult"), 0xFF673AB7));
    lines->addWidget(cardRow("medical_services", "Θεράπων:", row.text("attendingDoctor"), 0xFF455A64));
    lines->addWidget(cardRow("badge", "Διαιτητής:", row.text("arbitrationDoctor"), 0xFF5D4037));
    lines->addWidget(cardRow("supervisor_account", "Υπεύθυνος:", row.text("supervisingDoctor"), 0xFFF57C00));
    lines->addWidget(n77DaysLine(row));
    lines->addWidget(cardDivider());
    auto *remarks = new QPushButton(QStringLiteral("Παρατηρήσεις"));
    remarks->setObjectName(QStringLiteral("N77RemarksButton"));
    remarks->setCursor(Qt::PointingHandCursor);
    // The button is also the context object, so the connection ends with it and the lambda cannot
    // run on a deleted one. The row is not captured, as the reference need not outlive this call.
    QObject::connect(remarks, &QPushButton::clicked, remarks, [remarks] { n77OpenRemarks(remarks); });
    lines->addWidget(remarks, 0, Qt::AlignHCenter);
    return card;
}

} // namespace

// Built on the first call and shared from then on, so the reference stays good for as long as
// pages use it. The entry holds the address of the field table, not a copy, and its key column
// repeats the header of the table's Key field.
const DataSetScreenEntry &n77Screen()
{
    static const DataSetScreenEntry entry{
        .route = "n77",
        .listDataSet = "N77List",
        .detailDataSet = "N77Detail",
        .fields = &kN77Fields,
        .keyColumn = FilterColumn("ArbitrationDetail"),
        .identity = ScreenIdentity::AccountName,
        .defaultFilters = n77Defaults,
        .card = n77Card,
        .tabs = {{"person_pin_circle", "Με αφορούν"}, {"tune", "Με Φίλτρο"}},
    };
    return entry;
}

// Without a display name the filter would name nobody: the user is told why.
static QWidget *n77ListPage()
{
    if (n77Screen().currentIdentity().isEmpty())
        return Screens::messagePage(QStringLiteral("N77NoDisplayName"), N77RemarksDialog::kNoDisplayNameText);
    return new ListScreen(n77Screen());
}

// Has to stay at namespace scope, where it is constructed without anyone calling it. Naming
// n77ListPage here is what puts the display name check in front of the list.
static const DataSetRoutes n77Routes(n77Screen, {.list = n77ListPage});

} // namespace legacy

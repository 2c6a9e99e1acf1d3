/*
 * Describes the in-patient list and its detail screen as data: a field table, default filters, a
 * card for each row, detail buttons and texts, all gathered in one DataSetScreenEntry. A static
 * object at the end passes the function that returns this entry to the routes. The card reads its
 * row by the names in the field table and shows the admission date with its weekday, which the two
 * public date functions work out.
 */
#include "ui/screens/n320/n320_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/screens/age_column.h"
#include "ui/screens/data_set_routes.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/dataset_filter_groups.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace legacy {

namespace {

// The card reads a row by the first name of an entry. Some of the titles beside them are repeated
// in n320Defaults and n320Texts, so a title changed here has to be changed there as well.
const RowFieldTable kN320Fields{
    {"hosp", "Hosp", nullptr, RowKind::Key},
    // Read as its number: the card names and passes 00123 as 123.
    {"nps", "Κωδικός ΝΠΣ*", nullptr, RowKind::Digits, "", true},
    {"admissionDate", "Ημερομηνία εισαγωγής*", nullptr, RowKind::Text, "", true},
    {"patientName", "Ονοματεπώνυμο ασθενή*", nullptr, RowKind::Text, "ΔΕΝ ΟΡΙΣΤΗΚΕ"},
    {"familyDoctor", "Οικογενειακός παιδίατρος*", nullptr, RowKind::Text, "ΔΕΝ ΟΡΙΣΤΗΚΕ"},
    {"curator", "Υπεύθυνος επιμελητής*"},
    {"room", "Θάλαμος"},
    {"attendingDoctorEmail", "Θεράπων Email"},
    {"curatorDoctorEmail", "Υπεύθυνος επιμελητής Email"},
    {"supervisorDoctorEmail", "Επιθεωρητής Email"},
    {"communicationDoctorEmail", "Υπόχρεος επικοινωνίας Email"},
    {"familyDoctorMobile", "Οικογενειακός παιδίατρος Mobile"},
    {"curatorDoctorMobile", "Υπεύθυνος επιμελητής Mobile"},
};

// Monday comes first to match QDate::dayOfWeek, which counts from 1 for Monday to 7 for Sunday.
const char *const kN320Weekdays[] = {"Δευτέρα", "Τρίτη", "Τετάρτη", "Πέμπτη", "Παρασκευή", "Σάββατο", "Κυριακή"};

// In-patients (no exit date) not deleted, with the user in one of four roles.
QList<DataSetFilter> n320Defaults(const QString &me)
{
    // The list reads from left to right as an expression: (no exit date AND not deleted) AND one
    // of the four email columns is me. The brackets and each filterAnd are items of their own, so
    // a condition added here needs its own operator.
    return QList{filterOpen(), DataSetFilter::isNull("Ημερομηνία εξόδου"), filterAnd()} + notDeletedGroup()
           + QList{filterClose(), filterAnd()}
           + anyColumnIsGroup({"Επιθεωρητής Email", "Θεράπων Email", "Υπεύθυνος επιμελητής Email", "Υπόχρεος επικοινωνίας Email"}, me);
}

// One half of the framed box: an icon above a centred text.
QWidget *n320BoxHalf(const char *icon, const QString &text, const char *name)
{
    // Created without a parent; the layout of the box that receives it takes it over.
    auto *half = new QWidget;
    auto *column = new QVBoxLayout(half);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(OVIcons::label(QString::fromLatin1(icon), QColor(0xFF1B5BBB), 22), 0, Qt::AlignHCenter);
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // A long room name grows downwards rather than widening its half.
    label->setWordWrap(true);
    column->addWidget(label);
    return half;
}

QWidget *n320RoomBox(const DataSetRow &row)
{
    auto *box = new QFrame;
    // The style sheet below selects by this name. A rule for plain QFrame would also draw the
    // border around the labels inside, since QLabel is a QFrame.
    box->setObjectName(QStringLiteral("N320RoomBox"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setStyleSheet(QStringLiteral("#N320RoomBox { border: 1px solid #9E9E9E; border-radius: 6px; }"));
    auto *halves = new QHBoxLayout(box);
    halves->setContentsMargins(2, 2, 2, 2);
    const QString room = row.text("room");
    // A row without a room says so in words, so this half of the box is not left with an icon
    // alone.
    halves->addWidget(n320BoxHalf("bed", room.isEmpty() ? QStringLiteral("Δεν έχει ορισθεί") : room, "N320Room"), 1);
    halves->addWidget(n320BoxHalf("calendar_today", n320AdmissionText(row.text("admissionDate")), "N320Admission"), 1);
    return box;
}

// Stacks the card's lines from top to bottom: case, the user's role, curator, family doctor,
// phones, room box and buttons. The card is returned for the caller to place.
QWidget *n320Card(const DataSetRow &row, const QString &me)
{
    const auto [card, lines] = cardColumn();
    const QString code = row.text("nps");
    lines->addWidget(new CardLine(QStringLiteral("Περιστατικό:"), cardCaseText(row.text("patientName"), code)));
    // When no role is found for the user the line is left out altogether, rather than shown with
    // an empty value.
    const QString role = caseRoleOf(row, me);
    if (!role.isEmpty()) {
        auto *line = new CardLine(QStringLiteral("Είμαι:"), role);
        line->setObjectName(QStringLiteral("CaseRole"));
        lines->addWidget(line);
    }
    lines->addWidget(new CardLine(QString(), QStringLiteral("Επιμελητής: ") + row.text("curator")));
    lines->addWidget(new CardLine(QString(), QStringLiteral("Οικ. Παιδίατρος: ") + row.text("familyDoctor")));
    lines->addWidget(new PhonesRow(row.text("familyDoctorMobile"), row.text("curatorDoctorMobile")));
    lines->addWidget(n320RoomBox(row));
    // Both buttons work on the same code that the case line shows.
    lines->addWidget(cardButtonColumn({caseDischargeButton(code), caseDebitNoteButton(code)}));
    return card;
}

QHash<QString, ColumnFunction> n320ColumnFunctions()
{
    return {{QStringLiteral("calculateAge"), calculateAgeColumn()}};
}

QList<QWidget *> n320DetailButtons(const Json &row)
{
    return caseDetailButtons(row, true);
}

DatasetListTexts n320Texts()
{
    return {QStringLiteral("n320_detail"), QStringLiteral("Ονοματεπώνυμο ασθενή*"), QStringLiteral("Ασθενής"), QStringLiteral("Ν320"),
            QStringLiteral("Κατάσταση κλινικής")};
}

} // namespace

QString n320DayOfDate(const QString &date)
{
    const QDate d = QDate::fromString(date, QStringLiteral("dd/MM/yyyy"));
    // The check must come before the lookup: an invalid date has day 0, which would index -1.
    // "01/01/2024" is a Monday, so day 1 reads entry 0, "Δευτέρα"; "31/02/2024" gives an empty
    // string.
    return d.isValid() ? QString::fromUtf8(kN320Weekdays[d.dayOfWeek() - 1]) : QString();
}

// "01/01/2024" becomes "(Δευτέρα) 01/01/2024". Text that is not a valid date in that form comes
// back unchanged, and empty stays empty.
QString n320AdmissionText(const QString &date)
{
    const QString day = n320DayOfDate(date);
    return day.isEmpty() ? date : QLatin1Char('(') + day + QStringLiteral(") ") + date;
}

const DataSetScreenEntry &n320Screen()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The named members must stay in the order in which the struct declares them.
    static const DataSetScreenEntry entry{
        .route = "n320",
        .listDataSet = "N320List",
        .detailDataSet = "N320Detail",
        .fields = &kN320Fields,
        .keyColumn = FilterColumn("Hosp"),
        .identity = ScreenIdentity::StaffEmail,
        .defaultFilters = n320Defaults,
        .tabs = {{"person_pin_circle", "Με αφορούν"}, {"domain", "Κλινική"}, {"filter_alt", "Με φίλτρο"}},
        .columnFunctions = n320ColumnFunctions,
        .additionalWidgets = n320DetailButtons,
        .identityCard = n320Card,
        .ownTexts = n320Texts,
    };
    return entry;
}

// Constructed at program start. It is given the function and not the entry, so the entry can wait
// until the function is first called.
static const DataSetRoutes n320Routes(n320Screen);

} // namespace legacy

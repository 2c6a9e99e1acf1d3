// The dataset screens of the medical folder and the hospitalization group:
// their default filters as hand-written token tables, their rows and cards as
// tables of sample rows, and the buttons against the loopback fixture (the
// NPS code the discharge page and the debit note receive, the links posted
// to the document endpoints).

#include "registry.h"
#include "support/dataset_replies.h"
#include "support/test_support.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/dataset_card_parts.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/list_screen.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/n115/n115_screen.h"
#include "ui/screens/n12/n12_screen.h"
#include "ui/screens/n130/n130_screen.h"
#include "ui/screens/n201/n201_screen.h"
#include "ui/screens/n26/n26_screen.h"
#include "ui/screens/n28/n28_screen.h"
#include "ui/screens/n300/n300_screen.h"
#include "ui/screens/n34/n34_screen.h"
#include "ui/screens/n80/n80_screen.h"
#include "ui/screens/n320/n320_screen.h"
#include "ui/screens/n330/n330_screen.h"
#include "ui/screens/n470/n470_screen.h"
#include "ui/screens/n471/n471_screen.h"
#include "ui/screens/n500/n500_screen.h"
#include "ui/screens/n56/n56_screen.h"
#include "ui/screens/n61/n61_screen.h"
#include "ui/screens/n63/n63_screen.h"
#include "ui/screens/n64/n64_screen.h"
#include "ui/screens/n7/n7_screen.h"
#include "ui/screens/n77/n77_screen.h"
#include "ui/screens/n82/n82_screen.h"
#include "utils/http_client.h"

#include "../core/kit_test_util.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace legacy;

namespace {

// The tests compare hand-written expectations with what the screen entries produce, at three
// levels: default filters dumped as JSON, widgets built straight from sample rows, and whole pages
// or buttons whose requests a loopback server records. Lookup by screen code gives the entry; its
// fields read a row, its card or identity card turns the row into a widget, and the widget's texts
// or the recorded requests are checked. Signed-in identity, host setting and server are shared
// state that init() renews before a test function runs, so a test may change them freely. This
// e-mail is the identity signed in there, and the one the sample rows name when a role should
// match.
const QString kMe = QStringLiteral("g.papadopoulos@orvanta.test");

using ScreenOf = const DataSetScreenEntry &(*)();

// Returns the accessor function, not the entry, so callers write screenOf(code)(). An unregistered
// code gives a null pointer, which those callers call without a check; add a screen to this table
// before naming it in a data row.
ScreenOf screenOf(const QString &code)
{
    // The hash holds plain function pointers, so looking up one screen does not call the accessors
    // of the others.
    static const QHash<QString, ScreenOf> screens{
        {QStringLiteral("n64"), n64Screen},   {QStringLiteral("n82"), n82Screen},   {QStringLiteral("n470"), n470Screen},
        {QStringLiteral("n471"), n471Screen}, {QStringLiteral("n300"), n300Screen}, {QStringLiteral("n320"), n320Screen},
        {QStringLiteral("n330"), n330Screen}, {QStringLiteral("n26"), n26Screen},   {QStringLiteral("n34"), n34Screen},
        {QStringLiteral("n80"), n80Screen},   {QStringLiteral("n7"), n7Screen},     {QStringLiteral("n12"), n12Screen},
        {QStringLiteral("n28"), n28Screen},   {QStringLiteral("n56"), n56Screen},   {QStringLiteral("n61"), n61Screen},
        {QStringLiteral("n63"), n63Screen},   {QStringLiteral("n77"), n77Screen},   {QStringLiteral("n115"), n115Screen},
        {QStringLiteral("n130"), n130Screen}, {QStringLiteral("n201"), n201Screen}, {QStringLiteral("n500"), n500Screen},
    };
    return screens.value(code);
}

// One token written as the tables write it:
//   "(" ")" "AND" "OR"        a connective
//   "column|null"             a null token
//   "column|op|value"         a comparison; the value "me" is the user
//   "column|op|@Moment"       a date expression
Json tokenJson(const QString &text, const QString &me)
{
    // A moment used in a token table needs an entry here: QHash::value answers an unknown name
    // with a default-constructed enum value instead of failing, so a misspelled moment would turn
    // into some other expression.
    static const QHash<QString, DataSetDateExpression> moments{
        {QStringLiteral("GreekDayStartMinus5"), DataSetDateExpression::GreekDayStartMinus5},
        {QStringLiteral("GreekDayEndPlus1"), DataSetDateExpression::GreekDayEndPlus1},
        {QStringLiteral("GreekDayEndPlus5"), DataSetDateExpression::GreekDayEndPlus5},
        {QStringLiteral("GreekNow"), DataSetDateExpression::GreekNow},
        {QStringLiteral("GreekDayStart"), DataSetDateExpression::GreekDayStart},
        {QStringLiteral("GreekDayEnd"), DataSetDateExpression::GreekDayEnd},
        {QStringLiteral("GreekNowMinus10"), DataSetDateExpression::GreekNowMinus10},
        {QStringLiteral("ServerToday"), DataSetDateExpression::ServerToday},
    };
    // The result is compared as dumped text, so the object must carry exactly the keys the screens
    // send, with the same value types, including the flags that stay false in these tables.
    Json t = Json::object();
    // The number of parts decides the kind of token. "AND" has one part and goes whole into the
    // operator; "Deleted|null" has two; "Deleted|<>|ΝΑΙ" has three. Column names may hold blanks,
    // dots and stars, but a bar inside a name or value would shift the parts.
    const QStringList parts = text.split(QLatin1Char('|'));
    QString op, column, value, with;
    bool isNull = false, asIs = false;
    if (parts.size() == 1) {
        // Text without a bar is taken as it stands, not checked against the connectives, which is
        // how the n320 tabs test can write the raw condition "1 = 0" as one token.
        op = text;
    } else if (parts.size() == 2) {
        // Only the part count is looked at, so the word after the bar is for the reader; the
        // operator and withOperator stay empty and useIsNull alone marks the test.
        column = parts[0];
        isNull = true;
    } else {
        column = parts[0];
        // The comparison sign goes to withOperator, while operator stays empty; operator is filled
        // only for the one-part tokens.
        with = parts[1];
        value = parts[2];
        if (value == QLatin1String("me"))
            value = me;
        if (value.startsWith(QLatin1Char('@'))) {
            // For "@GreekNow" the at sign is cut off, the name is looked up, and the expression's
            // text becomes the value. valueAsIs tells such a value apart from a literal like
            // "ΝΑΙ", so it has to be set together with the text.
            asIs = true;
            value = dateExpressionText(moments.value(value.mid(1)));
        }
    }
    t["operator"] = op.toStdString();
    t["column"] = column.toStdString();
    t["value"] = value.toStdString();
    t["useLike"] = false;
    t["useIsNull"] = isNull;
    t["useIsNotNull"] = false;
    t["valueAsIs"] = asIs;
    t["withOperator"] = with.toStdString();
    return t;
}

// Keeps the tokens in the order written, since the order carries the meaning of brackets and
// connectives and the comparison is on the dumped array. An empty list gives "[]".
QString tokensOf(const QStringList &tokens, const QString &me)
{
    Json out = Json::array();
    for (const QString &t : tokens)
        out.push_back(tokenJson(t, me));
    return QString::fromStdString(out.dump());
}

// The null test stands beside the inequality because in SQL a null compared with <> does not come
// out true, so rows with an empty Deleted column would otherwise drop out. Several screens append
// their own conditions to this list, so a change here changes all of those expectations.
const QStringList kNotDeleted{"(", "Deleted|<>|ΝΑΙ", "OR", "Deleted|null", ")"};

// Three conditions joined by AND: not deleted, the user in one of seven e-mail columns, and a date
// group. In the date group AND binds tighter than OR, so it reads as admitted inside the window,
// or not yet discharged. The star is part of a column's name, and not all the mail columns have
// one; copy the names exactly.
const QStringList kN300Tokens{
    "(", "Deleted|<>|ΝΑΙ", "OR", "Deleted|null", ")", "AND", "(",
    "Συνεργάτης οικ.παιδιάτρου mail|=|me", "OR", "Θεράπων mail*|=|me", "OR",
    "Υπόχρεος συγγραφής ενημερωτικού mail*|=|me", "OR", "Υπ.επικοινωνίας οικ.παιδιάτρου mail|=|me", "OR",
    "Ιατρός εισαγωγής mail*|=|me", "OR", "Υπεύθυνος επιμελητής mail*|=|me", "OR", "Επιθεωρητής mail*|=|me", ")",
    "AND", "(", "Ημερομηνία εισαγωγής*|>=|@GreekDayStartMinus5", "AND", "Ημερομηνία εισαγωγής*|<=|@GreekDayEndPlus1",
    "OR", "Ημερομηνία εξόδου|null", ")"};

// Here the missing exit date and the deletion test share the first bracket, so only open cases
// remain, and the user must then match one of four e-mail columns. These columns end in "Email",
// unlike the "mail" columns of n300.
const QStringList kN320Tokens{
    "(", "Ημερομηνία εξόδου|null", "AND", "(", "Deleted|<>|ΝΑΙ", "OR", "Deleted|null", ")", ")", "AND", "(",
    "Επιθεωρητής Email|=|me", "OR", "Θεράπων Email|=|me", "OR", "Υπεύθυνος επιμελητής Email|=|me", "OR",
    "Υπόχρεος επικοινωνίας Email|=|me", ")"};

// After the deletion test and six e-mail columns, the last group accepts a row by its invitation
// date or by its discharge: the invitation falls between five days back and five days ahead, or
// the discharge is null, or the discharge falls in that same window.
const QStringList kN26Tokens{
    "(", "Deleted|<>|ΝΑΙ", "OR", "Deleted|null", ")", "AND", "(",
    "Παραγγελία από mail*|=|me", "OR", "Υπεύθυνος επιμελητής mail|=|me", "OR", "Ειδικός ιατρός mail*|=|me", "OR",
    "Θεράπων mail|=|me", "OR", "Επιβλέπων επιμελητής mail*|=|me", "OR", "Επιθεωρητής mail|=|me", ")",
    "AND", "(", "(", "Ημερομηνία πρόσκλησης*|>=|@GreekDayStartMinus5", "AND", "Ημερομηνία πρόσκλησης*|<=|@GreekDayEndPlus5", ")",
    "OR", "(", "Εξιτήριο|null", "OR", "(", "Εξιτήριο|>=|@GreekDayStartMinus5", "AND", "Εξιτήριο|<=|@GreekDayEndPlus5", ")", ")", ")"};

// The deletion column has a Greek name on this screen, so kNotDeleted cannot be reused. The second
// group keeps bookings whose end is null or still later than the current Greek time.
const QStringList kN330Tokens{
    "(", "Διεγραμμένο|<>|ΝΑΙ", "OR", "Διεγραμμένο|null", ")", "AND", "(", "(", "Τέλος κράτησης|null", ")", "OR", "(",
    "Τέλος κράτησης|>|@GreekNow", ")", ")"};

// What a card shows: each caption-and-value line whole, every other label's
// text, every button's text.
QStringList cardTexts(QWidget *card)
{
    // The three passes group the texts by kind, so their order is not the order on screen; the
    // card tests only ask whether a text is in the list.
    QStringList out;
    // An empty value still leaves the joining blank, so a caption "Κτήριο:" with nothing after it
    // gives "Κτήριο: ". That is why several expectations end in a blank, and trimming them would
    // make them fail.
    for (CardLine *line : card->findChildren<CardLine *>())
        out << (line->caption().isEmpty() ? line->value() : line->caption() + QLatin1Char(' ') + line->value());
    for (QLabel *label : card->findChildren<QLabel *>()) {
        // Labels directly inside a CardLine were already reported as part of the whole line. Texts
        // of a single character are dropped as well, so a case cannot expect one.
        if (!qobject_cast<CardLine *>(label->parentWidget()) && !label->text().isEmpty() && label->text().size() > 1)
            out << label->text();
    }
    // The brackets keep a button apart from a label with the same words: "[Εξιτήριο]" can only
    // come from a button.
    for (QPushButton *b : card->findChildren<QPushButton *>())
        out << QStringLiteral("[") + b->text() + QLatin1Char(']');
    return out;
}

// Prefers the card that takes the user's e-mail, which role lines such as "Είμαι: Θεράπων" depend
// on, and falls back to the plain card where an entry has no identity card. The widget comes back
// without a parent set here, so the caller must own it or put it in a layout.
QWidget *cardFor(const DataSetScreenEntry &entry, const DataSetRow &row, const QString &me)
{
    return entry.identityCard ? entry.identityCard(row, me) : entry.card(row);
}

// One sample row with the texts its card must and must not show. Both lists are matched against
// whole texts from cardTexts(), not parts of them, so an expectation has to include caption,
// blanks and button brackets. The last two members have defaults, so most cases stop after the
// shown texts.
struct CardCase {
    const char *name;
    const char *screen;
    const char *row; // JSON
    QStringList shows;
    QStringList hides = {};
    QString me = kMe;
};

// The cases pin down rules that are easy to break. On n300 the attending role wins over the
// curator, the admission doctor yields to the communication role, e-mails compare by case, and an
// empty e-mail matches no empty column. On n320 the code '00123' is written as 123, while n300
// keeps its zeros. On n330 codes are padded to six digits, 42 giving 000042, and an absent or
// unreadable code gives 000000.
const QList<CardCase> &cardCases()
{
    // Where n330 rows carry two names for one thing, the order differs by field: RoomPatientName
    // comes before the Greek patient column, but the Greek room, bed and building columns come
    // before the English ones. A null RoomPatientName counts as absent, so the Greek column is
    // then used.
    static const QList<CardCase> cases{
        {"n64 without nps code", "n64", "{'Exitirio':1,'Ονοματεπώνυμο ασθενή (στο αρχείο μας)':'Σοφία Δημητρίου','Ημερομηνία εξόδου*':'01/12/2026 12:30','Υπεύθυνος εξιτηρίου*':'Μαρία Νικολάου'}",
         {"Σοφία Δημητρίου ()", "Ημερομηνία εξόδου: 01/12/2026 12:30", "Υπεύθυνος εξιτηρίου: Μαρία Νικολάου", "[Προβολή εξιτηρίου]", "[Εξιτήριο]"}},
        {"n82 numeric nps code", "n82", "{'MednoteDoc':2,'Ονομα Ασθενή':'Σοφία','Κωδικός ΝΠΣ*':4001,'Οικογενειακός παιδίατρος':'Μαρία','Δημιουργία αρχείου':'02/12/2026'}",
         {"Σοφία (4001)", "Οικ. Παιδίατρος: Μαρία", "Δημιουργία Αρχείου: 02/12/2026", "[Προβολή Αρχείου]"}},
        {"n82 text nps code", "n82", "{'MednoteDoc':2,'Ονομα Ασθενή':'Σοφία','Κωδικός ΝΠΣ*':'000300'}", {"Σοφία (000300)"}},
        {"n470 title and category", "n470", "{'MedImage':3,'Ονοματεπώνυμο ασθενή (στο ΝΠΣ)':'Ιωάννης','Κωδικός ΝΠΣ (κατά την εισαγωγή)*':'000382','Κατηγορία φωτογραφίας*':'Τραύμα'}",
         {"Ιωάννης (000382)", "Κατηγορία: Τραύμα", "[Προβολή εικόνας]"}},
        {"n471 lines", "n471", "{'MedPDFLink':4,'Ονοματεπώνυμο ασθενή (στο ΝΠΣ)':'Ελένη','Κωδικός ΝΠΣ (κατά την εισαγωγή)*':'000423','Καταχώρηση από*':'gpapadopoulos','Τελευταία αλλαγή*':'03/12/2026'}",
         {"Ελένη (000423)", "Τελευταία Αλλαγή: 03/12/2026", "Καταχώρηση από: gpapadopoulos", "[Προβολή PDF]"}},
        {"n300 in hospital, attending and curator", "n300", "{'Hosp':5,'Κωδικός ΝΠΣ*':'00123','Ημερομηνία εισαγωγής*':'01/12/2026','Θεράπων mail*':'g.papadopoulos@orvanta.test','Υπεύθυνος επιμελητής mail*':'g.papadopoulos@orvanta.test','Ονοματεπώνυμο ασθενή*':'Νίκος','Οικογενειακός παιδίατρος*':'Μαρία','Υπεύθυνος επιμελητής*':'Ελένη'}",
         {"Κωδικός ΝΠΣ: 00123", "01/12/2026", "Νοσηλεύεται", "Οικ.Παιδίατρος: Μαρία", "Ασθενής: Νίκος", "Επιμελητής: Ελένη", "Είμαι: Θεράπων", "[Εξιτήριο]", "[Δημιουργία νέου χρεωστικού]"}},
        {"n300 discharged, no role", "n300", "{'Hosp':5,'Κωδικός ΝΠΣ*':'00123','Ημερομηνία εξόδου':'05/12/2026','Θεράπων mail*':'m.nikolaou@orvanta.test'}",
         {"05/12/2026", "Είμαι: "}, {"Νοσηλεύεται", "Είμαι: Θεράπων"}},
        {"n300 role by case", "n300", "{'Hosp':5,'Κωδικός ΝΠΣ*':'1','Θεράπων mail*':'G.Papadopoulos@orvanta.test','Συνεργάτης οικ.παιδιάτρου mail':'g.papadopoulos@orvanta.test'}",
         {"Είμαι: Συνεργάτης"}},
        {"n300 admission doctor last", "n300", "{'Hosp':5,'Κωδικός ΝΠΣ*':'1','Ιατρός εισαγωγής mail*':'g.papadopoulos@orvanta.test','Υπ.επικοινωνίας οικ.παιδιάτρου mail':'g.papadopoulos@orvanta.test'}",
         {"Είμαι: Υπόχρεος επικοινωνίας"}},
        {"n300 empty columns and no e-mail", "n300", "{'Hosp':5,'Κωδικός ΝΠΣ*':'1','Θεράπων mail*':''}", {"Είμαι: "}, {"Είμαι: Θεράπων"}, QString()},
        {"n320 full", "n320", "{'Hosp':6,'Κωδικός ΝΠΣ*':'00123','Ημερομηνία εισαγωγής*':'01/12/2025','Ονοματεπώνυμο ασθενή*':'Νίκος','Οικογενειακός παιδίατρος*':'Μαρία','Υπεύθυνος επιμελητής*':'Ελένη','Θάλαμος':'Θ101','Επιθεωρητής Email':'g.papadopoulos@orvanta.test'}",
         {"Περιστατικό: Νίκος (123)", "Είμαι: Επιθεωρητής", "Επιμελητής: Ελένη", "Οικ. Παιδίατρος: Μαρία", "Θ101", "(Δευτέρα) 01/12/2025", "[Εξιτήριο]", "[Δημιουργία νέου χρεωστικού]"}},
        {"n320 without room, name, role", "n320", "{'Hosp':6,'Κωδικός ΝΠΣ*':'00123','Ημερομηνία εισαγωγής*':'13/12/2026','Θεράπων Email':'m.nikolaou@orvanta.test'}",
         {"Περιστατικό: ΔΕΝ ΟΡΙΣΤΗΚΕ (123)", "Οικ. Παιδίατρος: ΔΕΝ ΟΡΙΣΤΗΚΕ", "Δεν έχει ορισθεί", "(Κυριακή) 13/12/2026"}, {"Είμαι:"}},
        {"n320 unreadable admission date", "n320", "{'Hosp':6,'Κωδικός ΝΠΣ*':'7','Ημερομηνία εισαγωγής*':'2025-12-01','Θάλαμος':null}",
         {"2025-12-01", "Δεν έχει ορισθεί"}, {"(Δευτέρα) 2025-12-01"}},
        {"n320 numeric nps code", "n320", "{'Hosp':6,'Κωδικός ΝΠΣ*':123,'Ημερομηνία εισαγωγής*':'01/12/2025'}", {"Περιστατικό: ΔΕΝ ΟΡΙΣΤΗΚΕ (123)"}},
        {"n26 two parts", "n26", "{'Consultation':2601,'Ημερομηνία πρόσκλησης*':'12/12/2026 10:30','Ειδικός ιατρός*':'Ελένη Κωνσταντίνου','Ονοματεπώνυμο παιδιού':'Νικόλαος Γεωργίου'}",
         {"Ελένη Κωνσταντίνου", "Νικόλαος Γεωργίου", "12/12/2026 10:30"}, {"[Εξιτήριο]"}},
        {"n80 key only", "n80", "{'MedProcedure':8001}", {" ()", "Ημ/νία Εκτέλεσης: ", "Εκτελέσας ιατρός: ", "Πράξη: "}},
        {"n34 lines and buttons", "n34", "{'NotePDF':3401,'Ονοματεπώνυμο παιδιού':'Νικόλαος','Κωδικός ΝΠΣ*':'000300','Υπεύθυνος επιμελητής':'Μαρία','PDF link':''}",
         {"Περιστατικό: Νικόλαος (000300)", "Επιμελητής: Μαρία", "[Προβολή PDF]", "[Δημιουργία νέου χρεωστικού]"}},
        {"n34 key only", "n34", "{'NotePDF':3401}", {"Περιστατικό:  ()", "Επιμελητής: "}},
        {"n80 unaccented date key", "n80", "{'MedProcedure':8001,'Κωδικός ΝΠΣ':'000300','Ονοματεπώνυμο παιδιού*':'Νικόλαος','Ημερομηνια εκτέλεσης*':'01/12/2026 08:45','Εκτελέσας ιατρός*':'Γεώργιος','Ιατρική πράξη*':'Ράμματα'}",
         {"Νικόλαος (000300)", "Ημ/νία Εκτέλεσης: 01/12/2026 08:45", "Εκτελέσας ιατρός: Γεώργιος", "Πράξη: Ράμματα"}},
        {"n80 accented date key is not the column", "n80", "{'MedProcedure':8001,'Ημερομηνία εκτέλεσης*':'01/12/2026'}", {"Ημ/νία Εκτέλεσης: "}},
        {"n330 code 42", "n330", "{'Room':7,'Κωδικός κράτησης':42,'Ασθενής κράτησης':'Νίκος','Θάλαμος*':'Θ100','Κρεβάτι*':'1','Κτήριο*':'Α','Τύπος χρέωσης*':'Μονόκλινο'}",
         {"Κωδικός Κράτησης: 000042", "Ασθενής: Νίκος", "Θάλαμος: Θ100-1 Μον", "Κτήριο: Α"}},
        {"n330 code as text", "n330", "{'Room':7,'Κωδικός κράτησης':'42'}", {"Κωδικός Κράτησης: 000042"}},
        {"n330 code absent", "n330", "{'Room':7}", {"Κωδικός Κράτησης: 000000", "Ασθενής: N/A", "Θάλαμος: - ", "Κτήριο: N/A"}},
        {"n330 code not numeric", "n330", "{'Room':7,'Κωδικός κράτησης':'x'}", {"Κωδικός Κράτησης: 000000"}},
        {"n330 first keys win", "n330", "{'Room':7,'RoomPatientName':'Άννα','Ασθενής κράτησης':'Μαρία','Θάλαμος*':'Θ1','RoomName':'R1','Κρεβάτι*':'2','RoomBed':'9','Κτήριο*':'Β','RoomBuilding':'Z'}",
         {"Ασθενής: Άννα", "Θάλαμος: Θ1-2 ", "Κτήριο: Β"}, {"Ασθενής: Μαρία"}},
        {"n330 English keys only", "n330", "{'Room':7,'RoomPatientName':null,'Ασθενής κράτησης':'Μαρία','RoomName':'R1','RoomBed':'9','RoomBuilding':'Z','RoomAssignmentType':'ΜΕ'}",
         {"Ασθενής: Μαρία", "Θάλαμος: R1-9 ΜΕ", "Κτήριο: Z"}},
    };
    return cases;
}

// Rows that fail the page, with a word of the reader's text.
struct BadRow {
    const char *name;
    const char *screen;
    const char *row;
    const char *mentions;
};

const QList<BadRow> &badRows()
{
    // The n320 code must be a non-negative whole number, since its card writes it as a number.
    // '0009223372036854775808' is one more than the largest signed 64-bit value, so it fails
    // although leading zeros by themselves are accepted, as '00123' shows among the card cases.
    static const QList<BadRow> rows{
        {"n64 without key", "n64", "{'Κωδικός ΝΠΣ (στο αρχείο μας)':'1'}", "Exitirio"},
        {"n300 key as text", "n300", "{'Hosp':'5','Κωδικός ΝΠΣ*':'1'}", "Hosp"},
        {"n300 without nps code", "n300", "{'Hosp':5}", "Κωδικός ΝΠΣ*"},
        {"n320 nps code with letters", "n320", "{'Hosp':6,'Κωδικός ΝΠΣ*':'Ν64-2231','Ημερομηνία εισαγωγής*':'01/12/2025'}", "Κωδικός ΝΠΣ*"},
        {"n320 without nps code", "n320", "{'Hosp':6,'Ημερομηνία εισαγωγής*':'01/12/2025'}", "Κωδικός ΝΠΣ*"},
        {"n320 nps code past 64 bits", "n320", "{'Hosp':6,'Κωδικός ΝΠΣ*':'0009223372036854775808','Ημερομηνία εισαγωγής*':'01/12/2025'}", "Κωδικός ΝΠΣ*"},
        {"n320 negative nps code", "n320", "{'Hosp':6,'Κωδικός ΝΠΣ*':'-5','Ημερομηνία εισαγωγής*':'01/12/2025'}", "Κωδικός ΝΠΣ*"},
        {"n320 without admission date", "n320", "{'Hosp':6,'Κωδικός ΝΠΣ*':'1'}", "Ημερομηνία εισαγωγής*"},
        {"n330 without key", "n330", "{'Κωδικός κράτησης':42}", "Room"},
    };
    return rows;
}

// Rows are written with single quotes, which moc reads safely.
Json quoted(const QString &text)
{
    // Every apostrophe becomes a double quote, so a row's text cannot contain one itself. The
    // replacement works on a copy because QString::replace changes its object, and malformed text
    // makes the parser throw.
    return Json::parse(QString(text).replace(QLatin1Char('\''), QLatin1Char('"')).toStdString());
}

DataSetRow readRow(const DataSetScreenEntry &entry, const char *json)
{
    // Reads with the entry's own field list, the step where a missing key or a wrong type raises
    // OVFailure. The badRows cases depend on that happening here, before a card is built.
    return DataSetRow::read(*entry.fields, quoted(QString::fromUtf8(json)));
}

QPushButton *buttonNamed(QWidget *w, const QString &text)
{
    // Matches the full caption and returns the first hit among the widget's descendants, or null
    // when there is none; the widget itself is not examined.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Each slot ending in _data fills the rows for the slot of the same name, and Qt Test runs init()
// before each of those rows. Recorded requests therefore belong to one row only, which is what
// lets the tests expect exactly one request to a path.
class TestHospDatasetScreens : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

    // Picks the recorded requests whose path is exactly the given one, in recorded order and
    // whatever their method. The result is a copy, so it does not follow later requests: a waiting
    // check has to call this again on each try, as the QTRY macros do.
    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        std::vector<FixtureServer::Request> out;
        for (const auto &r : server->requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // The host override has to follow this line, because each new server has its own base URL
        // and the setting would otherwise still point at the one from the previous row.
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
        // Signing in again on each run matters because pageCopiesTheSignedInEmail leaves another
        // user signed in.
        signInAs(QStringLiteral("gpapadopoulos"), kMe);
        // The flows stop at their first request: only what they send matters.
        server->on("POST", "/hosp/detail", FixtureServer::Reply::withStatus(500));
        // These refusals are the defaults for all tests; caseActions adds one for the discharge
        // path, which depends on the code of its row.
        server->on("POST", "/acquireImage", FixtureServer::Reply::withStatus(500));
        server->on("POST", "/docToPDF", FixtureServer::Reply::withStatus(500));
    }

    void defaultFilters_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("n64") << "n64" << kNotDeleted;
        QTest::newRow("n470") << "n470" << kNotDeleted;
        QTest::newRow("n471") << "n471" << kNotDeleted;
        // The same two conditions as kNotDeleted but with no brackets around them, so the shared
        // list would not match.
        QTest::newRow("n82 without brackets") << "n82" << QStringList{"Deleted|<>|ΝΑΙ", "OR", "Deleted|null"};
        QTest::newRow("n300") << "n300" << kN300Tokens;
        QTest::newRow("n320") << "n320" << kN320Tokens;
        QTest::newRow("n330") << "n330" << kN330Tokens;
        QTest::newRow("n26") << "n26" << kN26Tokens;
        QTest::newRow("n34") << "n34" << kNotDeleted;
        QTest::newRow("n80") << "n80" << kNotDeleted;
        QTest::newRow("n7") << "n7" << kNotDeleted;
        QTest::newRow("n12") << "n12" << kNotDeleted;
        QTest::newRow("n28") << "n28" << kNotDeleted;
        QTest::newRow("n201") << "n201" << QStringList{"(", "Διεγραμμένο|<>|ΝΑΙ", "OR", "Διεγραμμένο|null", ")"};
        QTest::newRow("n56 today")
            << "n56" << kNotDeleted + QStringList{"AND", "(", "Ημερομηνία*|>=|@GreekDayStart", "AND", "Ημερομηνία*|<=|@GreekDayEnd", ")"};
        // A single equality with the server's date, appended without brackets, where n56 uses a
        // bracketed range from the start to the end of the Greek day.
        QTest::newRow("n61 server today") << "n61" << kNotDeleted + QStringList{"AND", "Ημερομηνία*|=|@ServerToday"};
        QTest::newRow("n63 own requests") << "n63" << kNotDeleted + QStringList{"AND", "Αίτηση από*|=|me"};
        QTest::newRow("n77 three roles")
            << "n77" << kNotDeleted + QStringList{"AND", "(", "Θεράπων|=|me", "OR", "Υπεύθυνος επιμελητής|=|me", "OR", "Διαιτητής|=|me", ")"};
        QTest::newRow("n130 three e-mails")
            << "n130"
            << kNotDeleted + QStringList{"AND", "(", "Υπόχρεος επικοινωνίας mail*|=|me", "OR", "Επιθεωρητής mail*|=|me", "OR", "Υ.Ε. mail|=|me", ")"};
        // The only list here that starts with the screen's own conditions: the doctor's column,
        // then a validity of 2 or null, then AND and the deletion test. Order counts in the
        // comparison, so moving kNotDeleted to the front would fail.
        QTest::newRow("n115 deletion last")
            << "n115"
            << QStringList{"(", "Ονομα Ιατρού|=|me", ")", "AND", "(", "Εγκυρότητα τιμολογίου|=|2", "OR", "Εγκυρότητα τιμολογίου|null", ")", "AND"}
                   + kNotDeleted;
        QTest::newRow("n500 recent exits")
            << "n500"
            << QStringList{"(", "Διεγραμμένο|<>|ΝΑΙ", "OR", "Διεγραμμένο|null", ")", "AND", "(", "(", "Ημερομηνία εξόδου|null", ")", "OR", "(",
                           "Ημερομηνία εξόδου|>|@GreekNowMinus10", ")", ")"};
    }
    void defaultFilters()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, tokens);
        const DataSetScreenEntry &entry = screenOf(screen)();
        // The second address differs from the signed-in one, so a screen that read the current
        // session instead of its argument would fail on that pass. For lists without "me" both
        // passes expect the same text.
        for (const QString &me : {kMe, QStringLiteral("m.nikolaou@orvanta.test")}) {
            // Comparing the dumped text checks all keys, value types and the token order in one
            // step, and a failure prints both lists in full.
            const QString sent = QString::fromStdString(filtersJson(entry.defaultFilters(me)).dump());
            QCOMPARE(sent, tokensOf(tokens, me));
        }
    }

    // The page's first request carries the tokens for the e-mail signed in
    // when the page was made.
    void pageCopiesTheSignedInEmail_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("n300") << "n300" << kN300Tokens;
        QTest::newRow("n320") << "n320" << kN320Tokens;
        QTest::newRow("n26") << "n26" << kN26Tokens;
    }
    // The page is built while kMe is signed in, and the user is switched afterwards. The old page
    // must keep kMe in both its identity and its filters, while a page made after the switch takes
    // the new user. The filters come from the page's state, so no request has to be awaited.
    void pageCopiesTheSignedInEmail()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, tokens);
        const DataSetScreenEntry &entry = screenOf(screen)();
        ListScreen page(entry);
        signInAs(QStringLiteral("other"), QStringLiteral("other@orvanta.test"));
        QCOMPARE(page.identity(), kMe);
        QCOMPARE(ListScreen(entry).identity(), QStringLiteral("other@orvanta.test"));
        QCOMPARE(QString::fromStdString(filtersJson(page.state().filters()).dump()), tokensOf(tokens, kMe));
    }

    void cards_data()
    {
        QTest::addColumn<int>("index");
        // Only an int travels through the data table, so CardCase needs no metatype; the test
        // looks the case up again in the same static list. The case's name labels the row in the
        // report.
        for (int i = 0; i < cardCases().size(); ++i)
            QTest::newRow(cardCases()[i].name) << i;
    }
    void cards()
    {
        QFETCH(int, index);
        const CardCase &c = cardCases()[index];
        const DataSetScreenEntry &entry = screenOf(QString::fromLatin1(c.screen))();
        // The card is never placed in a window here, so the unique_ptr is its owner and deletes it
        // with its children, also when a check returns early.
        std::unique_ptr<QWidget> card(cardFor(entry, readRow(entry, c.row), c.me));
        const QStringList texts = cardTexts(card.get());
        // The message lists all texts found on the card, because a difference is often just a
        // blank or a bracket.
        for (const QString &s : c.shows)
            QVERIFY2(texts.contains(s), qPrintable(s + QStringLiteral(" not in ") + texts.join(QStringLiteral(" | "))));
        for (const QString &s : c.hides)
            QVERIFY2(!texts.contains(s), qPrintable(s + QStringLiteral(" in ") + texts.join(QStringLiteral(" | "))));
    }

    void badRowsFailThePage_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < badRows().size(); ++i)
            QTest::newRow(badRows()[i].name) << i;
    }
    void badRowsFailThePage()
    {
        QFETCH(int, index);
        const BadRow &b = badRows()[index];
        const DataSetScreenEntry &entry = screenOf(QString::fromLatin1(b.screen))();
        // QFAIL records the failure and returns, so reading without an exception cannot pass. Only
        // OVFailure is caught: a row literal that is not valid JSON raises the parser's own
        // exception and is not mistaken for a refused row.
        try {
            readRow(entry, b.row);
            QFAIL("the row was read");
        } catch (const OVFailure &f) {
            QVERIFY2(QString::fromUtf8(f.what()).contains(QString::fromUtf8(b.mentions)), f.what());
        }
    }

    // A weekday is given only for a real date written with two-digit day and month and nothing
    // after it. A time part, "1/12/2025" and 31 February all give an empty day, without an error.
    void weekdays_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("day");
        QTest::newRow("Monday") << "01/12/2025" << "Δευτέρα";
        QTest::newRow("Sunday") << "13/12/2026" << "Κυριακή";
        QTest::newRow("Saturday") << "12/12/2026" << "Σάββατο";
        QTest::newRow("Wednesday") << "02/12/2026" << "Τετάρτη";
        QTest::newRow("with time") << "01/12/2025 10:15" << "";
        QTest::newRow("short parts") << "1/12/2025" << "";
        QTest::newRow("31 February") << "31/02/2025" << "";
        QTest::newRow("empty") << "" << "";
    }
    void weekdays()
    {
        QFETCH(QString, date);
        QFETCH(QString, day);
        QCOMPARE(n320DayOfDate(date), day);
        // With a day the text is "(Δευτέρα) 01/12/2025"; without one the date is returned
        // untouched, so an unreadable admission date still reaches the card as it was stored.
        QCOMPARE(n320AdmissionText(date), day.isEmpty() ? date : QStringLiteral("(") + day + QStringLiteral(") ") + date);
    }

    // The abbreviation is the first three characters, "Μονόκλινο" giving "Μον", and shorter texts
    // stay whole. The n330 card case "Θάλαμος: Θ100-1 Μον" shows the same shortening.
    void chargeTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("abbreviation");
        QTest::newRow("long") << "Μονόκλινο" << "Μον";
        QTest::newRow("three") << "ΜΕΘ" << "ΜΕΘ";
        QTest::newRow("two") << "ΜΕ" << "ΜΕ";
        QTest::newRow("empty") << "" << "";
    }
    void chargeTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, abbreviation);
        QCOMPARE(getConcatType(type), abbreviation);
    }

    // Which NPS code each control hands to the discharge page and to the
    // debit-note flow, as the requests of those flows show it.
    void caseActions_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("code");
        const QString discharge = kCaseDischargeText, debit = kCaseDebitNoteText;
        QTest::newRow("n300 card discharge") << "n300 card" << discharge << "00123";
        QTest::newRow("n300 card debit note") << "n300 card" << debit << "00123";
        // N320's card passes its code as the number it writes.
        QTest::newRow("n320 card discharge") << "n320 card" << discharge << "123";
        QTest::newRow("n320 card debit note") << "n320 card" << debit << "123";
        // The detail page works on the raw JSON and passes the text code on with its zeros, so the
        // same screen hands over 00123 here and 123 from its card.
        QTest::newRow("n320 detail discharge") << "n320 detail" << discharge << "00123";
        QTest::newRow("n320 detail debit note") << "n320 detail" << debit << "00123";
        QTest::newRow("n300 detail debit note") << "n300 detail" << debit << "00123";
        // This place name matches none of the named branches in the test and falls to the last
        // else, where the code is a JSON number and so has no zeros to keep.
        QTest::newRow("n320 detail numeric code") << "n320 detail number" << discharge << "123";
        QTest::newRow("n64 card discharge") << "n64 card" << discharge << "00123";
        QTest::newRow("n34 card debit note") << "n34 card" << debit << "00123";
    }
    void caseActions()
    {
        QFETCH(QString, where);
        QFETCH(QString, button);
        QFETCH(QString, code);
        // The expected code is part of the path, so this stub has to be set for each row. A
        // discharge page asking with another code would leave the count for this path at zero and
        // fail the wait below.
        server->on("GET", "/discharge/" + code.toUtf8(), FixtureServer::Reply::withStatus(500));
        TestWindow tw;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        const char *n300Row = "{'Hosp':5,'Κωδικός ΝΠΣ*':'00123'}";
        const char *n320Row = "{'Hosp':6,'Κωδικός ΝΠΣ*':'00123','Ημερομηνία εισαγωγής*':'01/12/2025'}";
        // Cards are built from a DataSetRow read through the entry's fields, while the detail
        // branches below pass the whole JSON row to additionalWidgets. The two ways into the same
        // actions can treat the code differently, so both are tested.
        if (where == QLatin1String("n300 card"))
            column->addWidget(cardFor(n300Screen(), readRow(n300Screen(), n300Row), kMe));
        else if (where == QLatin1String("n320 card"))
            column->addWidget(cardFor(n320Screen(), readRow(n320Screen(), n320Row), kMe));
        else if (where == QLatin1String("n64 card"))
            column->addWidget(cardFor(n64Screen(), readRow(n64Screen(), "{'Exitirio':1,'Κωδικός ΝΠΣ (στο αρχείο μας)':'00123'}"), kMe));
        else if (where == QLatin1String("n34 card"))
            column->addWidget(cardFor(n34Screen(), readRow(n34Screen(), "{'NotePDF':1,'Κωδικός ΝΠΣ*':'00123'}"), kMe));
        else if (where == QLatin1String("n300 detail"))
            for (QWidget *w : n300Screen().additionalWidgets(quoted(QString::fromUtf8(n300Row))))
                column->addWidget(w);
        else if (where == QLatin1String("n320 detail"))
            for (QWidget *w : n320Screen().additionalWidgets(quoted(QString::fromUtf8(n320Row))))
                column->addWidget(w);
        else
            for (QWidget *w : n320Screen().additionalWidgets(quoted(QStringLiteral("{'Hosp':6,'Κωδικός ΝΠΣ*':123}"))))
                column->addWidget(w);
        tw.nav->push(page);
        tw.window->show();
        QPushButton *b = buttonNamed(page, button);
        QVERIFY(b);
        // A disabled button ignores the click, and the test would then wait the full five seconds
        // for a request; checking first names the real cause at once.
        QVERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        if (button == kCaseDischargeText) {
            // The request leaves asynchronously, so the count is polled while the event loop runs.
            // The code is proved by the path itself, and the next check proves that the navigator
            // moved on to the discharge page.
            QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/discharge/" + code.toUtf8()).size(), size_t(1), 5000);
            QVERIFY(qobject_cast<N908DischargeScreen *>(tw.nav->current()));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/hosp/detail").size(), size_t(1), 5000);
            // The conversion to a string throws if the field is missing or is a JSON number, so
            // this also requires the code to be sent as text, even for 123.
            QCOMPARE(QString::fromStdString(bodyJson(requestsTo("/hosp/detail").front()).at("HospNpsCode")), code);
            // Unlike the discharge, the debit-note flow is still on the same page once its first
            // request has been refused.
            QCOMPARE(tw.nav->current(), page);
        }
        // The flows end on the fixture's refusal; let them settle before the window goes.
        QVERIFY(networkSettled());
    }

    // Absent, null, empty and blank codes must all count as no code. The last column is the number
    // of buttons the detail adds: one on n300 and two on n320.
    void detailButtonsWithoutCode_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("buttons");
        QTest::newRow("n300 absent") << "n300" << "{'Hosp':5}" << 1;
        QTest::newRow("n300 null") << "n300" << "{'Hosp':5,'Κωδικός ΝΠΣ*':null}" << 1;
        QTest::newRow("n320 empty") << "n320" << "{'Hosp':6,'Κωδικός ΝΠΣ*':''}" << 2;
        QTest::newRow("n320 blank") << "n320" << "{'Hosp':6,'Κωδικός ΝΠΣ*':'  '}" << 2;
    }
    void detailButtonsWithoutCode()
    {
        QFETCH(QString, screen);
        QFETCH(QString, row);
        QFETCH(int, buttons);
        const QList<QWidget *> widgets = screenOf(screen)().additionalWidgets(quoted(row));
        QList<QPushButton *> found;
        for (QWidget *w : widgets)
            found << w->findChildren<QPushButton *>();
        // The count comes before the loop, since with no buttons found the loop would check
        // nothing and the test would pass.
        QCOMPARE(found.size(), buttons);
        for (QPushButton *b : found) {
            QVERIFY(!b->isEnabled());
            // The tooltip has to be present on the disabled button, but its wording is left open
            // here.
            QVERIFY(!b->toolTip().isEmpty());
        }
        // These widgets were never given a parent or put in a layout by the test, so it deletes
        // them itself; the buttons in the list are their children and go with them.
        qDeleteAll(widgets);
    }

    // Each link button posts the row's link to the opener's endpoint.
    void linkButtons_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("link");
        // The rows hold the placeholder LINK, which the test replaces by one of these two. The n82
        // row sends the document link to /docToPDF; the other four send the drive link to
        // /acquireImage.
        const QString drive = QStringLiteral("https://drive.google.com/file/d/x/view");
        const QString docs = QStringLiteral("https://docs.google.com/document/d/x/edit");
        QTest::newRow("n64 note") << "n64" << "{'Exitirio':1,'Link φωτογραφίας εξιτηρίου':'LINK'}" << "Προβολή εξιτηρίου"
                                  << QByteArray("/acquireImage") << drive;
        QTest::newRow("n82 document") << "n82" << "{'MednoteDoc':1,'link*':'LINK'}" << "Προβολή Αρχείου"
                                      << QByteArray("/docToPDF") << docs;
        QTest::newRow("n470 image") << "n470" << "{'MedImage':1,'Link φωτογραφίας':'LINK'}" << "Προβολή εικόνας"
                                    << QByteArray("/acquireImage") << drive;
        QTest::newRow("n34 pdf") << "n34" << "{'NotePDF':1,'PDF link':'LINK'}" << "Προβολή PDF" << QByteArray("/acquireImage") << drive;
        QTest::newRow("n471 pdf") << "n471" << "{'MedPDFLink':1,'Link PDF για το ΝΠΣ':'LINK'}" << "Προβολή PDF"
                                  << QByteArray("/acquireImage") << drive;
    }
    void linkButtons()
    {
        QFETCH(QString, screen);
        QFETCH(QString, row);
        QFETCH(QString, button);
        QFETCH(QByteArray, path);
        QFETCH(QString, link);
        const DataSetScreenEntry &entry = screenOf(screen)();
        // The replacement is case-sensitive, so column names such as 'Link φωτογραφίας' and the
        // key 'MedPDFLink' stay intact and only the value LINK changes. It comes before the quotes
        // are converted, so a link must not contain an apostrophe.
        const QString json = QString(row).replace(QStringLiteral("LINK"), link);
        TestWindow tw;
        QWidget *card = cardFor(entry, DataSetRow::read(*entry.fields, quoted(json)), kMe);
        tw.nav->push(card);
        tw.window->show();
        QPushButton *b = buttonNamed(card, button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(path).size(), size_t(1), 5000);
        // The field is named driveLink for both endpoints, also when it carries the document link.
        QCOMPARE(QString::fromStdString(bodyJson(requestsTo(path).front()).at("driveLink")), link);
        // Waits for the refused request to finish before the window and card are destroyed at the
        // end of this scope.
        QVERIFY(networkSettled());
    }

    // N34's debit-note button needs the case's code.
    void n34DebitNoteWithoutCode_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("absent") << "{'NotePDF':1}";
        QTest::newRow("empty") << "{'NotePDF':1,'Κωδικός ΝΠΣ*':''}";
    }
    // Only the debit note depends on the code. The PDF button stays enabled even though these rows
    // carry no link, so the two buttons must not share one condition.
    void n34DebitNoteWithoutCode()
    {
        QFETCH(QString, row);
        std::unique_ptr<QWidget> card(cardFor(n34Screen(), DataSetRow::read(*n34Screen().fields, quoted(row)), kMe));
        QPushButton *debit = buttonNamed(card.get(), kCaseDebitNoteText);
        QVERIFY(debit);
        QVERIFY(!debit->isEnabled());
        QVERIFY(buttonNamed(card.get(), QStringLiteral("Προβολή PDF"))->isEnabled());
    }

    // The case search opens the detail cards with its own titles; each asks
    // for its row by the key column.
    void detailsWithACallersTitle_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("token");
        QTest::newRow("referral") << "n26" << "Παραπομπή" << "Consultation|=|2601";
        QTest::newRow("debit note") << "n34" << "Χρεωστικό" << "NotePDF|=|2601";
        QTest::newRow("act") << "n80" << "Πράξη" << "MedProcedure|=|2601";
        QTest::newRow("information note") << "n82" << "Ενημερωτικό" << "MednoteDoc|=|2601";
    }
    void detailsWithACallersTitle()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(QString, token);
        // The dataset id is built from the code, n26 giving "N26Detail", and is used both for the
        // stubbed path and for the check on the request body.
        const QByteArray dataSet = which.toUpper().toLatin1() + "Detail";
        // A minimal description with one column is enough for the page to go on to its rows
        // request. Its key is T.K, so the expected filter column can only come from the screen
        // entry, not from this reply.
        server->on("GET", "/db/dataset/" + dataSet, FixtureServer::Reply::json(QByteArray::fromStdString(quoted(QStringLiteral(
            "{'responseEntity':{'dataset':{'DataTable':'T','PKey':'T.K','Columns':[{'Header':'K','Type':'Int'}]}}}")).dump())));
        // No rows come back, as the test is about the request alone and needs no valid row for
        // each screen.
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply("[]")));
        std::unique_ptr<DetailScreen> page;
        if (which == QLatin1String("n26"))
            page = std::make_unique<DetailScreen>(n26Screen(), 2601, title);
        else if (which == QLatin1String("n34"))
            page = std::make_unique<DetailScreen>(n34Screen(), 2601, title);
        else if (which == QLatin1String("n80"))
            page = std::make_unique<DetailScreen>(n80Screen(), 2601, title);
        else
            page = std::make_unique<DetailScreen>(n82Screen(), 2601, title);
        page->show();
        // Title and key are checked before a reply is awaited, so they must be set on construction
        // and not by the loaded data.
        QCOMPARE(page->scaffold()->barTitle()->text(), title);
        QCOMPARE(page->pk(), 2601);
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo("/db/dataset/exec").empty(), 5000);
        const Json body = bodyJson(requestsTo("/db/dataset/exec").front());
        QCOMPARE(QString::fromStdString(body.at("datasetId").get<std::string>()), QString::fromLatin1(dataSet));
        // The number 2601 is expected as the text "2601" in the token, and the single condition
        // stands alone, without brackets or a deletion test.
        QCOMPARE(QString::fromStdString(body.at("filters").dump()), tokensOf({token}, kMe));
    }

    // N320's tabs: the user's cases, the whole clinic (no tokens), the dialog
    // (nothing chosen: "1 = 0").
    void n320Tabs()
    {
        server->on("GET", "/db/dataset/N320List", FixtureServer::Reply::json(QByteArray::fromStdString(quoted(QStringLiteral(
            "{'responseEntity':{'dataset':{'DataTable':'N320','PKey':'T.Hosp','Columns':[{'Header':'Hosp','Type':'Int'},{'Header':'Ονοματεπώνυμο ασθενή*','Searchable':true}]}}}")).dump())));
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply("[]", "{\"totalRecords\":0}")));
        ListScreen page(n320Screen());
        page.resize(420, 640);
        page.show();
        // The helper below takes the last recorded request, and back() on an empty vector is
        // undefined, so at least one request must exist before its first use.
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo("/db/dataset/exec").empty(), 5000);
        // Calls requestsTo() afresh each time, so the QTRY checks see new requests as they arrive.
        const auto filtersSent = [this] {
            return QString::fromStdString(bodyJson(requestsTo("/db/dataset/exec").back()).at("filters").dump());
        };
        QTRY_COMPARE_WITH_TIMEOUT(filtersSent(), tokensOf(kN320Tokens, kMe), 5000);
        QCOMPARE(page.tabs()->buttons().size(), 3);
        // The button group's ids are the tab indexes that selectTab() takes, so the tab named here
        // is the one selected next.
        QCOMPARE(page.tabs()->button(1)->text(), QStringLiteral("Κλινική"));
        page.selectTab(1);
        QTRY_COMPARE_WITH_TIMEOUT(filtersSent(), QStringLiteral("[]"), 5000);
        page.selectTab(2);
        // The whole condition is one token without a bar, which tokenJson puts into the operator.
        // As it is never true, the tab lists nothing until something is chosen in the dialog.
        QTRY_COMPARE_WITH_TIMEOUT(filtersSent(), tokensOf({"1 = 0"}, kMe), 5000);
        // The previous request carried "1 = 0", so this can only pass if returning to the first
        // tab sends a new request with the original tokens, unspoiled by the other two tabs.
        page.selectTab(0);
        QTRY_COMPARE_WITH_TIMEOUT(filtersSent(), tokensOf(kN320Tokens, kMe), 5000);
    }
};

// The macro supplies main() with the application object that widgets need and runs the private
// slots. The moc include after it is required because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestHospDatasetScreens)
#include "tst_hosp_dataset_screens.moc"

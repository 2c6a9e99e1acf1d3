// The personnel, arbitration, outpatient, partner, insurer and patient dataset
// screens on the loopback fixture: the default tokens each page sends (written
// out by hand), the row readers through their cards, the cards' buttons, and
// the arbitration remarks sent as a user sends them.

#include "support/dataset_replies.h"
#include "support/lagging_store.h"
#include "support/reply_gate.h"
#include "support/scripted_auth.h"
#include "support/state_folder.h"
#include "support/stepped_boot_clock.h"
#include "support/test_support.h"
#include "support/user_input.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/form_page/append_turn.h"
#include "ui/screens/form_page/whole_text_append.h"
#include "ui/screens/data_set_card_list.h"
#include "ui/screens/list_screen.h"
#include "ui/screens/n115/n115_screen.h"
#include "ui/screens/n12/n12_screen.h"
#include "ui/screens/n130/n130_screen.h"
#include "ui/screens/n201/n201_screen.h"
#include "ui/screens/n28/n28_screen.h"
#include "ui/screens/n3/n3_screen.h"
#include "ui/screens/n500/n500_screen.h"
#include "ui/screens/n63/n63_screen.h"
#include "ui/screens/n77/n77_screen.h"
#include "utils/clock.h"
#include "utils/session.h"
#include "utils/url_launcher.h"
#include "utils/utils.h"

#include "../core/kit_test_util.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextStream>
#include <QToolButton>

#include <atomic>
#include <mutex>

using namespace legacy;

namespace {

// A remark whose write got no reply and that the stored remarks do not show
// may still land: the dialog says until when, and the next remark waits for
// it, in this window too. The clock is then moved past that time.
bool waitsForALandingWrite(N77RemarksDialog *dialog, SteppedBootClock &boot)
{
    const bool said = QTest::qWaitFor([dialog] {
        return dialog && dialog->messageLine()->text().startsWith(QStringLiteral("Μια προηγούμενη αποθήκευση"));
    }, 10000);
    boot.pastLanding();
    return said;
}


const DataSetScreenEntry &dsbEntry(const QString &code)
{
    static const QHash<QString, const DataSetScreenEntry *> entries{
        {"n63", &n63Screen()}, {"n115", &n115Screen()}, {"n77", &n77Screen()},  {"n12", &n12Screen()},  {"n28", &n28Screen()},
        {"n130", &n130Screen()}, {"n201", &n201Screen()}, {"n3", &n3Screen()}, {"n500", &n500Screen()},
    };
    return *entries.value(code);
}

// Tokens written out key by key, as the protocol lists them.
nlohmann::ordered_json token(const char *op, const QString &column, const char *withOperator, const QString &value, bool isNull = false,
                             bool asIs = false)
{
    nlohmann::ordered_json t;
    t["operator"] = op;
    t["column"] = column.toStdString();
    t["value"] = value.toStdString();
    t["useLike"] = false;
    t["useIsNull"] = isNull;
    t["useIsNotNull"] = false;
    t["valueAsIs"] = asIs;
    t["withOperator"] = withOperator;
    return t;
}
nlohmann::ordered_json op(const char *connective) { return token(connective, {}, "", {}); }
nlohmann::ordered_json cmp(const char *column, const char *withOperator, const QString &value)
{
    return token("", QString::fromUtf8(column), withOperator, value);
}
nlohmann::ordered_json isNull(const char *column) { return token("", QString::fromUtf8(column), "", {}, true); }
nlohmann::ordered_json tokens(std::initializer_list<nlohmann::ordered_json> list) { return nlohmann::ordered_json(list); }

const QString kStaffName = QStringLiteral("gpapadopoulos");
const QString kStaffEmail = QStringLiteral("g.papadopoulos@orvanta.test");
// A display name kept exactly as the kit reports it, spaces included.
const QString kDisplayName = QStringLiteral(" Γεώργιος  Παπαδόπουλος");

nlohmann::ordered_json notDeleted(const char *column)
{
    return tokens({op("("), cmp(column, "<>", "ΝΑΙ"), op("OR"), isNull(column), op(")")});
}

nlohmann::ordered_json joined(nlohmann::ordered_json a, const nlohmann::ordered_json &b)
{
    for (const auto &t : b)
        a.push_back(t);
    return a;
}

// A description holding the search column, so the frame accepts it.
QByteArray dsbDescription(const QString &searchColumn)
{
    nlohmann::ordered_json column{{"Header", searchColumn.toStdString()}, {"Searchable", true}};
    nlohmann::ordered_json dataset{{"DataTable", "T"}, {"PKey", "T.K"}, {"Columns", nlohmann::ordered_json::array({column})}};
    nlohmann::ordered_json body{{"responseEntity", {{"dataset", dataset}}}};
    return QByteArray::fromStdString(body.dump());
}

// The value a card shows after a BuildRow title (the whole text, not cut).
std::optional<QString> buildRowValue(QWidget *card, const QString &title)
{
    for (BuildRow *row : card->findChildren<BuildRow *>()) {
        const auto labels = row->findChildren<QLabel *>();
        for (QLabel *l : labels)
            if (l->text() == title)
                return labels.last()->toolTip();
    }
    return std::nullopt;
}

// A text line of a card by its object name, or the line that starts with prefix.
std::optional<QString> cardText(QWidget *card, const QString &what)
{
    for (QLabel *l : card->findChildren<QLabel *>()) {
        if (what.startsWith(QLatin1Char('#')) ? l->objectName() == what.mid(1) : l->text().startsWith(what))
            return l->text();
    }
    return std::nullopt;
}

struct CardCase {
    const char *name;
    const char *code;
    nlohmann::json row;
    // What the card shows: a BuildRow title, "#<object name>" or the start of a
    // text line, then the expected text; an expected "-" means no such line.
    QList<QPair<QString, QString>> shown;
    bool reads = true;
};

QList<CardCase> cardCases()
{
    using J = nlohmann::json;
    return {
        {"n63 days absent", "n63", J{{"DutyOff", 1}}, {{"Διάρκεια:", "0"}, {"Αιτών:", ""}}},
        {"n63 days 2.5", "n63", J{{"DutyOff", 1}, {"Xρεωμένες ημέρες", 2.5}, {"Αίτηση από*", "gpapadopoulos"}},
         {{"Διάρκεια:", "2.5"}, {"Αιτών:", "gpapadopoulos"}}},
        {"n63 days 3", "n63", J{{"DutyOff", 1}, {"Xρεωμένες ημέρες", 3}, {"Τύπος αδείας*", "Κανονική"}},
         {{"Διάρκεια:", "3"}, {"Τύπος Άδειας:", "Κανονική"}}},
        {"n63 days under a Greek Chi", "n63", J{{"DutyOff", 1}, {"Χρεωμένες ημέρες", 5}}, {{"Διάρκεια:", "0"}}},
        {"n63 without its key", "n63", J{{"Xρεωμένες ημέρες", 3}}, {}, false},
        {"n115 totals absent", "n115", J{{"PricingDetail", 1}}, {{"Σύνολο:", "0.00"}, {"Μεταφορές:", "0.0"}, {"Περιστατικό:", " ()"}}},
        {"n115 totals 12.5", "n115", J{{"PricingDetail", 1}, {"Σύνολο", 12.5}, {"Σύνολο μεταφορών", 12.5}},
         {{"Σύνολο:", "12.50"}, {"Μεταφορές:", "12.5"}}},
        {"n115 totals written 150", "n115",
         J{{"PricingDetail", 1}, {"Σύνολο", 150}, {"Σύνολο μεταφορών", 150}, {"Ονομα ασθενή", "Άννα"}, {"Κωδικός ΝΠΣ", "000123"}},
         {{"Σύνολο:", "150.00"}, {"Μεταφορές:", "150.0"}, {"Περιστατικό:", "Άννα (000123)"}}},
        {"n115 total as a text", "n115", J{{"PricingDetail", 1}, {"Σύνολο", "80.50"}}, {}, false},
        {"n115 transport of a million", "n115", J{{"PricingDetail", 1}, {"Σύνολο", 1000000.0}, {"Σύνολο μεταφορών", 1000000.0}},
         {{"Σύνολο:", "1000000.00"}, {"Μεταφορές:", "1000000.0"}}},
        {"n115 transport of a ten-thousandth", "n115", J{{"PricingDetail", 1}, {"Σύνολο μεταφορών", 0.0001}}, {{"Μεταφορές:", "0.0001"}}},
        {"n115 transport negative", "n115", J{{"PricingDetail", 1}, {"Σύνολο μεταφορών", -12.5}}, {{"Μεταφορές:", "-12.5"}}},
        {"n77 day counts missing", "n77", J{{"ArbitrationDetail", 7}, {"Ονοματεπώνυμο ασθενή", "Άννα"}, {"Κωδικός ΝΠΣ*", "000123"}},
         {{"Περισταικό:", "Άννα (000123)"}, {"#N77Days", "0"}, {"#N77LostDays", "0"}}},
        {"n77 day counts", "n77", J{{"ArbitrationDetail", 7}, {"Ημέρες Νοσηλείας", 4}, {"Χαμένες ημέρες νοσηλείας", 1}, {"Διαιτητής", "Μαρία"}},
         {{"#N77Days", "4"}, {"#N77LostDays", "1"}, {"Διαιτητής:", "Μαρία"}}},
        {"n77 day count not whole", "n77", J{{"ArbitrationDetail", 7}, {"Ημέρες Νοσηλείας", 2.5}}, {}, false},
        {"n77 lost days not a number", "n77", J{{"ArbitrationDetail", 7}, {"Χαμένες ημέρες νοσηλείας", "δύο"}}, {}, false},
        {"n500 Greek key wins", "n500", J{{"Patient", 5}, {"Ονοματεπώνυμο ασθενή*", "Άννα"}, {"PatientName", "Anna"}},
         {{"Ασθενής:", "Άννα"}, {"Ημερομηνία Γέννησης:", "N/A"}, {"Οικ. Παιδίατρος:", "N/A"}}},
        {"n500 English keys only", "n500", J{{"Patient", 5}, {"PatientName", "Anna"}, {"PatientDOB", "01/02/2020"}, {"DoctorName", "Dr"}},
         {{"Ασθενής:", "Anna"}, {"Ημερομηνία Γέννησης:", "01/02/2020"}, {"Οικ. Παιδίατρος:", "Dr"}}},
        {"n500 Greek key null", "n500", J{{"Patient", 5}, {"Ονοματεπώνυμο ασθενή*", nullptr}, {"PatientName", "Anna"}}, {{"Ασθενής:", "Anna"}}},
        {"n500 father's name not a text", "n500", J{{"Patient", 5}, {"FatherName", J::array()}}, {}, false},
        {"n201 without specialty", "n201", J{{"Doctor", 2}, {"Ονοματεπώνυμο ιατρού", "Μαρία"}, {"Ενεργός ιατρός", "ΝΑΙ"}},
         {{"#N201Title", "Μαρία"}, {"#N201Subtitle", "-"}, {"#N201Active", "ΝΑΙ"}}},
        {"n201 with specialty", "n201", J{{"Doctor", 2}, {"Ειδικότητα ιατρού", "Παιδίατρος"}}, {{"#N201Subtitle", "Παιδίατρος"}}},
        {"n12 numeric patient code", "n12", J{{"ER", 3}, {"Κωδικός Ασθενούς ΝΠΣ", 423}, {"Ονοματεπώνυμο στο ΤΕΠ", "Άννα"}},
         {{"Ασθενής: ", "Ασθενής: Άννα"}, {"Έκβαση: ", "Έκβαση: "}}},
        {"n12 patient code not a text", "n12", J{{"ER", 3}, {"Κωδικός Ασθενούς ΝΠΣ", true}}, {}, false},
        {"n28 lines", "n28", J{{"DocContact", 4}, {"Πελάτης*", "Άννα"}, {"Due DateTime*", "01/02/2026 10:00"}},
         {{"Πελάτης:", "Άννα"}, {"Ημερομηνία:", "01/02/2026 10:00"}, {"Αποτέλεσμα:", ""}}},
        {"n130 lines", "n130", J{{"Communication", 5}, {"Ονομα ιατρού*", "Μαρία"}, {"Εκτέλεση Επικοινωνίας*", "ΟΧΙ"}},
         {{"Οικ. Παιδίατρος: ", "Οικ. Παιδίατρος: Μαρία"}, {"Status: ", "Status: ΟΧΙ"}}},
        {"n3 lines", "n3", J{{"Insurer", 6}, {"Ονοματεπώνυμο ασφαλιστή", "Πέτρος"}, {"Εταιρεία", "Generali"}},
         {{"Ασφαλιστής:", "Πέτρος"}, {"Εταιρεία:", "Generali"}}},
    };
}

// One button of a card: what a tap does.
struct ButtonCase {
    const char *name;
    const char *code;
    nlohmann::json row;
    // The button: an object name, or "phone"/"email" of the kit's EmailPhoneRow.
    QString button;
    bool enabled;
    QString icon;
    QString snack = {};     // the snack bar's text after a tap
    QString clipboard = {}; // the clipboard after a tap
    QString launched = {};  // the link handed to the launcher
};

QList<ButtonCase> buttonCases()
{
    using J = nlohmann::json;
    const J n130Full{{"Communication", 1}, {"Κινητό τηλέφωνο", "6944 000000"}, {"eMail", "dr@example.gr"}};
    const J n130Empty{{"Communication", 1}, {"Κινητό τηλέφωνο", ""}, {"eMail", nullptr}};
    const J n201Full{{"Doctor", 1}, {"Κινητό τηλέφωνο", "6977000000"}, {"Σταθερό τηλέφωνο ιατρείου", "2100000000"}, {"eMail", "dr@example.gr"}};
    const J n201Empty{{"Doctor", 1}};
    const J n3Empty{{"Insurer", 1}, {"Κινητό", ""}, {"eMail", ""}};
    const J n3Full{{"Insurer", 1}, {"Κινητό", "6944110000"}, {"eMail", "ins@example.gr"}};
    return {
        {"n130 phone", "n130", n130Full, "N130PhoneButton", true, "phone", "", "6944 000000", "tel:6944%20000000"},
        {"n130 e-mail", "n130", n130Full, "N130EmailButton", true, "email", "", "dr@example.gr", "mailto:dr@example.gr"},
        {"n130 phone empty", "n130", n130Empty, "N130PhoneButton", false, "phone_disabled"},
        {"n130 e-mail empty", "n130", n130Empty, "N130EmailButton", false, "unsubscribe"},
        {"n201 mobile", "n201", n201Full, "N201MobileButton", true, "smartphone", "6977000000", "6977000000"},
        {"n201 office phone", "n201", n201Full, "N201PhoneButton", true, "phone", "2100000000", "2100000000"},
        {"n201 e-mail", "n201", n201Full, "N201EmailButton", true, "email", "", "dr@example.gr", "mailto:dr@example.gr"},
        {"n201 mobile empty", "n201", n201Empty, "N201MobileButton", true, "link_off", "Δεν έχει καταχωρηθεί κινητό τηλέφωνο"},
        {"n201 office phone empty", "n201", n201Empty, "N201PhoneButton", true, "phone_disabled", "Δεν έχει καταχωρηθεί τηλέφωνο ιατρίου"},
        {"n201 e-mail empty", "n201", n201Empty, "N201EmailButton", true, "unsubscribe", "Δεν έχει καταχωρηθεί email"},
        {"n3 phone empty", "n3", n3Empty, "phone", true, "phone_disabled", "Δεν έχει καταχωρηθεί τηλέφωνο ιατρίου"},
        {"n3 e-mail empty", "n3", n3Empty, "email", true, "unsubscribe", "Δεν έχει καταχωρηθεί email"},
        {"n3 phone", "n3", n3Full, "phone", true, "phone", "6944110000", "6944110000"},
        {"n3 e-mail", "n3", n3Full, "email", true, "email", "", "ins@example.gr", "mailto:ins@example.gr"},
    };
}

QToolButton *findButton(QWidget *card, const QString &name)
{
    if (name == QLatin1String("phone") || name == QLatin1String("email")) {
        auto *row = card->findChild<EmailPhoneRow *>();
        return row ? (name == QLatin1String("phone") ? row->phoneButton() : row->emailButton()) : nullptr;
    }
    return card->findChild<QToolButton *>(name);
}

// How the remark's request ends; StoredDropped: stored, then the connection
// dropped before the reply; StoredStatus500: stored, then answered 500.
enum class Ending { Ok, Status500, Status412, Status401, Dropped, NotFound, StoredDropped, StoredStatus500 };

struct RemarkCase {
    const char *name;
    QString remarks;   // the row's remarks before
    QString typed;     // what the user types
    Ending ending = Ending::Ok;
    std::optional<QString> token = std::nullopt;
    bool tokenFails = false;
    // Expected: whether a request goes out, the remarks sent and shown after.
    bool sends = true;
    QString sent = {};
    QString shownAfter = {};
    QString fieldAfter = {};
    QString message = {};
};

const QString kLine = QStringLiteral(" Γεώργιος  Παπαδόπουλος 05-03-26 14:07 -- Στάλθηκαν οι εξετάσεις.");
const QString kOld = QStringLiteral("Μαρία 01-03-26 09:00 -- Ζητήθηκαν εξετάσεις.");
const QString kNotSaved = QStringLiteral("Η παρατήρηση δεν αποθηκεύτηκε. Δοκιμάστε ξανά.");
const QString kOutcomeUnknown = QStringLiteral(
    "Δεν ήρθε απάντηση από τον server: η αποθήκευση μπορεί να έχει γίνει. Ελέγξτε την εγγραφή πριν αποθηκεύσετε ξανά.");
const QString kUpgrade = QStringLiteral("Υπάρχει νέα έκδοση της εφαρμογής.\nΑπαιτείται αναβάθμιση.");
const QString kSessionRefused = QStringLiteral(
    "Ο server δεν δέχτηκε τη σύνδεσή σας και η παρατήρηση δεν αποθηκεύτηκε. Δοκιμάστε ξανά την αποστολή. Αν αποτύχει "
    "πάλι, χρειάζεται αποσύνδεση («Αποσύνδεση» στην αρχική σελίδα) και νέα σύνδεση με τον λογαριασμό Google σας: το "
    "παράθυρο τότε κλείνει και η παρατήρηση που γράψατε δεν στέλνεται, γι' αυτό κρατήστε την πριν.");

QList<RemarkCase> remarkCases()
{
    const QString typed = QStringLiteral("  Στάλθηκαν οι εξετάσεις.\n");
    return {
        {"empty remarks: the new line alone", "", typed, Ending::Ok, QStringLiteral("tok-1"), false, true, kLine, kLine, ""},
        {"existing remarks: old, CR LF, new", kOld, typed, Ending::Ok, std::nullopt, false, true, kOld + "\r\n" + kLine,
         kOld + "\r\n" + kLine, ""},
        {"no token when silent sign-in fails", kOld, typed, Ending::Ok, std::nullopt, true, true, kOld + "\r\n" + kLine,
         kOld + "\r\n" + kLine, ""},
        {"only spaces send nothing", kOld, "   \n ", Ending::Ok, std::nullopt, false, false, "", kOld, "   \n "},
        // A failure status may come after the backend stored it: the remark is not called unsaved.
        {"500 keeps the remarks", kOld, typed, Ending::Status500, QStringLiteral("tok-2"), false, true, kOld + "\r\n" + kLine, kOld, typed,
         N77RemarksDialog::kRefusedText},
        {"404 keeps the remarks", "", typed, Ending::NotFound, std::nullopt, false, true, kLine, "Δεν έχουν γίνει παρατηρήσεις.", typed,
         N77RemarksDialog::kRefusedText},
        {"a dropped connection keeps the remarks and says they may be saved", kOld, typed, Ending::Dropped, std::nullopt, false, true,
         kOld + "\r\n" + kLine, kOld, typed, kOutcomeUnknown},
        {"412 shows the upgrade notice", kOld, typed, Ending::Status412, std::nullopt, false, true, kOld + "\r\n" + kLine, kOld, typed,
         kUpgrade},
        // The token is no longer taken: the remark is kept, and the user reads
        // how to sign in again and that doing so does not send it.
        {"401 says the sign-in was refused", kOld, typed, Ending::Status401, QStringLiteral("tok-3"), false, true,
         kOld + "\r\n" + kLine, kOld, typed, kSessionRefused},
    };
}

FixtureServer::Reply remarkReply(Ending ending, int delayMs = 0)
{
    FixtureServer::Reply reply = FixtureServer::Reply::json("{}");
    switch (ending) {
    case Ending::Ok:
        break;
    case Ending::Status500:
    case Ending::StoredStatus500:
        reply = FixtureServer::Reply::json("{}", 500);
        break;
    case Ending::Status412:
        reply = FixtureServer::Reply::withStatus(412);
        break;
    case Ending::Status401:
        reply = FixtureServer::Reply::json(R"({"responseEntity": null, "error": {"errorMessage": "Μη έγκυρο διακριτικό."}})", 401);
        break;
    case Ending::NotFound:
        reply = FixtureServer::Reply::json("{}", 404);
        break;
    case Ending::Dropped:
    case Ending::StoredDropped:
        reply.drop = true;
        break;
    }
    reply.delayMs = delayMs;
    return reply;
}

// The whole remarks another window sends after landing times times: built
// on kOld, a remark of its own each time.
QString otherWindowRemarks(int times)
{
    QString remarks = kOld;
    for (int i = 1; i <= times; ++i)
        remarks = n77JoinedRemarks(remarks, n77RemarkLine(QStringLiteral("Μαρία Νικολάου"), QDateTime(QDate(2026, 3, 5), QTime(14, 7)),
                                                          QStringLiteral("Από άλλο παράθυρο %1").arg(i)));
    return remarks;
}

// A remark read back from a backend that another window writes over, whose
// reads lag, or that keeps a text its own way.
struct ReadBackCase {
    const char *name;
    int overwrites = 0; // this remark's writes that another window's whole remarks land over
    int lagMs = 0;      // how far the backend's reads lag its writes
    QString (*keptAs)(QString) = nullptr; // how the backend keeps what it is sent; nullptr: as sent
    QString old = kOld;
    QString typed = QStringLiteral("  Στάλθηκαν οι εξετάσεις.\n");
    // Expected: the writes, and whether the remark is saved.
    int puts = 1;
    bool kept = true;
};

QList<ReadBackCase> readBackCases()
{
    const QString typed = QStringLiteral("  Στάλθηκαν οι εξετάσεις.\n");
    const QString twoLines = QStringLiteral("Πρώτη γραμμή\nδεύτερη γραμμή");
    const QString twoLinesSpaced = QStringLiteral("Πρώτη γραμμή   \nδεύτερη γραμμή");
    return {
        {"alone: written once, saved"},
        {"another window's remark lands over it once", 1, 0, nullptr, kOld, typed, 2},
        {"another writer keeps landing over it", 1000, 0, nullptr, kOld, typed, 4, false},
        {"reads lag a second: written once, saved", 0, 1000, nullptr, kOld, typed, 1},
        {"reads lag, and another window's remark lands over it once", 1, 400, nullptr, kOld, typed, 2},
        // Reads that only lag are no other writer: the remark is not
        // confirmed yet, and not written again onto remarks that lag.
        {"reads lag past the read-backs' wait: written once, not confirmed", 0, 4000, nullptr, kOld, typed, 1, false},
        {"kept with LF line ends: written once", 0, 0, keptForm::lf},
        {"kept with CR LF, a remark of two lines: written once", 0, 0, keptForm::crLf, kOld, twoLines},
        {"kept trimmed, the first remark: written once", 0, 0, keptForm::trimmedLines, QString()},
        {"kept without trailing spaces, a remark of two lines: written once", 0, 0, keptForm::trimmedLines, kOld, twoLinesSpaced},
    };
}

// The backend's remarks of the one case (7704): the list and every read of it
// answer with them (as they stood the store's lag before), and a remark saved
// with 200 replaces them.
using N77Backend = LaggingStore<QString>;

QString sentRemarks(const FixtureServer::Request &r)
{
    return QString::fromStdString(nlohmann::json::parse(r.body.toStdString())["arbitrationDetailComments"].get<std::string>());
}

// The remarks as the dialog's box shows them: a line break for each "\r\n".
QString shown(N77RemarksDialog *dialog)
{
    return dialog->box()->shownText();
}
QString asShown(QString remarks)
{
    return remarks.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

const char kRemarkWriter[] = "--n77-remark-writer";

// A second window of the account, as a process of its own: opens N77 on the
// backend at url, with the record folder given, sends the remark given on
// the first case, and prints whether it was saved and what its dialog said.
int remarkWriter(const QStringList &arguments)
{
    if (arguments.size() < 5)
        return 2;
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    Config::overrideHost(arguments[2]);
    AccountStore::setFolder(arguments[3]);
    ScriptedAuth auth(AuthUser{QStringLiteral("uid"), QStringLiteral("a+b&c@x.gr"), kDisplayName, QString()});
    AuthService::setInstance(&auth);
    const auto signedOut = qScopeGuard([] { AuthService::setInstance(nullptr); });
    signInAs(kStaffName, kStaffEmail);
    Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 42)); });
    TestWindow win(QSize(480, 760));
    win.nav->push(new QWidget);
    win.window->show();
    auto *page = qobject_cast<ListScreen *>(Screens::buildPage(QStringLiteral("n77")));
    if (!page)
        return 3;
    win.nav->push(page);
    if (!QTest::qWaitFor([page] { return page->state().phase() == ListScreenState::Phase::Loaded && page->cards()->builtCards() > 0; },
                         30000))
        return 4;
    auto *button = page->cards()->card(0)->findChild<QPushButton *>(QStringLiteral("N77RemarksButton"));
    if (!button)
        return 5;
    button->click();
    auto *dialog = win.window->findChild<N77RemarksDialog *>();
    if (!dialog)
        return 6;
    dialog->field()->setPlainText(arguments[4]);
    QSignalSpy replied(dialog, &N77RemarksDialog::replied);
    dialog->sendButton()->click();
    if (!replied.wait(60000))
        return 7;
    (void)networkSettled();
    QTextStream(stdout) << (replied.first().first().toBool() ? "saved" : "not saved") << '\n'
                        << (dialog->messageLine()->isHidden() ? QString() : dialog->messageLine()->text()) << Qt::flush;
    return 0;
}

// When the session ends, for a remark: while its stored remarks are read,
// while it waits behind another on its way, or after its rows were read.
enum class SessionMoment { WhileRead, Queued, AfterRows };

// What comes between a remark sent and the next one.
enum class Between { Reload, ListReopened, DialogReopened };

} // namespace

class TestDatasetScreensB : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;
    // What the client keeps on disk for the account (the remarks' turns).
    std::unique_ptr<ScopedStateFolder> kept;
    ScriptedAuth auth;
    std::unique_ptr<TestWindow> win;
    std::shared_ptr<N77Backend> n77;

    void signIn(const QString &displayName = kDisplayName, const QString &email = QStringLiteral("a+b&c@x.gr"))
    {
        signInAs(kStaffName, kStaffEmail);
        auth.user = AuthUser{QStringLiteral("uid"), email, displayName, QString()};
    }

    // The dataset reads, answered with the rows rowsOf gives at the time.
    static FixtureServer::Handler rowsHandler(std::function<nlohmann::json()> rowsOf)
    {
        return [rowsOf = std::move(rowsOf)](const FixtureServer::Request &) {
            const nlohmann::json rows = rowsOf();
            const std::string text = rows.dump();
            const std::string total = "{\"totalRecords\":" + std::to_string(rows.size()) + "}";
            return FixtureServer::Reply::json(datasetRowsReply(text.c_str(), total.c_str()));
        };
    }

    // The list page of code pushed on the window, its rows answered by rowsOf.
    ListScreen *openList(const QString &code, std::function<nlohmann::json()> rowsOf)
    {
        const DataSetScreenEntry &entry = dsbEntry(code);
        server->on("GET", QByteArray("/db/dataset/") + entry.listDataSet, FixtureServer::Reply::json(dsbDescription(entry.texts().searchColumn)));
        server->on("POST", "/db/dataset/exec", rowsHandler(std::move(rowsOf)));
        auto *page = qobject_cast<ListScreen *>(Screens::buildPage(code));
        if (!page)
            return nullptr;
        win->nav->push(page);
        return page;
    }

    static bool settled(ListScreen *page)
    {
        return QTest::qWaitFor([page] { return page->state().phase() == ListScreenState::Phase::Loaded && page->cards()->builtCards() > 0; },
                               5000);
    }

    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        std::vector<FixtureServer::Request> out;
        for (const auto &r : server->requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    // The remarks dialog of the first card, opened by its button.
    N77RemarksDialog *openRemarks(ListScreen *page)
    {
        auto *button = page->cards()->card(0)->findChild<QPushButton *>(QStringLiteral("N77RemarksButton"));
        if (!button)
            return nullptr;
        button->click();
        return win->window->findChild<N77RemarksDialog *>();
    }

    ListScreen *openN77(const QString &remarks)
    {
        n77->setSettled(remarks);
        return openN77List();
    }
    // The list over what the backend holds now.
    ListScreen *openN77List()
    {
        return openList(QStringLiteral("n77"), n77Rows());
    }
    // The one case's row as the backend holds it when asked.
    std::function<nlohmann::json()> n77Rows() const
    {
        return [backend = n77] {
            return nlohmann::json::array({{{"ArbitrationDetail", 7704},
                                           {"Ονοματεπώνυμο ασθενή", "Άννα"},
                                           {"Κωδικός ΝΠΣ*", "000123"},
                                           {"Παρατηρήσεις", backend->read().toStdString()}}});
        };
    }
    // The list over remarks, its first card's remarks opened, typed into and
    // sent; replied listened from before the click.
    struct SentRemark {
        ListScreen *page = nullptr;
        N77RemarksDialog *dialog = nullptr;
        std::unique_ptr<QSignalSpy> replied;
    };
    SentRemark sendRemark(const QString &remarks, const QString &typed)
    {
        SentRemark sent;
        sent.page = openN77(remarks);
        if (!sent.page || !settled(sent.page))
            return sent;
        sent.dialog = openRemarks(sent.page);
        if (!sent.dialog)
            return sent;
        sent.replied = typeAndSend(sent.dialog, typed);
        return sent;
    }
    // The dialog's field typed into and sent; its replies listened from before the click.
    static std::unique_ptr<QSignalSpy> typeAndSend(N77RemarksDialog *dialog, const QString &typed)
    {
        dialog->field()->setPlainText(typed);
        auto replied = std::make_unique<QSignalSpy>(dialog, &N77RemarksDialog::replied);
        dialog->sendButton()->click();
        return replied;
    }

    // The remark's update: a reply of 200 stores the remarks sent; through a
    // gate, they are stored only when the gate lets the reply go.
    void onRemarkPut(Ending ending, ReplyGate *gate = nullptr, int delayMs = 0)
    {
        FixtureServer::Handler store = [backend = n77, ending, delayMs](const FixtureServer::Request &r) {
            if (ending == Ending::Ok || ending == Ending::StoredDropped || ending == Ending::StoredStatus500)
                backend->set(sentRemarks(r));
            return remarkReply(ending, delayMs);
        };
        if (gate)
            gate->hold(*server, "PUT", "/screen/n77/update", std::move(store));
        else
            server->on("PUT", "/screen/n77/update", std::move(store));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Totals keep their point under the Greek locale.
        QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
        AuthService::setInstance(&auth);
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 42)); });
    }
    void cleanupTestCase()
    {
        Clock::setOverride({});
        AuthService::setInstance(nullptr);
        UrlLauncher::setHandler({});
    }
    void init()
    {
        kept = std::make_unique<ScopedStateFolder>();
        server = std::make_unique<FixtureServer>();
        n77 = std::make_shared<N77Backend>();
        Config::overrideHost(server->baseUrl());
        win = std::make_unique<TestWindow>(QSize(480, 760));
        win->nav->push(new QWidget);
        win->window->show();
        signIn();
        auth.token.reset();
        auth.tokenFails = false;
    }
    void cleanup()
    {
        win.reset();
        server.reset();
        kept.reset();
    }

    // Each page's first request carries its default tokens, with the identity
    // copied when the page was built.
    void defaultTokens_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("expected");
        const auto add = [](const char *code, const nlohmann::ordered_json &t) {
            QTest::newRow(code) << QString::fromLatin1(code) << QByteArray::fromStdString(t.dump());
        };
        add("n63", joined(notDeleted("Deleted"), tokens({op("AND"), cmp("Αίτηση από*", "=", kStaffName)})));
        add("n115", tokens({op("("), cmp("Ονομα Ιατρού", "=", kStaffName), op(")"), op("AND"), op("("),
                            cmp("Εγκυρότητα τιμολογίου", "=", "2"), op("OR"), isNull("Εγκυρότητα τιμολογίου"), op(")"), op("AND"),
                            op("("), cmp("Deleted", "<>", "ΝΑΙ"), op("OR"), isNull("Deleted"), op(")")}));
        add("n77", joined(notDeleted("Deleted"), tokens({op("AND"), op("("), cmp("Θεράπων", "=", kDisplayName), op("OR"),
                                                        cmp("Υπεύθυνος επιμελητής", "=", kDisplayName), op("OR"),
                                                        cmp("Διαιτητής", "=", kDisplayName), op(")")})));
        add("n130", joined(notDeleted("Deleted"), tokens({op("AND"), op("("), cmp("Υπόχρεος επικοινωνίας mail*", "=", kStaffEmail),
                                                         op("OR"), cmp("Επιθεωρητής mail*", "=", kStaffEmail), op("OR"),
                                                         cmp("Υ.Ε. mail", "=", kStaffEmail), op(")")})));
        add("n12", notDeleted("Deleted"));
        add("n28", notDeleted("Deleted"));
        add("n201", notDeleted("Διεγραμμένο"));
        add("n3", nlohmann::ordered_json::array());
        add("n500", joined(notDeleted("Διεγραμμένο"),
                           tokens({op("AND"), op("("), op("("), isNull("Ημερομηνία εξόδου"), op(")"), op("OR"), op("("),
                                   token("", QStringLiteral("Ημερομηνία εξόδου"), ">",
                                         dateExpressionText(DataSetDateExpression::GreekNowMinus10), false, true),
                                   op(")"), op(")")})));
    }
    void defaultTokens()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, expected);
        ListScreen *page = openList(code, [] { return nlohmann::json::array(); });
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo("/db/dataset/exec").empty(), 5000);
        const auto first = requestsTo("/db/dataset/exec").front();
        QCOMPARE(QByteArray::fromStdString(bodyJson(first)["filters"].dump()), expected);
        QCOMPARE(QString::fromStdString(bodyJson(first)["datasetId"].get<std::string>()), QString::fromUtf8(dsbEntry(code).listDataSet));
        // The copy made with the page holds after the account changes.
        signInAs(QStringLiteral("other"), QStringLiteral("other@x.gr"));
        auth.user->displayName = QStringLiteral("Άλλος");
        QTRY_VERIFY_WITH_TIMEOUT(page->state().phase() == ListScreenState::Phase::Loaded, 5000);
        page->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/db/dataset/exec").size(), std::size_t(2), 5000);
        QCOMPARE(QByteArray::fromStdString(bodyJson(requestsTo("/db/dataset/exec").back())["filters"].dump()), expected);
    }

    // The tabs of the screens that name the signed-in user.
    void tabs_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("n63") << "n63" << QStringList{"Με αφορούν", "Με φίλτρο"};
        QTest::newRow("n115") << "n115" << QStringList{"Με αφορούν", "Με φίλτρο"};
        QTest::newRow("n77") << "n77" << QStringList{"Με αφορούν", "Με Φίλτρο"};
        QTest::newRow("n130") << "n130" << QStringList{"Με αφορούν", "Με φίλτρο"};
        QTest::newRow("n12") << "n12" << QStringList{"Λίστα εγγραφών", "Με φίλτρο"};
        QTest::newRow("n500") << "n500" << QStringList{"Λίστα εγγραφών", "Με φίλτρο"};
    }
    void tabs()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, labels);
        QStringList shown;
        for (const DataSetTab &t : dsbEntry(code).shownTabs())
            shown << QString::fromUtf8(t.label);
        QCOMPARE(shown, labels);
    }

    void cards_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = cardCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void cards()
    {
        QFETCH(int, index);
        const CardCase c = cardCases().at(index);
        const DataSetScreenEntry &entry = dsbEntry(QString::fromLatin1(c.code));
        std::optional<DataSetRow> row;
        const bool read = reads([&] { row = DataSetRow::read(*entry.fields, c.row); });
        QCOMPARE(read, c.reads);
        if (!read)
            return;
        std::unique_ptr<QWidget> card(entry.card(*row));
        card->resize(440, card->sizeHint().height());
        for (const auto &[what, expected] : c.shown) {
            const bool byTitle = what.endsWith(QLatin1Char(':'));
            const std::optional<QString> value = byTitle ? buildRowValue(card.get(), what) : cardText(card.get(), what);
            if (expected == QLatin1String("-")) {
                QVERIFY2(!value, qPrintable(what));
                continue;
            }
            QVERIFY2(value, qPrintable(what));
            QCOMPARE(*value, expected);
        }
    }

    void totalsTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("transport");
        QTest::newRow("zero") << 0.0 << "0.00" << "0.0";
        QTest::newRow("12.5") << 12.5 << "12.50" << "12.5";
        QTest::newRow("150") << 150.0 << "150.00" << "150.0";
        QTest::newRow("0.1") << 0.1 << "0.10" << "0.1";
        QTest::newRow("no group separator") << 1234.5 << "1234.50" << "1234.5";
        QTest::newRow("a million") << 1000000.0 << "1000000.00" << "1000000.0";
        QTest::newRow("a ten-thousandth") << 0.0001 << "0.00" << "0.0001";
    }
    void totalsTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, total);
        QFETCH(QString, transport);
        QCOMPARE(n115TotalText(value), total);
        QCOMPARE(Utils::formatReal(value), transport);
    }

    void buttons_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = buttonCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void buttons()
    {
        QFETCH(int, index);
        const ButtonCase c = buttonCases().at(index);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        win->host->messenger()->clearSnackBars();
        QStringList launched;
        QString clipboardAtLaunch;
        UrlLauncher::setHandler([&launched, &clipboardAtLaunch](const QUrl &url) {
            clipboardAtLaunch = QGuiApplication::clipboard()->text();
            launched << url.toString(QUrl::FullyEncoded);
            return true;
        });
        const DataSetScreenEntry &entry = dsbEntry(QString::fromLatin1(c.code));
        QWidget *card = entry.card(DataSetRow::read(*entry.fields, c.row));
        win->nav->push(card);
        QToolButton *b = findButton(card, c.button);
        QVERIFY(b);
        QCOMPARE(b->isEnabled(), c.enabled);
        QCOMPARE(b->property("ovIcon").toString(), c.icon);
        QTest::mouseClick(b, Qt::LeftButton);
        UrlLauncher::setHandler({});
        const QString snack = win->host->messenger()->currentSnackBar() ? win->host->messenger()->currentText() : QString();
        QCOMPARE(snack, c.snack);
        QCOMPARE(QGuiApplication::clipboard()->text(), c.clipboard.isEmpty() ? QStringLiteral("before") : c.clipboard);
        QCOMPARE(launched, c.launched.isEmpty() ? QStringList() : QStringList{c.launched});
        if (!c.launched.isEmpty())
            QCOMPARE(clipboardAtLaunch, c.clipboard); // copied before the link was handed on
    }

    // The button hands the empty link to the opener, which asks the backend
    // and answers with its own message.
    void n12WithoutLinkShowsTheOpenersMessage()
    {
        server->on("POST", "/acquireImage", FixtureServer::Reply::json("{}", 404));
        QWidget *card = n12Screen().card(DataSetRow::read(*n12Screen().fields, nlohmann::json{{"ER", 1}, {"Link εντύπου ΤΕΠ", nullptr}}));
        win->nav->push(card);
        auto *button = card->findChild<QPushButton *>(QStringLiteral("N12ImageButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Προβολή εικόνας"));
        button->click();
        QLabel *text = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((text = win->window->findChild<QLabel *>(QStringLiteral("ovDialogText"))) != nullptr, 5000);
        QCOMPARE(text->text(), QStringLiteral("Δεν έχει ανέβει ακόμη εικόνα."));
        const auto sent = requestsTo("/acquireImage");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(bodyJson(sent[0])["driveLink"].get<std::string>()), QString());
    }

    // The patient card's age line comes from the birth date its column names,
    // at the clock's now (fixed at 05/03/2026), not from the row's own value.
    void n500DetailShowsTheAge_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("age");
        QTest::newRow("12 days") << "21/02/2026" << "12 Ημερών";
        QTest::newRow("no birth date") << "" << "";
    }
    void n500DetailShowsTheAge()
    {
        QFETCH(QString, birth);
        QFETCH(QString, age);
        nlohmann::ordered_json columns = nlohmann::ordered_json::array();
        columns.push_back({{"Header", "Patient"}, {"Value", "T.Patient"}, {"Type", "Int"}});
        columns.push_back({{"Header", "Ημ.γέννησης*"}});
        columns.push_back({{"Header", "Ηλικία"}, {"Fn", "calculateAge"}, {"Args", {"Ημ.γέννησης*"}}});
        const nlohmann::ordered_json description{
            {"responseEntity", {{"dataset", {{"DataTable", "T"}, {"PKey", "T.Patient"}, {"Columns", columns}}}}}};
        server->on("GET", "/db/dataset/N500Detail", FixtureServer::Reply::json(QByteArray::fromStdString(description.dump())));
        const nlohmann::json rows = nlohmann::json::array({{{"Patient", 5}, {"Ημ.γέννησης*", birth.toStdString()}, {"Ηλικία", "γραμμένη"}}});
        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json(datasetRowsReply(rows.dump().c_str())));
        Screens::navigateToScreen(win->nav->current(), QStringLiteral("n500_detail"), 5);
        auto *detail = qobject_cast<DetailScreen *>(win->nav->current());
        QVERIFY(detail);
        QTRY_VERIFY_WITH_TIMEOUT(detail->content(), 5000);
        const auto labels = detail->content()->findChildren<OVLabel *>();
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels[2]->valueLabel()->text(), age);
    }

    void n77WithoutDisplayNameSaysSo()
    {
        auth.user->displayName.clear();
        QWidget *page = Screens::buildPage(QStringLiteral("n77"));
        QCOMPARE(page->objectName(), QStringLiteral("N77NoDisplayName"));
        auto *message = page->findChild<QLabel *>(QStringLiteral("message"));
        QVERIFY(message);
        QCOMPARE(message->text(), N77RemarksDialog::kNoDisplayNameText);
        delete page;
        QVERIFY(requestsTo("/db/dataset/exec").empty());
    }

    void remarks_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = remarkCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void remarks()
    {
        QFETCH(int, index);
        const RemarkCase c = remarkCases().at(index);
        auth.token = c.token;
        auth.tokenFails = c.tokenFails;
        onRemarkPut(c.ending);
        ListScreen *page = openN77(c.remarks);
        QVERIFY(page);
        QVERIFY(settled(page));
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        auto *modal = qobject_cast<OVModal *>(dialog->parentWidget());
        QVERIFY(modal && modal->isDismissible());
        QCOMPARE(shown(dialog), asShown(c.remarks.isEmpty() ? QStringLiteral("Δεν έχουν γίνει παρατηρήσεις.") : c.remarks));
        QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("Προσθήκη σχολίου..."));
        QCOMPARE(dialog->field()->toPlainText(), QString());
        dialog->field()->setPlainText(c.typed);
        QSignalSpy replied(dialog, &N77RemarksDialog::replied);
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        if (c.sends)
            QVERIFY(replied.wait(5000));
        else
            QVERIFY(networkSettled());
        const auto sent = requestsTo("/screen/n77/update");
        QCOMPARE(sent.size(), std::size_t(c.sends ? 1 : 0));
        if (c.sends) {
            QCOMPARE(sent[0].method, QByteArray("PUT"));
            QCOMPARE(sent[0].query, QByteArray("currentUser=a%2Bb%26c%40x.gr"));
            QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
            QCOMPARE(sent[0].hasHeader("Authorization"), c.token.has_value());
            if (c.token)
                QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer ") + c.token->toUtf8());
            nlohmann::ordered_json body;
            body["id"] = "7704";
            body["arbitrationDetailComments"] = c.sent.toStdString();
            QCOMPARE(sent[0].body, QByteArray::fromStdString(body.dump()));
            QCOMPARE(replied.first().first().toBool(), c.message.isEmpty());
        }
        QCOMPARE(shown(dialog), asShown(c.shownAfter));
        QCOMPARE(dialog->field()->toPlainText(), c.fieldAfter);
        QCOMPARE(dialog->messageLine()->isVisible(), !c.message.isEmpty());
        if (!c.message.isEmpty())
            QCOMPARE(dialog->messageLine()->text(), c.message);
        QVERIFY(dialog->sendButton()->isEnabled());
        // The row holds what was saved: reopened from the same card, the box shows it.
        dialog->closeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!win->window->findChild<N77RemarksDialog *>(), 2000);
        QCOMPARE(page->cards()->row(0).text("details"), c.message.isEmpty() && c.sends ? c.sent : c.remarks);
        N77RemarksDialog *again = openRemarks(page);
        QVERIFY(again);
        QCOMPARE(shown(again), asShown(c.shownAfter));
        if (index == 1)
            win->window->grab().save(QStringLiteral("/tmp/wt22_n77_remarks.png"));
    }

    // While a remark travels, the field and "Αποστολή" are held: a second
    // send cannot start.
    void oneRemarkAtATime()
    {
        onRemarkPut(Ending::Ok, nullptr, 400);
        const SentRemark sent = sendRemark(kOld, QStringLiteral("Στάλθηκαν οι εξετάσεις."));
        N77RemarksDialog *dialog = sent.dialog;
        QVERIFY(dialog);
        QSignalSpy &replied = *sent.replied;
        QVERIFY(dialog->isSending());
        QVERIFY(!dialog->sendButton()->isEnabled());
        QVERIFY(!dialog->field()->isEnabled());
        QCOMPARE(dialog->field()->toPlainText(), QString());
        dialog->field()->setPlainText(QStringLiteral("δεύτερη"));
        dialog->send();
        QVERIFY(replied.wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));
        QCOMPARE(shown(dialog), asShown(kOld + "\r\n" + kLine));
    }

    void doubleClickOnSendSendsOnce_data()
    {
        QTest::addColumn<bool>("replyBetween"); // the reply comes between the two clicks
        QTest::newRow("the reply between the clicks") << true;
        QTest::newRow("the reply after both clicks") << false;
    }
    // A user's double-click on "Αποστολή": one remark sent, shown once, the
    // field emptied.
    void doubleClickOnSendSendsOnce()
    {
        QFETCH(bool, replyBetween);
        onRemarkPut(Ending::Ok);
        ListScreen *page = openN77(kOld);
        QVERIFY(settled(page));
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        dialog->field()->setPlainText(QStringLiteral("  Στάλθηκαν οι εξετάσεις.\n"));
        QSignalSpy replied(dialog, &N77RemarksDialog::replied);
        userDoubleClick(dialog->sendButton(), [&] {
            if (replyBetween)
                QVERIFY(replied.wait(5000));
        });
        QVERIFY(replied.size() == 1 || replied.wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));
        QCOMPARE(replied.size(), 1);
        QCOMPARE(shown(dialog), asShown(kOld + "\r\n" + kLine));
        QCOMPARE(dialog->field()->toPlainText(), QString());
        QVERIFY(!dialog->messageLine()->isVisible());
        QCOMPARE(page->cards()->row(0).text("details"), kOld + "\r\n" + kLine);
    }

    void remarkSentWhileAnotherSaves_data()
    {
        QTest::addColumn<int>("first"); // how ALPHA's update ends
        QTest::newRow("the first is saved") << int(Ending::Ok);
        QTest::newRow("the first fails") << int(Ending::Status500);
        QTest::newRow("the first stored, its reply lost") << int(Ending::StoredDropped);
        QTest::newRow("the first not stored, its reply lost") << int(Ending::Dropped);
    }
    // ALPHA is sent and its dialog closed before the reply; the card's
    // remarks, opened again, show it, and BRAVO sent there waits for ALPHA's
    // reply and builds on it. When ALPHA fails, BRAVO is not sent on a text
    // that no longer holds: it comes back to its field, and both failures
    // are said. When ALPHA's reply is lost, BRAVO waits for the stored
    // remarks to be read: ALPHA found there, BRAVO follows it once; not
    // found, BRAVO comes back unsent.
    void remarkSentWhileAnotherSaves()
    {
        QFETCH(int, first);
        const auto ending = Ending(first);
        const bool alphaStored = ending == Ending::Ok || ending == Ending::StoredDropped;
        ReplyGate gate;
        onRemarkPut(ending, &gate);
        ListScreen *page = openN77(kOld);
        QVERIFY(settled(page));
        const QString alpha = n77RemarkLine(kDisplayName, Clock::now(), QStringLiteral("ALPHA"));
        const QString bravo = n77RemarkLine(kDisplayName, Clock::now(), QStringLiteral("BRAVO"));
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        dialog->field()->setPlainText(QStringLiteral("ALPHA"));
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));
        dialog->closeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!win->window->findChild<N77RemarksDialog *>(), 2000);

        N77RemarksDialog *again = openRemarks(page);
        QVERIFY(again);
        QCOMPARE(shown(again), asShown(kOld + "\r\n" + alpha));
        again->field()->setPlainText(QStringLiteral("BRAVO"));
        QSignalSpy replied(again, &N77RemarksDialog::replied);
        QTest::mouseClick(again->sendButton(), Qt::LeftButton);
        // BRAVO's own update is answered as stored.
        onRemarkPut(Ending::Ok);
        gate.release();
        SteppedBootClock boot;
        if (ending == Ending::Dropped)
            QVERIFY(waitsForALandingWrite(again, boot));
        QVERIFY(replied.wait(5000));
        QVERIFY(networkSettled());

        const auto sent = requestsTo("/screen/n77/update");
        QCOMPARE(sent.size(), std::size_t(alphaStored ? 2 : 1));
        QCOMPARE(sentRemarks(sent[0]), kOld + "\r\n" + alpha);
        if (alphaStored) {
            QCOMPARE(sentRemarks(sent[1]), kOld + "\r\n" + alpha + "\r\n" + bravo);
            QCOMPARE(n77->get(), sentRemarks(sent[1]));
            QCOMPARE(page->cards()->row(0).text("details"), sentRemarks(sent[1]));
            QCOMPARE(shown(again), asShown(sentRemarks(sent[1])));
            QCOMPARE(again->field()->toPlainText(), QString());
            QVERIFY(!again->messageLine()->isVisible());
            // ALPHA's dialog is gone: the snack bar takes back its warning.
            if (ending == Ending::StoredDropped)
                QCOMPARE(win->host->messenger()->currentText(), N77RemarksDialog::kAlreadySavedText);
            return;
        }
        QCOMPARE(replied.first().first().toBool(), false);
        QCOMPARE(n77->get(), kOld);
        QCOMPARE(page->cards()->row(0).text("details"), kOld);
        QCOMPARE(shown(again), asShown(kOld));
        QCOMPARE(again->field()->toPlainText(), QStringLiteral("BRAVO"));
        QCOMPARE(again->messageLine()->text(), kNotSaved);
        // ALPHA's dialog is gone: the snack bar says what became of it.
        QCOMPARE(win->host->messenger()->currentText(), ending == Ending::Dropped ? kOutcomeUnknown : N77RemarksDialog::kRefusedText);
        QVERIFY(again->sendButton()->isEnabled());
    }

    // A remark whose reply was lost, or was a failure status, may have been
    // stored: what is stored is read before anything else is sent. Found
    // there, the remark counts as saved (the user is told, the field emptied,
    // the stored remarks shown) and sent again it is not stored twice; not
    // found, it goes once more. Another remark sent next builds on what is
    // stored. The same words sent earlier in the same minute make the same
    // line: only one more than was stored before counts as found.
    void remarkOfUnknownOutcome_data()
    {
        QTest::addColumn<bool>("stored");   // the update that failed was stored
        QTest::addColumn<bool>("answered"); // it failed with a 500, not with its reply lost
        QTest::addColumn<bool>("reopened"); // the dialog is closed and opened again before the next send
        QTest::addColumn<QString>("next");  // sent next: "" the text given back, unchanged
        QTest::addColumn<bool>("repeated"); // the remarks held the same line before it went
        const QString other = QStringLiteral("Ήρθαν τα αποτελέσματα.");
        QTest::newRow("stored, sent again") << true << false << false << QString() << false;
        QTest::newRow("not stored, sent again") << false << false << false << QString() << false;
        QTest::newRow("stored, another remark next") << true << false << false << other << false;
        QTest::newRow("not stored, another remark next") << false << false << false << other << false;
        QTest::newRow("stored, opened again, another remark next") << true << false << true << other << false;
        QTest::newRow("not stored, opened again, another remark next") << false << false << true << other << false;
        QTest::newRow("stored, answered 500, sent again") << true << true << false << QString() << false;
        QTest::newRow("not stored, answered 500, sent again") << false << true << false << QString() << false;
        QTest::newRow("stored, answered 500, opened again, another remark next") << true << true << true << other << false;
        QTest::newRow("stored, answered 500, another remark next") << true << true << false << other << false;
        QTest::newRow("the same words stored before; not stored, answered 500, sent again") << false << true << false << QString() << true;
        QTest::newRow("the same words stored before; stored, answered 500, sent again") << true << true << false << QString() << true;
        QTest::newRow("the same words stored before; not stored, reply lost, sent again") << false << false << false << QString() << true;
    }
    void remarkOfUnknownOutcome()
    {
        QFETCH(bool, stored);
        QFETCH(bool, answered);
        QFETCH(bool, reopened);
        QFETCH(QString, next);
        QFETCH(bool, repeated);
        onRemarkPut(answered ? (stored ? Ending::StoredStatus500 : Ending::Status500) : (stored ? Ending::StoredDropped : Ending::Dropped));
        const QString typed = QStringLiteral("  Στάλθηκαν οι εξετάσεις.\n");
        const QString before = repeated ? kOld + "\r\n" + kLine : kOld;
        SentRemark first = sendRemark(before, typed);
        ListScreen *page = first.page;
        N77RemarksDialog *dialog = first.dialog;
        QVERIFY(dialog);
        std::unique_ptr<QSignalSpy> replied = std::move(first.replied);
        QVERIFY(replied->wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(dialog->messageLine()->text(), answered ? N77RemarksDialog::kRefusedText : kOutcomeUnknown);
        QCOMPARE(dialog->field()->toPlainText(), typed);
        QCOMPARE(shown(dialog), asShown(before));

        // Two minutes on: a line built again would not be the one sent.
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 9, 5)); });
        const auto clockBack = qScopeGuard([] { Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 42)); }); });
        onRemarkPut(Ending::Ok);
        const QString afterFirst = stored ? before + "\r\n" + kLine : before;
        if (reopened) {
            dialog->closeButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!win->window->findChild<N77RemarksDialog *>(), 2000);
            dialog = openRemarks(page);
            QVERIFY(dialog);
            QVERIFY(networkSettled());
            QCOMPARE(shown(dialog), asShown(afterFirst));
            QCOMPARE(dialog->messageLine()->isVisible(), stored);
            if (stored)
                QCOMPARE(dialog->messageLine()->text(), N77RemarksDialog::kAlreadySavedText);
            replied = std::make_unique<QSignalSpy>(dialog, &N77RemarksDialog::replied);
        } else {
            replied->clear();
        }
        if (!next.isEmpty())
            dialog->field()->setPlainText(next);
        dialog->sendButton()->click();
        SteppedBootClock boot;
        if (!answered && !stored)
            QVERIFY(waitsForALandingWrite(dialog, boot));
        QVERIFY(replied->wait(5000));
        QVERIFY(networkSettled());

        const bool foundAgain = stored && next.isEmpty();
        const QString later = n77RemarkLine(kDisplayName, Clock::now(), next.isEmpty() ? typed.trimmed() : next);
        const QString expected = foundAgain ? afterFirst : n77JoinedRemarks(afterFirst, later);
        const auto sent = requestsTo("/screen/n77/update");
        QCOMPARE(sent.size(), std::size_t(foundAgain ? 1 : 2));
        QCOMPARE(sentRemarks(sent.back()), foundAgain ? before + "\r\n" + kLine : expected);
        QCOMPARE(n77->get(), expected);
        QCOMPARE(replied->first().first().toBool(), true);
        QCOMPARE(shown(dialog), asShown(expected));
        QCOMPARE(page->cards()->row(0).text("details"), expected);
        QCOMPARE(dialog->field()->toPlainText(), QString());
        QCOMPARE(dialog->messageLine()->isVisible(), foundAgain);
        if (foundAgain)
            QCOMPARE(dialog->messageLine()->text(), N77RemarksDialog::kAlreadySavedText);
    }

    // A remark whose reply was lost (it was stored) is sent again while the
    // stored remarks cannot be read: nothing is sent, the text stays in the
    // field, and the user reads that the first may be stored, not that it was
    // not. Once they can be read, it is found and not sent twice.
    void unknownRemarkUnreadIsNotCalledUnsaved()
    {
        onRemarkPut(Ending::StoredDropped);
        const QString typed = QStringLiteral("  Στάλθηκαν οι εξετάσεις.\n");
        SentRemark first = sendRemark(kOld, typed);
        N77RemarksDialog *dialog = first.dialog;
        QVERIFY(dialog);
        QSignalSpy &replied = *first.replied;
        QVERIFY(replied.wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(dialog->messageLine()->text(), kOutcomeUnknown);

        server->on("POST", "/db/dataset/exec", FixtureServer::Reply::json("{}", 503));
        replied.clear();
        dialog->sendButton()->click();
        // Not seen in remarks that cannot be read, it may still land.
        SteppedBootClock boot;
        QVERIFY(waitsForALandingWrite(dialog, boot));
        QVERIFY(replied.wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));
        QCOMPARE(replied.first().first().toBool(), false);
        QCOMPARE(dialog->messageLine()->text(), N77RemarksDialog::kUnsureNotCheckedText);
        QCOMPARE(dialog->field()->toPlainText(), typed);

        server->on("POST", "/db/dataset/exec", rowsHandler(n77Rows()));
        replied.clear();
        dialog->sendButton()->click();
        QVERIFY(replied.wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));
        QCOMPARE(replied.first().first().toBool(), true);
        QCOMPARE(dialog->messageLine()->text(), N77RemarksDialog::kAlreadySavedText);
        QCOMPARE(n77->get(), kOld + "\r\n" + kLine);
    }

    // Another window of the case (another client, another user) sends its
    // whole remarks built on a read from before this remark; landing just
    // after this one, it would wipe it out while this dialog said saved. The
    // remarks are read back after the write, and a remark missing from them
    // goes again onto what is stored then. A writer that keeps landing over
    // it gives the remark back to the user, told that it was not kept;
    // alone, a remark goes once. A backend whose reads lag its writes shows
    // the remarks from before it for a while: that is no overwrite, and the
    // remark goes once. Nor is a backend that keeps the remarks with its own
    // line ends, or without the spaces at a line's ends.
    void remarkKeptOverAnotherWindow_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = readBackCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void remarkKeptOverAnotherWindow()
    {
        QFETCH(int, index);
        const ReadBackCase c = readBackCases().at(index);
        const auto keptAs = [form = c.keptAs](const QString &text) { return form ? form(text) : text; };
        const QString line = n77RemarkLine(kDisplayName, Clock::now(), c.typed.trimmed());
        auto landed = std::make_shared<std::atomic_int>(0);
        server->on("PUT", "/screen/n77/update", [backend = n77, landed, c, keptAs](const FixtureServer::Request &r) {
            backend->set(keptAs(sentRemarks(r)));
            if (landed->load() < c.overwrites)
                backend->set(keptAs(otherWindowRemarks(++*landed)));
            return FixtureServer::Reply::json("{}");
        });
        n77->setLag(std::chrono::milliseconds(c.lagMs));
        SentRemark sent = sendRemark(keptAs(c.old), c.typed);
        QVERIFY(sent.dialog);
        QVERIFY(sent.replied->wait(10000));
        QVERIFY(networkSettled());

        const auto writes = requestsTo("/screen/n77/update");
        QCOMPARE(writes.size(), std::size_t(c.puts));
        for (std::size_t i = 0; i < writes.size(); ++i)
            QCOMPARE(sentRemarks(writes[i]), n77JoinedRemarks(keptAs(i ? otherWindowRemarks(int(i)) : c.old), line));
        QCOMPARE(sent.replied->first().first().toBool(), c.kept);
        if (c.kept) {
            const QString all = keptAs(n77JoinedRemarks(c.overwrites ? otherWindowRemarks(c.overwrites) : c.old, line));
            QCOMPARE(n77->get(), all);
            QVERIFY(!sent.dialog->messageLine()->isVisible());
            QCOMPARE(sent.dialog->field()->toPlainText(), QString());
            QCOMPARE(shown(sent.dialog), asShown(all));
            QCOMPARE(sent.page->cards()->row(0).text("details"), all);
        } else {
            // What the reads showed last: another window's remarks, or (reads
            // that only lag) those from before the remark.
            const QString last = keptAs(c.overwrites ? otherWindowRemarks(c.puts) : c.old);
            QCOMPARE(n77->get(), c.overwrites ? last : keptAs(n77JoinedRemarks(last, line)));
            QCOMPARE(sent.dialog->messageLine()->text(), c.overwrites ? N77RemarksDialog::kNotKeptText : N77RemarksDialog::kNotConfirmedText);
            QCOMPARE(sent.dialog->field()->toPlainText(), c.typed);
            QCOMPARE(shown(sent.dialog), asShown(last));
            // The remark shows after all (a write that landed late, or reads
            // that caught up): sent again, it is found and not written again.
            n77->setLag(std::chrono::milliseconds(0));
            n77->set(n77JoinedRemarks(last, line));
            sent.replied->clear();
            sent.dialog->sendButton()->click();
            QVERIFY(sent.replied->wait(5000));
            QVERIFY(networkSettled());
            QCOMPARE(requestsTo("/screen/n77/update").size(), std::size_t(c.puts));
            QCOMPARE(sent.replied->first().first().toBool(), true);
            QCOMPARE(sent.dialog->messageLine()->text(), N77RemarksDialog::kAlreadySavedText);
            QCOMPARE(n77->get(), n77JoinedRemarks(last, line));
        }
    }

    // A remark answered as stored whose remarks cannot be read back is not
    // called saved: the user reads that it was sent but not checked, its
    // text comes back, and sent again it is looked for first and not written twice.
    void remarkNotReadBackIsNotCalledSaved()
    {
        onRemarkPut(Ending::Ok);
        ListScreen *page = openN77(kOld);
        QVERIFY(page);
        QVERIFY(settled(page));
        auto reads = std::make_shared<std::atomic_bool>(true);
        server->on("POST", "/db/dataset/exec", [rows = rowsHandler(n77Rows()), reads](const FixtureServer::Request &r) {
            return reads->load() ? rows(r) : FixtureServer::Reply::json("{}", 503);
        });
        server->on("PUT", "/screen/n77/update", [backend = n77, reads](const FixtureServer::Request &r) {
            backend->set(sentRemarks(r));
            reads->store(false);
            return FixtureServer::Reply::json("{}");
        });
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        QVERIFY(networkSettled());
        const QString typed = QStringLiteral("  Στάλθηκαν οι εξετάσεις.\n");
        const std::unique_ptr<QSignalSpy> spy = typeAndSend(dialog, typed);
        QSignalSpy &replied = *spy;
        QVERIFY(replied.wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(replied.first().first().toBool(), false);
        QCOMPARE(dialog->messageLine()->text(), N77RemarksDialog::kNotCheckedText);
        QCOMPARE(dialog->field()->toPlainText(), typed);
        QCOMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));

        reads->store(true);
        replied.clear();
        dialog->sendButton()->click();
        QVERIFY(replied.wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(replied.first().first().toBool(), true);
        QCOMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));
        QCOMPARE(dialog->messageLine()->text(), N77RemarksDialog::kAlreadySavedText);
        QCOMPARE(n77->get(), kOld + "\r\n" + kLine);
    }

    void newestRemarkInView_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("saved") << int(Ending::Ok);
        QTest::newRow("stored, its reply lost, found when sent again") << int(Ending::StoredDropped);
    }
    // A case with more remarks than the box shows: once a remark is saved,
    // the box shows the newest ones, the remark just stored among them, not
    // the oldest.
    void newestRemarkInView()
    {
        QFETCH(int, ending);
        QStringList many;
        for (int day = 1; day <= 28; ++day)
            many.append(QStringLiteral("Μαρία %1-02-26 09:00 -- Ζητήθηκαν εξετάσεις αίματος και ούρων.").arg(day, 2, 10, QLatin1Char('0')));
        onRemarkPut(Ending(ending));
        SentRemark sent = sendRemark(many.join(QStringLiteral("\r\n")), QStringLiteral("Στάλθηκαν οι εξετάσεις."));
        N77RemarksDialog *dialog = sent.dialog;
        QVERIFY(dialog);
        QVERIFY(sent.replied->wait(5000));
        QVERIFY(networkSettled());
        if (Ending(ending) == Ending::StoredDropped) {
            sent.replied->clear();
            dialog->sendButton()->click();
            QVERIFY(sent.replied->wait(5000));
            QVERIFY(networkSettled());
        }
        QCOMPARE(sent.replied->first().first().toBool(), true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        OVTextArea *box = dialog->box();
        QVERIFY(box->verticalScrollBar()->maximum() > 0);
        QVERIFY(shown(dialog).endsWith(QStringLiteral("Στάλθηκαν οι εξετάσεις.")));
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        const QRect last = box->cursorRect(end);
        QVERIFY2(box->viewport()->rect().contains(last.center()),
                 qPrintable(QStringLiteral("the end at %1, the box %2 high, scrolled %3 of %4")
                                .arg(last.center().y())
                                .arg(box->viewport()->height())
                                .arg(box->verticalScrollBar()->value())
                                .arg(box->verticalScrollBar()->maximum())));
    }

    // The unknown-outcome warning and a failure's message stand whole under
    // the field, in view, when the case already has a screenful of remarks.
    void messageInViewUnderManyRemarks_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("message");
        QTest::newRow("reply lost") << int(Ending::Dropped) << kOutcomeUnknown;
        QTest::newRow("500") << int(Ending::Status500) << N77RemarksDialog::kRefusedText;
    }
    void messageInViewUnderManyRemarks()
    {
        QFETCH(int, ending);
        QFETCH(QString, message);
        QStringList six;
        for (int day = 1; day <= 6; ++day)
            six.append(QStringLiteral("Μαρία 0%1-03-26 09:00 -- Ζητήθηκαν εξετάσεις αίματος και ούρων, με απάντηση ως το μεσημέρι.").arg(day));
        onRemarkPut(Ending(ending));
        const SentRemark sent = sendRemark(six.join(QStringLiteral("\r\n")), QStringLiteral("Στάλθηκαν οι εξετάσεις."));
        N77RemarksDialog *dialog = sent.dialog;
        QVERIFY(dialog);
        QVERIFY(sent.replied->wait(5000));
        QVERIFY(networkSettled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        win->window->grab().save(QStringLiteral("/tmp/n77_message_%1.png").arg(ending));

        QLabel *line = dialog->messageLine();
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), message);
        // Inside every widget that holds it, up to the window: nothing of it is cut off.
        for (QWidget *w = line; w->parentWidget(); w = w->parentWidget()) {
            const QRect inParent(line->mapTo(w->parentWidget(), QPoint(0, 0)), line->size());
            QVERIFY2(w->parentWidget()->rect().contains(inParent),
                     qPrintable(QStringLiteral("cut off by ") + QString::fromLatin1(w->parentWidget()->metaObject()->className())));
        }
        QVERIFY(line->height() >= line->heightForWidth(line->width()));
        const auto onDialog = [dialog](QWidget *w) { return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()); };
        QVERIFY(!onDialog(line).intersects(onDialog(dialog->field())));
        QVERIFY(!onDialog(line).intersects(onDialog(dialog->sendButton())));
        QVERIFY(!onDialog(line).intersects(onDialog(dialog->box())));
        QCOMPARE(dialog->field()->toPlainText(), QStringLiteral("Στάλθηκαν οι εξετάσεις."));
    }

    // Remarks only grow: a million characters of them open, whole, in the
    // read-only area, as one long remark or as many.
    void longRemarksShowWhole_data()
    {
        QTest::addColumn<QString>("remarks");
        QString many;
        while (many.size() < 1000000)
            many += QStringLiteral("Μαρία 01-03-26 09:00 -- Ζητήθηκαν εξετάσεις αίματος και ούρων ως το μεσημέρι.\r\n");
        many.chop(2);
        QString one = QStringLiteral("Μαρία 01-03-26 09:00 -- ");
        while (one.size() < 1000000)
            one += QStringLiteral("εξετάσεις ");
        QTest::newRow("many remarks") << many;
        QTest::newRow("one long remark") << one;
    }
    void longRemarksShowWhole()
    {
        QFETCH(QString, remarks);
        ListScreen *page = openN77(remarks);
        QVERIFY(settled(page));
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        QVERIFY(networkSettled());
        QVERIFY(dialog->box()->isReadOnly());
        QVERIFY(dialog->box()->isVisible());
        QCOMPARE(shown(dialog), asShown(remarks));
        QCOMPARE(dialog->remarks(), remarks);
    }

    // A reply after the dialog closed still reaches the row; after the page
    // closed it is dropped and nothing breaks.
    void lateReplies_data()
    {
        QTest::addColumn<bool>("closePage");
        QTest::newRow("dialog closed") << false;
        QTest::newRow("page closed") << true;
    }
    void lateReplies()
    {
        QFETCH(bool, closePage);
        onRemarkPut(Ending::Ok, nullptr, 300);
        QPointer<ListScreen> page = openN77(QString());
        QVERIFY(settled(page));
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        dialog->field()->setPlainText(QStringLiteral("Στάλθηκαν οι εξετάσεις."));
        dialog->sendButton()->click();
        QPointer<N77RemarksDialog> watched(dialog);
        if (closePage)
            win->nav->close(page);
        else
            dialog->closeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!watched, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/screen/n77/update").size(), std::size_t(1), 5000);
        QVERIFY(networkSettled());
        if (closePage) {
            QTRY_VERIFY_WITH_TIMEOUT(!page, 2000);
            return;
        }
        // Once read back after its write.
        QTRY_COMPARE(page->cards()->row(0).text("details"), kLine);
    }

    // A remark is built on what the backend holds when it is sent, whatever
    // came between: the list read again while the one before it was saving
    // (its rows then lack that one), the list left and opened again, the
    // remarks closed and opened again, another user's remark. CHARLIE is held
    // on its way; DELTA follows after its reply, or while it is still on its
    // way. Every remark stays stored, and the remarks opened again show them.
    void remarksBuildOnWhatIsStored_data()
    {
        QTest::addColumn<int>("between");
        QTest::addColumn<bool>("answeredFirst"); // CHARLIE's reply comes before DELTA is sent
        QTest::addColumn<bool>("anotherUser");   // another user's remark is stored before DELTA
        QTest::newRow("reload while saving, the next after the reply") << int(Between::Reload) << true << false;
        QTest::newRow("reload while saving, the next before the reply") << int(Between::Reload) << false << false;
        QTest::newRow("reload, then another user's remark") << int(Between::Reload) << true << true;
        QTest::newRow("list opened again, the next after the reply") << int(Between::ListReopened) << true << false;
        QTest::newRow("list opened again, the next before the reply") << int(Between::ListReopened) << false << false;
        QTest::newRow("remarks opened again, then another user's remark") << int(Between::DialogReopened) << true << true;
    }
    void remarksBuildOnWhatIsStored()
    {
        QFETCH(int, between);
        QFETCH(bool, answeredFirst);
        QFETCH(bool, anotherUser);
        ReplyGate gate;
        onRemarkPut(Ending::Ok, &gate);
        QPointer<ListScreen> page = openN77(QString());
        QVERIFY(settled(page));
        const QString charlie = n77RemarkLine(kDisplayName, Clock::now(), QStringLiteral("CHARLIE"));
        const QString echo = QStringLiteral("Μαρία 05-03-26 14:05 -- ECHO");
        const QString delta = n77RemarkLine(kDisplayName, Clock::now(), QStringLiteral("DELTA"));
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        dialog->field()->setPlainText(QStringLiteral("CHARLIE"));
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));
        dialog->closeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!win->window->findChild<N77RemarksDialog *>(), 2000);
        if (between == int(Between::Reload)) {
            QToolButton *reload = nullptr;
            for (QToolButton *b : page->findChildren<QToolButton *>())
                if (b->toolTip() == QStringLiteral("Ανανέωση"))
                    reload = b;
            QVERIFY(reload);
            const std::size_t reads = requestsTo("/db/dataset/exec").size();
            reload->click();
            QTRY_VERIFY(requestsTo("/db/dataset/exec").size() > reads);
            QVERIFY(settled(page));
        } else if (between == int(Between::ListReopened)) {
            win->nav->close(page);
            QTRY_VERIFY_WITH_TIMEOUT(!page, 2000);
            page = openN77List();
            QVERIFY(settled(page));
        }
        if (between != int(Between::DialogReopened))
            QCOMPARE(page->cards()->row(0).text("details"), QString()); // read before CHARLIE was stored
        if (answeredFirst) {
            gate.release();
            QTRY_COMPARE(n77->get(), charlie);
            QVERIFY(networkSettled());
        }
        if (anotherUser)
            n77->set(n77JoinedRemarks(n77->get(), echo));

        N77RemarksDialog *again = openRemarks(page);
        QVERIFY(again);
        // Told after what is sent, the worse fault.
        const QString storedThen = answeredFirst ? n77->get() : charlie;
        const bool shownThen = QTest::qWaitFor([&] { return shown(again) == asShown(storedThen); }, 5000);
        const QString shownBefore = shown(again);
        again->field()->setPlainText(QStringLiteral("DELTA"));
        QSignalSpy replied(again, &N77RemarksDialog::replied);
        QTest::mouseClick(again->sendButton(), Qt::LeftButton);
        gate.release();
        QVERIFY(replied.wait(5000));
        QVERIFY(networkSettled());

        const QString all = anotherUser ? n77JoinedRemarks(n77JoinedRemarks(charlie, echo), delta) : n77JoinedRemarks(charlie, delta);
        const auto sent = requestsTo("/screen/n77/update");
        QCOMPARE(sent.size(), std::size_t(2));
        QCOMPARE(sentRemarks(sent[0]), charlie);
        QCOMPARE(sentRemarks(sent[1]), all);
        QCOMPARE(n77->get(), all);
        QCOMPARE(shown(again), asShown(all));
        QCOMPARE(page->cards()->row(0).text("details"), all);
        QVERIFY2(shownThen, qPrintable(QStringLiteral("opened again, the remarks showed: ") + shownBefore));
    }

    // The stored remarks are read just before a remark is built: when that
    // read fails, nothing is sent, and the typed text comes back with the reason.
    void remarkNotSentWithoutTheStoredText_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection dropped; -1: the case is no longer listed
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << 500 << kNotSaved;
        QTest::newRow("412") << 412 << kUpgrade;
        QTest::newRow("connection dropped") << 0 << kNotSaved;
        QTest::newRow("the case no longer listed") << -1 << kNotSaved;
    }
    void remarkNotSentWithoutTheStoredText()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        onRemarkPut(Ending::Ok);
        ListScreen *page = openN77(kOld);
        QVERIFY(settled(page));
        FixtureServer::Reply read = status > 0 ? FixtureServer::Reply::json("{}", status)
                                               : FixtureServer::Reply::json(datasetRowsReply("[]", "{\"totalRecords\":0}"));
        read.drop = status == 0;
        server->on("POST", "/db/dataset/exec", read);
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        const QString typed = QStringLiteral("  Στάλθηκαν οι εξετάσεις.\n");
        const std::unique_ptr<QSignalSpy> replied = typeAndSend(dialog, typed);
        QVERIFY(replied->wait(5000));
        QVERIFY(networkSettled());
        QCOMPARE(replied->first().first().toBool(), false);
        QVERIFY(requestsTo("/screen/n77/update").empty());
        QCOMPARE(dialog->field()->toPlainText(), typed);
        QCOMPARE(dialog->messageLine()->text(), message);
        QCOMPARE(shown(dialog), asShown(kOld));
        QVERIFY(dialog->sendButton()->isEnabled());
        QCOMPARE(n77->get(), kOld);
    }

    // A remark belongs to the backend and the account its rows were read
    // under. The environment switched, or another account signed in: while
    // its stored remarks were read, behind another remark on its way, or
    // after the rows were read. Nothing is sent to the other backend or
    // under the other account, and the remark comes back to its field with
    // the reason; one that waited is also named in the snack bar.
    void remarkStaysWithItsSession_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("moment");
        for (const QString &how : sessionEnds()) {
            const char *change = sessionEndText(how);
            QTest::addRow("%s while the stored remarks are read", change) << how << int(SessionMoment::WhileRead);
            QTest::addRow("%s behind another remark on its way", change) << how << int(SessionMoment::Queued);
            QTest::addRow("%s after the rows were read", change) << how << int(SessionMoment::AfterRows);
        }
    }
    void remarkStaysWithItsSession()
    {
        QFETCH(QString, how);
        QFETCH(int, moment);
        FixtureServer other;
        Messenger *messenger = win->host->messenger();
        const auto shown = [messenger] { return messenger->currentSnackBar() ? messenger->currentText() : QString(); };
        // What the user reads as the session ends: at the switch, or at the
        // sign-out before the next account signs in, when nothing of the
        // first is on show any more.
        const auto change = [&] {
            const QString said = endSessionSaying(how, other.baseUrl(), shown);
            if (how == u"account")
                auth.user = AuthUser{QStringLiteral("uid-2"), kNextAccount, QStringLiteral("Μαρία Παπαδάκη"), QString()};
            return said;
        };
        ListScreen *page = openN77(kOld);
        QVERIFY(settled(page));
        const QString typed = QStringLiteral("Στάλθηκαν οι εξετάσεις.");
        const QString alpha = n77RemarkLine(kDisplayName, Clock::now(), QStringLiteral("ALPHA"));
        ReplyGate gate;
        std::size_t before = 0;
        QPointer<N77RemarksDialog> dialog;
        if (moment == int(SessionMoment::WhileRead)) {
            onRemarkPut(Ending::Ok);
            dialog = openRemarks(page);
            QVERIFY(dialog);
            QVERIFY(networkSettled());
            const std::size_t reads = requestsTo("/db/dataset/exec").size();
            gate.hold(*server, "POST", "/db/dataset/exec", rowsHandler(n77Rows()));
            dialog->field()->setPlainText(typed);
            dialog->sendButton()->click();
            QTRY_COMPARE(requestsTo("/db/dataset/exec").size(), reads + 1);
        } else if (moment == int(SessionMoment::Queued)) {
            onRemarkPut(Ending::Ok, &gate);
            dialog = openRemarks(page);
            QVERIFY(dialog);
            dialog->field()->setPlainText(QStringLiteral("ALPHA"));
            dialog->sendButton()->click();
            QTRY_COMPARE(requestsTo("/screen/n77/update").size(), std::size_t(1));
            dialog->closeButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!win->window->findChild<N77RemarksDialog *>(), 2000);
            const std::size_t reads = requestsTo("/db/dataset/exec").size();
            dialog = openRemarks(page);
            QVERIFY(dialog);
            QTRY_COMPARE(requestsTo("/db/dataset/exec").size(), reads + 1);
            dialog->field()->setPlainText(typed);
            dialog->sendButton()->click();
            QVERIFY(dialog->isSending());
        } else {
            onRemarkPut(Ending::Ok);
        }
        before = server->requests().size();
        // Said when the session ends, before the one on its way is answered:
        // what waited, and the one on its way, which is never said after.
        const QString said = change();
        if (moment == int(SessionMoment::WhileRead))
            QCOMPARE(said, N77RemarksDialog::unsentText({typed}));
        else if (moment == int(SessionMoment::Queued))
            QCOMPARE(said, N77RemarksDialog::unsentText({typed}) + QLatin1Char('\n') +
                               N77RemarksDialog::onItsWayAtSessionEndText(QStringLiteral("ALPHA")));
        messenger->clearSnackBars();
        if (moment == int(SessionMoment::AfterRows)) {
            dialog = openRemarks(page);
            QVERIFY(dialog);
            dialog->field()->setPlainText(typed);
            dialog->sendButton()->click();
        }
        gate.release();
        QVERIFY(networkSettled());

        QVERIFY(other.requests().empty());
        QCOMPARE(server->requests().size(), before);
        if (moment == int(SessionMoment::AfterRows)) {
            // Opened under the next session over rows of the last: it refuses and keeps the text.
            QCOMPARE(dialog->field()->toPlainText(), typed);
            QCOMPARE(dialog->messageLine()->text(), SessionScope::kChangedText);
            QVERIFY(!dialog->isSending());
            QVERIFY(dialog->sendButton()->isEnabled());
        } else {
            // Open when the session ended, it went with it; the text is given back below.
            QTRY_VERIFY(!dialog);
        }
        const auto sent = requestsTo("/screen/n77/update");
        QCOMPARE(sent.size(), std::size_t(moment == int(SessionMoment::Queued) ? 1 : 0));
        for (const auto &r : sent)
            QCOMPARE(r.header("X-USER-EMAIL"), kStaffEmail.toUtf8());
        // The one on its way when the session ended was the first session's,
        // sent under it; answered as stored, it cannot be read back under the
        // next session, and is not called saved.
        QCOMPARE(n77->get(), moment == int(SessionMoment::Queued) ? kOld + "\r\n" + alpha : kOld);
        // Its answer came in the next session, which is told nothing of it,
        // also once the read-back after its write has had its wait.
        if (moment == int(SessionMoment::Queued))
            QTest::qWait(int(10 * forms::AppendSpacing{}.first.count()));
        QCOMPARE(shown(), QString());
    }

    // Two windows of the account send remarks to one case, the other a
    // process of its own sharing the account's record folder: while its
    // remark is on its way, this window's waits, its dialog saying so, and
    // neither reads nor writes the remarks; once that remark has ended
    // (stored, or refused), this one reads the remarks and is added to them,
    // so neither window's whole text lands over the other's remark.
    void remarksOfTwoWindowsAsProcessesTakeTurns_data()
    {
        QTest::addColumn<int>("status"); // how the other window's update is answered
        QTest::addColumn<bool>("stores"); // whether the backend keeps it
        QTest::newRow("the other's remark stored") << 200 << true;
        QTest::newRow("the other's remark refused with 500") << 500 << false;
    }
    void remarksOfTwoWindowsAsProcessesTakeTurns()
    {
        QFETCH(int, status);
        QFETCH(bool, stores);
        const QString otherTyped = QStringLiteral("Από το άλλο παράθυρο.");
        const QString mineTyped = QStringLiteral("Από αυτό το παράθυρο.");
        ReplyGate otherAnswered;
        server->on("PUT", "/screen/n77/update", [backend = n77, letOther = otherAnswered.state, otherTyped, status, stores](const FixtureServer::Request &r) {
            const bool fromOther = sentRemarks(r).contains(otherTyped);
            if (fromOther)
                letOther->wait();
            if (!fromOther || stores)
                backend->set(sentRemarks(r));
            return FixtureServer::Reply::json("{}", fromOther ? status : 200);
        });
        ListScreen *page = openN77(kOld);
        QVERIFY(page && settled(page));
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kRemarkWriter), server->baseUrl(), AccountStore::folder(), otherTyped});
        QVERIFY(other.waitForStarted());
        const auto writes = [this] { return requestsTo("/screen/n77/update").size(); };
        QTRY_VERIFY_WITH_TIMEOUT(writes() == 1 || other.state() == QProcess::NotRunning, 60000);
        QCOMPARE(writes(), std::size_t(1));
        N77RemarksDialog *dialog = openRemarks(page);
        QVERIFY(dialog);
        QVERIFY(networkSettled());
        const std::size_t readsBefore = requestsTo("/db/dataset/exec").size();

        const auto replied = typeAndSend(dialog, mineTyped);
        QTRY_COMPARE(dialog->messageLine()->text(), N77RemarksDialog::kWaitingTurnText);
        QVERIFY(!dialog->messageLine()->isHidden());
        saveForGallery(win->window.get(), QStringLiteral("n77_waiting_turn"));
        QTest::qWait(3 * forms::AppendTurn::kLookEveryMs);
        QCOMPARE(writes(), std::size_t(1));
        QCOMPARE(requestsTo("/db/dataset/exec").size(), readsBefore);

        otherAnswered.release();
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        const QString otherSaid = QString::fromUtf8(other.readAllStandardOutput());
        QCOMPARE(otherSaid, stores ? QStringLiteral("saved\n") : QStringLiteral("not saved\n") + N77RemarksDialog::kRefusedText);
        QVERIFY(replied->wait(10000));
        QVERIFY(networkSettled());
        QCOMPARE(replied->first().first().toBool(), true);

        const QString otherLine = n77RemarkLine(kDisplayName, Clock::now(), otherTyped);
        const QString mine = n77RemarkLine(kDisplayName, Clock::now(), mineTyped);
        const QString expected = n77JoinedRemarks(stores ? n77JoinedRemarks(kOld, otherLine) : kOld, mine);
        QCOMPARE(n77->get(), expected);
        const auto sent = requestsTo("/screen/n77/update");
        QCOMPARE(sent.size(), std::size_t(2));
        QCOMPARE(sentRemarks(sent[1]), expected);
        QVERIFY(dialog->messageLine()->isHidden());
        QCOMPARE(shown(dialog), asShown(expected));
    }

    // The remark's request never shows the token, even when it fails.
    void tokenStaysOutOfTheMessage()
    {
        auth.token = QStringLiteral("secret-token-value");
        onRemarkPut(Ending::Dropped);
        const SentRemark sent = sendRemark(QString(), QStringLiteral("x"));
        N77RemarksDialog *dialog = sent.dialog;
        QVERIFY(dialog);
        QVERIFY(sent.replied->wait(5000));
        QVERIFY(!dialog->messageLine()->text().contains(QStringLiteral("secret-token-value")));
        QCOMPARE(dialog->messageLine()->text(), kOutcomeUnknown);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc > 1 && qstrcmp(argv[1], kRemarkWriter) == 0)
        return remarkWriter(app.arguments());
    TestDatasetScreensB test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dataset_screens_b.moc"

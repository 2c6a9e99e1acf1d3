// The medical-act form (Ν81) on the loopback fixture: presets, the patient's
// insurer and the act's price as the user fills the form, stale lookups, the
// submission with the access token and its replies.

#include "forms_fixture.h"
#include "support/spoiled_reply.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/screens/n81/n81.h"

#include <QScopeGuard>
#include <QUrlQuery>

namespace {

// NPS-1 and NPS-3 share a name on purpose, for nameChoice(). The last code has Greek letters and a
// slash, which only reach the server as one path segment when they are percent-encoded.
const QByteArray kN81Patients = R"({"NPS-1": "Άννα Ιωάννου", "NPS-2": "Δημήτρης Καραγιάννης", "NPS-3": "Άννα Ιωάννου",
    "NPS-4": "Νίκος Παππάς", "ΝΠΣ/7": "Ελένη Σταύρου"})";
// The order matters: the insurance lookup answers with a position in this list, counted from 0, so
// "3" means NN Hellas and 4 is the last valid answer.
const QByteArray kN81Insurers = R"(["ΕΟΠΥΥ", "Interamerican", "Ευρωπαϊκή Πίστη", "NN Hellas", "Generali"])";
// The description is what the user picks; the value is what the price query and the saved body
// carry.
const QByteArray kN81Actions = R"([{"description": "Οσφυονωτιαία παρακέντηση", "value": "LP01"},
    {"description": "Ηλεκτροκαρδιογράφημα", "value": "ECG04"}])";
// Outcome "1" stands second, so a form that simply preset the first entry would fail presets().
const QByteArray kN81Outcomes = R"([{"description": "Ανεπιτυχής", "value": "2"}, {"description": "Επιτυχής", "value": "1"}])";

// Both arguments are pasted in as JSON text, so each must be a whole valid array. The default
// staff list leaves out the signed-in gpapadopoulos.
QByteArray n81Reference(const QByteArray &staff = R"(["mnikolaou", "ekonstantinou"])",
                        const QByteArray &outcomes = kN81Outcomes)
{
    return FormsBackend::envelope("{\"insurance\": " + kN81Insurers + ", \"staff\": " + staff + ", \"patients\": " +
                                  kN81Patients + ", \"enums\": {\"MedicalAction\": " + kN81Actions +
                                  ", \"MedProcedureOutcome\": " + outcomes + "}}");
}

// Prices by act and insurer position; any other pair is unknown (404).
const QHash<QString, QByteArray> kN81Prices = {
    {QStringLiteral("LP01|0"), "85.00"}, {QStringLiteral("LP01|1"), "120.00"}, {QStringLiteral("LP01|3"), " 135.50\n"},
    {QStringLiteral("ECG04|3"), "30.00"}, {QStringLiteral("ECG04|0"), "18.00"},
};

// toPercentEncoding turns the slash into %2F, so "ΝΠΣ/7" ends in "%CE%9D%CE%A0%CE%A3%2F7" and adds
// no path segment. The same helper registers the replies and counts the requests, so the two agree
// on the spelling.
QByteArray n81InsurancePath(const QString &code)
{
    return "/screen/n81/insurance/" + QUrl::toPercentEncoding(code);
}

// A backend with the form already open on it. The price handler keeps a pointer to this object, so
// it must stay where it was made and not be copied or moved.
struct N81Form {
    FormsBackend b;
    // Not owned here: the page lives in the backend's window, and tests that leave or close it
    // must not use this pointer afterwards.
    N81 *page = nullptr;
    // The price of this act answers half a second late.
    QString slowAction;

    // Opened under email's account when one is given: a page writes only
    // under the account it was opened under.
    explicit N81Form(const QByteArray &reference = n81Reference(), const QString &email = QString())
    {
        if (!email.isEmpty())
            b.signInWithEmail(email);
        b.server.on("GET", "/screen/n81/data", FixtureServer::Reply::json(reference));
        // Runs for each price request and reads slowAction at that moment, so a test can set it
        // after the page is open.
        b.server.on("GET", "/screen/n81/price", [this](const FixtureServer::Request &r) {
            const QUrlQuery q(QString::fromUtf8(r.query));
            // Puts together a key like "LP01|3", the value of the act and the position of the
            // insurer, decoded first so that it compares as plain text.
            const QString key = q.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded) + QLatin1Char('|') +
                                q.queryItemValue(QStringLiteral("insurance"), QUrl::FullyDecoded);
            FixtureServer::Reply reply = kN81Prices.contains(key)
                                             ? FixtureServer::Reply::text(kN81Prices.value(key), "text/plain")
                                             : FixtureServer::Reply::withStatus(404);
            // slowAction is empty unless a test sets it, so the acts priced here are answered at
            // once by default.
            reply.delayMs = q.queryItemValue(QStringLiteral("action")) == slowAction ? 500 : 0;
            return reply;
        });
        // Opened last, because the page asks for its reference data as soon as it opens.
        page = b.open<N81>();
    }
    // Can be called with the form open: no patient is preset, so the lookup goes out only once a
    // test picks one.
    void answerInsurance(const QString &code, FixtureServer::Reply reply)
    {
        b.server.on("GET", n81InsurancePath(code), std::move(reply));
    }
    // The insurer lookup answers in bare text, not JSON. Tests that need a failure take this reply
    // and change its status or drop it.
    static FixtureServer::Reply position(const QByteArray &text, int delayMs = 0)
    {
        FixtureServer::Reply r = FixtureServer::Reply::text(text, "text/plain; charset=UTF-8");
        r.delayMs = delayMs;
        return r;
    }
    // False when the item could not be tapped, so callers wrap it in QVERIFY; otherwise a later
    // wait would fail for an unclear reason.
    bool chooseCode(const QString &code) { return tapDropdownItem(page->patientPicker()->codeSelect()->dropdown(), code); }
    // Takes the text shown in the list, while actionController() then holds the value:
    // "Οσφυονωτιαία παρακέντηση" becomes "LP01".
    bool chooseAct(const QString &description) { return tapDropdownItem(page->actionSelect()->dropdown(), description); }
    // NPS-2, insured by the fourth insurer, for the lumbar puncture: priced 135.50.
    [[nodiscard]] bool choosePricedAct()
    {
        // Position 3 with LP01 finds the price " 135.50\n" in the table; the page trims it, hence
        // the bare text awaited below.
        answerInsurance(QStringLiteral("NPS-2"), position("3"));
        if (!chooseCode(QStringLiteral("NPS-2")) || !chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")))
            return false;
        // The price is the end of a chain: the code brings the insurer, and only the insurer and
        // the act together bring the price. Once it shows, both lookups have been applied.
        return QTest::qWaitFor([this] { return page->priceController()->text() == QStringLiteral("135.50"); });
    }
    // The price queries' "insurance" values, in order.
    QStringList pricedInsurers() const
    {
        // Gives the positions as sent, such as "3", not the names, and keeps repeats, so a
        // comparison with it also checks how many times a price was asked.
        QStringList out;
        for (const auto &r : b.requestsTo("/screen/n81/price"))
            out << QUrlQuery(QString::fromUtf8(r.query)).queryItemValue(QStringLiteral("insurance"));
        return out;
    }
    // Waits until no lookup is running: the requests answered and handled.
    [[nodiscard]] static bool settle() { return networkSettled(); }
};

// A form whose saves get a token and whose updates are taken, with the
// price of ECG04 answering half a second late.
struct N81SavingForm : N81Form {
    // Lives in the form, so it is there as long as AuthService points to it.
    ScriptedAuth auth;
    // The base constructor has already opened the page by the time this body runs. That is early
    // enough, as the token and the PUT reply are first needed when Save is pressed.
    N81SavingForm()
    {
        slowAction = QStringLiteral("ECG04");
        auth.token = QStringLiteral("tok-81");
        AuthService::setInstance(&auth);
        b.server.on("PUT", "/screen/n81/update", FixtureServer::Reply::json("{}"));
    }
    // The body runs before auth is destroyed, so AuthService lets go of the object while it still
    // exists.
    ~N81SavingForm() { AuthService::setInstance(nullptr); }
};

// A price as the lookup answered it, what the user then typed over it
// (nothing: left as it came), and what Save does: sends the price, or
// refuses with the text under the field.
struct N81LookedUpPrice {
    // The raw body, spaces and line ends included; the test trims it before comparing it with the
    // field.
    QByteArray answered;
    // Having no value differs from holding the same text as the answer: "1.500" left alone is
    // sent, while "1.500" typed again is refused.
    std::optional<QString> typed;
    QString sent;
    QString error; // "" when sent
};

// The price field of the page.
widgets::OVText *n81PriceField(N81 *page)
{
    // Found by its caption, since the page offers the price's controller but not its field to the
    // tests here. Null when no field has that caption, which the caller checks.
    for (auto *t : page->findChildren<widgets::OVText *>())
        if (t->caption() == QStringLiteral("Τιμή Πράξης"))
            return t;
    return nullptr;
}

} // namespace

// Lets QTest carry the struct in a column. It has to stand outside the namespace and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(N81LookedUpPrice)

class TestN81 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presets_data()
    {
        QTest::addColumn<QByteArray>("staff");
        QTest::addColumn<QByteArray>("outcomes");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("doctor");
        // The signed-in user is preset as doctor even when the staff list has other names only.
        QTest::newRow("user outside the staff list") << QByteArray(R"(["mnikolaou"])") << kN81Outcomes << "1" << "gpapadopoulos";
        QTest::newRow("user in the staff list") << QByteArray(R"(["gpapadopoulos", "mnikolaou"])") << kN81Outcomes << "1"
                                                << "gpapadopoulos";
        // With no staff at all, neither doctor field is preset.
        QTest::newRow("empty staff list") << QByteArray("[]") << kN81Outcomes << "1" << "";
        // The entry is found by its description "1", but the field takes its value, "OK".
        QTest::newRow("outcome by its description")
            << QByteArray(R"(["mnikolaou"])") << QByteArray(R"([{"description": "1", "value": "OK"}])") << "OK" << "gpapadopoulos";
        // With no entry matching 1 the outcome stays empty; the only entry there is does not
        // replace it.
        QTest::newRow("no outcome 1") << QByteArray(R"(["mnikolaou"])")
                                      << QByteArray(R"([{"description": "Ανεπιτυχής", "value": "2"}])") << "" << "gpapadopoulos";
    }

    void presets()
    {
        QFETCH(QByteArray, staff);
        QFETCH(QByteArray, outcomes);
        QFETCH(QString, outcome);
        QFETCH(QString, doctor);
        N81Form f(n81Reference(staff, outcomes));
        QVERIFY(FormsBackend::loaded(f.page));
        QCOMPARE(f.page->state(), FormPage::State::Loaded);
        QCOMPARE(f.page->scaffold()->barTitle()->text(), QStringLiteral("Ν81"));
        // The date comes from the fixture's fixed clock, so the test gives the same result on any
        // day.
        QCOMPARE(f.page->dateController()->text(), FormsBackend::kNow.date().toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(f.page->outcomeController()->text(), outcome);
        QCOMPARE(f.page->performingController()->text(), doctor);
        // One expected name serves both fields: the performing and the assigned doctor get the
        // same preset.
        QCOMPARE(f.page->assignedController()->text(), doctor);
        // What depends on a patient starts empty, so no insurer or price is there before one is
        // chosen.
        QVERIFY(f.page->patientPicker()->codeController()->text().isEmpty());
        QVERIFY(f.page->insuranceController()->text().isEmpty());
        QVERIFY(f.page->priceController()->text().isEmpty());
    }

    // One patient chosen after the act: one insurance lookup, then the price.
    void lookup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("act");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        // The insurer is the name shown in the field; insuranceCode is its position as text, the
        // form in which the price query sends it.
        QTest::addColumn<QString>("insurer");
        QTest::addColumn<QString>("insuranceCode");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("snack");
        const QString lp = QStringLiteral("Οσφυονωτιαία παρακέντηση");
        const QString ecg = QStringLiteral("Ηλεκτροκαρδιογράφημα");
        QTest::newRow("3 is the fourth insurer") << "NPS-2" << lp << 200 << QByteArray("3") << "NN Hellas" << "3" << "135.50" << "";
        // Position 0 is a real insurer, not a missing one, and the white space around it is
        // dropped. LP01 with 0 costs 85.00.
        QTest::newRow("0 with spaces") << "NPS-4" << lp << 200 << QByteArray(" 0\n") << "ΕΟΠΥΥ" << "0" << "85.00" << "";
        // ECG04 has no price for insurer 1, so the fixture answers 404. The insurer stays, the
        // price is empty and no message is shown.
        QTest::newRow("a price 404 gives nothing") << "NPS-2" << ecg << 200 << QByteArray("1") << "Interamerican" << "1" << "" << "";
        QTest::newRow("a code with a slash") << "ΝΠΣ/7" << ecg << 200 << QByteArray("3") << "NN Hellas" << "3" << "30.00" << "";
        // A patient without a known insurer is an ordinary answer: the fields stay empty and
        // nothing is said. The next four rows, with bodies that name no insurer, end the same way.
        QTest::newRow("404") << "NPS-2" << lp << 404 << QByteArray() << "" << "" << "" << "";
        QTest::newRow("blank 200") << "NPS-2" << lp << 200 << QByteArray("  \n") << "" << "" << "" << "";
        QTest::newRow("not a number") << "NPS-2" << lp << 200 << QByteArray("x") << "" << "" << "" << "";
        // The list has five insurers, so the valid positions run from 0 to 4.
        QTest::newRow("past the list") << "NPS-2" << lp << 200 << QByteArray("99") << "" << "" << "" << "";
        // Parses as a number, so the lower bound needs a check of its own.
        QTest::newRow("negative") << "NPS-2" << lp << 200 << QByteArray("-1") << "" << "" << "" << "";
        // From here on the request itself failed, and the user is told why in a snack.
        QTest::newRow("400") << "NPS-2" << lp << 400 << QByteArray("bad") << "" << "" << ""
                             << "Λανθασμένο αίτημα για το ΑΜΚΑ/NPS.";
        QTest::newRow("412") << "NPS-2" << lp << 412 << QByteArray() << "" << "" << ""
                             << "Υπάρχει νέα έκδοση της εφαρμογής. Απαιτείται αναβάθμιση.";
        // A reply came: the server failed, it is not a connection problem.
        QTest::newRow("500") << "NPS-2" << lp << 500 << QByteArray() << "" << "" << "" << OVError::kServerFailureText;
    }

    void lookup()
    {
        QFETCH(QString, code);
        QFETCH(QString, act);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, insurer);
        QFETCH(QString, insuranceCode);
        QFETCH(QString, price);
        QFETCH(QString, snack);
        N81Form f;
        QVERIFY(FormsBackend::loaded(f.page));
        // Starts from a good answer and replaces only the status, so a failing row can carry a
        // body too.
        FixtureServer::Reply reply = N81Form::position(answer);
        reply.status = status;
        f.answerInsurance(code, reply);
        // The act is picked first, so the insurer's arrival has to start the price lookup.
        QVERIFY(f.chooseAct(act));
        QVERIFY(f.settle());
        // Without an insurer nothing is priced yet.
        QCOMPARE(f.b.requestsTo("/screen/n81/price").size(), size_t(0));
        QVERIFY(f.page->priceController()->text().isEmpty());
        QVERIFY(f.chooseCode(code));
        // Where no insurer is expected this passes at once, before any reply. That is why the same
        // comparison comes again after settle(), when a wrong late value would show.
        QTRY_COMPARE(f.page->insuranceController()->text(), insurer);
        QVERIFY(f.settle());
        QCOMPARE(f.page->insuranceController()->text(), insurer);
        QCOMPARE(f.page->insuranceCode(), insuranceCode);
        QCOMPARE(f.page->priceController()->text(), price);
        // Choosing the code fills in the patient's name whatever the insurer lookup answers.
        QCOMPARE(f.page->patientPicker()->nameController()->text().isEmpty(), false);
        // One choice, one lookup: filling the name from the code must not set off a second one.
        QCOMPARE(f.b.requestsTo(n81InsurancePath(code)).size(), size_t(1));
        // An insurer found is priced exactly once, by its position; with none found, no price
        // request goes out at all.
        QCOMPARE(f.pricedInsurers(), insuranceCode.isEmpty() ? QStringList() : QStringList{insuranceCode});
        QCOMPARE(f.b.snackText(), snack);
        QVERIFY2(!latinOnly(f.b.snackText()), qPrintable(f.b.snackText()));
    }

    // Patient A's insurer found, then patient B's lookup finds none: nothing
    // of A stays, and nothing is priced with A's insurer.
    void neverStale_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("404") << 404 << QByteArray();
        QTest::newRow("400") << 400 << QByteArray();
        QTest::newRow("x") << 200 << QByteArray("x");
        QTest::newRow("99") << 200 << QByteArray("99");
        QTest::newRow("blank") << 200 << QByteArray("");
        // Status 0 is only a mark for the test to cut the connection; it is never sent.
        QTest::newRow("dropped") << 0 << QByteArray();
    }

    void neverStale()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        N81Form f;
        QVERIFY(FormsBackend::loaded(f.page));
        // Patient A is insured at position 1, Interamerican, and LP01 costs 120.00 there.
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("1"));
        FixtureServer::Reply b = N81Form::position(answer);
        b.status = status == 0 ? 200 : status;
        // The server closes the connection without a reply, so the page gets a network error and
        // no HTTP status.
        b.drop = status == 0;
        f.answerInsurance(QStringLiteral("NPS-4"), b);
        QVERIFY(f.chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
        // Waits for A's whole chain, so that there is an insurer and a price that could be left
        // behind.
        QTRY_COMPARE(f.page->priceController()->text(), QStringLiteral("120.00"));
        QCOMPARE(f.page->insuranceController()->text(), QStringLiteral("Interamerican"));
        // Taken before B is chosen; the count must be the same at the end, which proves that A's
        // insurer was not priced again for B.
        const size_t pricedForA = f.b.requestsTo("/screen/n81/price").size();
        QVERIFY(f.chooseCode(QStringLiteral("NPS-4")));
        // Qt sends a GET once more when its connection drops unanswered.
        QTRY_VERIFY(!f.b.requestsTo(n81InsurancePath(QStringLiteral("NPS-4"))).empty());
        QVERIFY(f.settle());
        // The choice of patient stands although the lookup failed; only what the lookup should
        // have filled is empty.
        QCOMPARE(f.page->patientPicker()->nameController()->text(), QStringLiteral("Νίκος Παππάς"));
        QCOMPARE(f.page->insuranceController()->text(), QString());
        // The code is checked apart from the visible name: an old code behind an empty field would
        // still price the next act for the wrong insurer.
        QCOMPARE(f.page->insuranceCode(), QString());
        QCOMPARE(f.page->priceController()->text(), QString());
        QCOMPARE(f.b.requestsTo("/screen/n81/price").size(), pricedForA);
        // The required check now asks for the insurer.
        QVERIFY(!f.page->insuranceSelect()->validate());
    }

    // A's reply arriving after B's is ignored, for the insurer and the price.
    void onlyTheLatestReplyApplies()
    {
        N81Form f;
        // Set once the form is open, which works because the price handler reads it on each
        // request.
        f.slowAction = QStringLiteral("ECG04");
        QVERIFY(FormsBackend::loaded(f.page));
        // A's answer takes 600 ms and B's comes at once, so the replies arrive in the opposite
        // order to the requests.
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("0", 600));
        f.answerInsurance(QStringLiteral("NPS-4"), N81Form::position("3"));
        QVERIFY(f.chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-4")));
        QTRY_COMPARE(f.page->priceController()->text(), QStringLiteral("135.50"));
        // B's price is already shown; this waits for A's late answer as well, so the checks below
        // would see it overwrite the fields.
        QVERIFY(f.settle());
        // A's request really went out, so its reply was ignored and not merely never asked for.
        QCOMPARE(f.b.requestsTo(n81InsurancePath(QStringLiteral("NPS-2"))).size(), size_t(1));
        QCOMPARE(f.page->insuranceController()->text(), QStringLiteral("NN Hellas"));
        QCOMPARE(f.page->insuranceCode(), QStringLiteral("3"));
        QCOMPARE(f.pricedInsurers(), QStringList{QStringLiteral("3")});
        // The slow price of the first act loses to the second act's.
        f.page->actionController()->setText(QStringLiteral("ECG04"));
        // Set straight after the slow act. ECG04 would bring 30.00 after half a second, LP01
        // brings 135.50 at once, and the late 30.00 must not replace it.
        f.page->actionController()->setText(QStringLiteral("LP01"));
        QVERIFY(f.settle());
        // One price from the patient's choice and one for each of the two acts: both changes were
        // asked for, and only the later answer was used.
        QCOMPARE(f.b.requestsTo("/screen/n81/price").size(), size_t(3));
        QCOMPARE(f.page->priceController()->text(), QStringLiteral("135.50"));
    }

    // A save waits for the lookups that fill what it sends: the act just
    // picked is sent with its own price, and the insurer picked by hand,
    // with the price of that insurer, whatever a lookup answers later.
    void saveSendsSettledLookups_data()
    {
        // The step says what changes before the save. The expected prices follow from the table:
        // ECG04 with insurer 3 is 30.00, LP01 with insurer 1 is 120.00, and LP01 with Generali,
        // position 4, has no entry, so that price is sent empty.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("insurer");
        // Another act picked, saved while its price is being asked.
        QTest::newRow("save during the new act's price") << "act" << "ECG04" << "30.00" << "NN Hellas";
        // An insurer picked by hand is the one priced and billed.
        QTest::newRow("insurer picked by hand") << "pick" << "LP01" << "120.00" << "Interamerican";
        // Picked before the patient's insurer lookup answered: the pick stays.
        QTest::newRow("insurer picked during the lookup") << "pick early" << "LP01" << "" << "Generali";
    }
    void saveSendsSettledLookups()
    {
        QFETCH(QString, step);
        QFETCH(QString, act);
        QFETCH(QString, price);
        QFETCH(QString, insurer);
        N81SavingForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        // Only the early pick needs a slow lookup, to leave time to pick an insurer before the
        // answer.
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("3", step == u"pick early" ? 600 : 0));
        QVERIFY(f.chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
        if (step == u"pick early") {
            QVERIFY(tapDropdownItem(f.page->insuranceSelect()->dropdown(), insurer));
            // The patient's lookup answers after the pick, and leaves it.
            QVERIFY(f.settle());
            // Shows that the lookup was sent and answered, so the pick survived a real reply that
            // said position 3.
            QCOMPARE(f.b.requestsTo(n81InsurancePath(QStringLiteral("NPS-2"))).size(), size_t(1));
            QCOMPARE(f.page->insuranceController()->text(), insurer);
            // The position goes with the picked name; the 3 from the lookup has not slipped in
            // behind it.
            QCOMPARE(f.page->insuranceCode(), QStringLiteral("4"));
        } else {
            // Waits for the first price, so the old 135.50 is in the field when the step changes
            // something. A save that did not wait would send it.
            QTRY_COMPARE(f.page->priceController()->text(), QStringLiteral("135.50"));
            if (step == u"act")
                QVERIFY(f.chooseAct(QStringLiteral("Ηλεκτροκαρδιογράφημα")));
            else
                QVERIFY(tapDropdownItem(f.page->insuranceSelect()->dropdown(), insurer));
        }
        f.page->commentsController()->setText(QStringLiteral("Χωρίς επιπλοκές"));
        // Pressed right after the change, with no wait for the new price: the waiting is the
        // page's work.
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(f.page));
        // Any lookup still running gets its chance to cause a second save before the requests are
        // counted.
        QVERIFY(f.settle());
        const auto sent = f.b.requestsTo("/screen/n81/update");
        QCOMPARE(sent.size(), size_t(1));
        const Json body = Json::parse(sent[0].body.toStdString());
        QCOMPARE(QString::fromStdString(body["medProcedure"].get<std::string>()), act);
        QCOMPARE(QString::fromStdString(body["procedurePrice"].get<std::string>()), price);
        QCOMPARE(QString::fromStdString(body["insurance"].get<std::string>()), insurer);
    }

    // Two acts saved one after the other in one form, each pressed while its
    // patient's insurer and its price are still asked: each save waits for
    // both, and is not refused for the insurer a lookup is about to fill.
    void eachSaveWaitsForTheLookupsOfItsFields()
    {
        N81SavingForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        // The insurer is still unknown when Save is pressed, so a required check made too early
        // would refuse the form.
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("3", 200));
        // The second round uses the same form after a successful save has emptied it. It waits 200
        // ms for the insurer and then 500 ms more for the price of ECG04.
        for (const QString &act : {QStringLiteral("Οσφυονωτιαία παρακέντηση"), QStringLiteral("Ηλεκτροκαρδιογράφημα")}) {
            QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
            QVERIFY(f.chooseAct(act));
            f.page->commentsController()->setText(QStringLiteral("Χωρίς επιπλοκές"));
            QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
            // Waits for the whole save, its lookups included, so the next round does not fill
            // fields that are about to be cleared.
            QVERIFY(FormsBackend::idle(f.page));
            QVERIFY(f.settle());
        }
        const auto sent = f.b.requestsTo("/screen/n81/update");
        QCOMPARE(sent.size(), size_t(2));
        // Pairs of act and price in the order of saving. The first price must not turn up again in
        // the second body.
        const QStringList expected[] = {{"LP01", "135.50"}, {"ECG04", "30.00"}};
        for (size_t i = 0; i < sent.size(); ++i) {
            const Json body = Json::parse(sent[i].body.toStdString());
            QCOMPARE(QString::fromStdString(body["medProcedure"].get<std::string>()), expected[i][0]);
            QCOMPARE(QString::fromStdString(body["procedurePrice"].get<std::string>()), expected[i][1]);
            QCOMPARE(QString::fromStdString(body["insurance"].get<std::string>()), QStringLiteral("NN Hellas"));
        }
    }

    // Saved while the new act's price is asked, then left: the save that
    // waited for the lookup goes with its page, and nothing is sent.
    void leftWhileTheSaveWaitsSendsNothing()
    {
        N81SavingForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("3"));
        QVERIFY(f.chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
        QTRY_COMPARE(f.page->priceController()->text(), QStringLiteral("135.50"));
        // Starts the slow price lookup; the save pressed next has to wait for it.
        QVERIFY(f.chooseAct(QStringLiteral("Ηλεκτροκαρδιογράφημα")));
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // The form is already busy while it only waits, before anything is sent.
        QVERIFY(f.page->isBusy());
        // Takes the page away with its save pending. From here on only the backend is read, as
        // f.page may be gone.
        f.b.win.nav->replaceAll(new QWidget);
        // Past the slow price's answer.
        QTest::qWait(900);
        QVERIFY(!f.b.requestsTo("/screen/n81/price").empty());
        QCOMPARE(f.b.requestsTo("/screen/n81/update").size(), size_t(0));
        // Not even a token was asked for: the save ended before it reached the sign-in.
        QCOMPARE(f.auth.tokenRequests, 0);
    }

    // A name fills the code only when it names one patient; a shared name
    // asks for the code and looks nothing up.
    void nameChoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("one patient") << "Δημήτρης Καραγιάννης" << "NPS-2";
        // Two codes carry this name, NPS-1 and NPS-3, so the code is left empty for the user to
        // choose.
        QTest::newRow("shared name") << "Άννα Ιωάννου" << "";
    }

    void nameChoice()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        N81Form f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("0"));
        QVERIFY(tapDropdownItem(f.page->patientPicker()->nameSelect()->dropdown(), name));
        QVERIFY(f.settle());
        QCOMPARE(f.page->patientPicker()->codeController()->text(), code);
        // Counts the lookups of all codes, so one sent for NPS-1 or NPS-3 would be noticed
        // although no reply is set for them.
        size_t lookups = 0;
        for (const auto &r : f.b.server.requests())
            lookups += r.path.startsWith("/screen/n81/insurance/") ? 1 : 0;
        QCOMPARE(lookups, size_t(code.isEmpty() ? 0 : 1));
        QCOMPARE(f.page->insuranceController()->text(), code.isEmpty() ? QString() : QStringLiteral("ΕΟΠΥΥ"));
    }

    // The whole body in its order, with the token and the user in the address;
    // a success brings the presets back and forgets the insurer.
    void submission()
    {
        // The address has Greek letters, a plus and an at sign. A bare plus in a query is often
        // read as a space, so it has to arrive as %2B.
        N81Form f(n81Reference(), QStringLiteral("γ.παπα+δ@orvanta.test"));
        // Set up by hand because N81SavingForm has no way to pass an address on to its base.
        ScriptedAuth auth;
        auth.token = QStringLiteral("tok-81");
        AuthService::setInstance(&auth);
        QVERIFY(FormsBackend::loaded(f.page));
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("3"));
        f.b.server.on("PUT", "/screen/n81/update", FixtureServer::Reply::json("{}"));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
        QVERIFY(f.chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        QTRY_COMPARE(f.page->priceController()->text(), QStringLiteral("135.50"));
        // These replace the presets, so the body shows what is in the fields and the later checks
        // can tell that the presets came back. The assigned doctor keeps its preset on purpose.
        f.page->dateController()->setText(QStringLiteral("03/03/2026"));
        f.page->performingController()->setText(QStringLiteral("mnikolaou"));
        f.page->outcomeController()->setText(QStringLiteral("2"));
        f.page->commentsController()->setText(QStringLiteral("Χωρίς επιπλοκές"));
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(f.page));
        // auth is local to this test, so AuthService is released as soon as the save is done. The
        // second press below is refused before it sends anything.
        AuthService::setInstance(nullptr);
        const auto sent = f.b.requestsTo("/screen/n81/update");
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].method, QByteArray("PUT"));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-81"));
        // Compared in its encoded form, as decoding would hide a plus sent bare.
        QCOMPARE(sent[0].query, "currentUser=" + QUrl::toPercentEncoding(QStringLiteral("γ.παπα+δ@orvanta.test")));
        const Json expected = {{"npsCode", "NPS-2"},
                               {"patientName", "Δημήτρης Καραγιάννης"},
                               {"enteredBy", "γ.παπα+δ@orvanta.test"},
                               {"medProcedure", "LP01"},
                               {"procedurePrice", "135.50"},
                               {"executionDate", "03/03/2026"},
                               {"performingDoctor", "mnikolaou"},
                               {"assignedDoctor", "gpapadopoulos"},
                               {"medOutcome", "2"},
                               {"insurance", "NN Hellas"},
                               {"comments", "Χωρίς επιπλοκές"}};
        // Compared as text, so an extra, missing or misnamed field fails, and so does a price sent
        // as a number. The insurer goes by name here, not by position.
        QCOMPARE(sent[0].body, QByteArray::fromStdString(expected.dump()));
        QCOMPARE(f.b.snackText(), QStringLiteral("Αποθηκεύτηκε"));
        // The presets are back, everything else is empty.
        QCOMPARE(f.page->dateController()->text(), QStringLiteral("05/03/2026"));
        QCOMPARE(f.page->outcomeController()->text(), QStringLiteral("1"));
        QCOMPARE(f.page->performingController()->text(), QStringLiteral("gpapadopoulos"));
        QCOMPARE(f.page->assignedController()->text(), QStringLiteral("gpapadopoulos"));
        // Controllers without a preset; each has to be empty again.
        for (TextController *c : {f.page->patientPicker()->codeController(), f.page->patientPicker()->nameController(),
                                  f.page->actionController(), f.page->priceController(), f.page->insuranceController(),
                                  f.page->commentsController()})
            QCOMPARE(c->text(), QString());
        // The position behind the insurer field must go as well, or the next act would be priced
        // for the last patient's insurer.
        QCOMPARE(f.page->insuranceCode(), QString());
        // A press on the emptied form marks what it needs, as any save does.
        f.b.clearSnack();
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(f.page));
        // Still the one request from before: the empty form sent nothing.
        QCOMPARE(f.b.requestsTo("/screen/n81/update").size(), size_t(1));
        // The snack was cleared before the press, so this shows that missing fields are marked in
        // place, without a message at the foot.
        QCOMPARE(f.b.snackText(), QString());
        QCOMPARE(f.page->actionSelect()->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        QCOMPARE(f.page->insuranceSelect()->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        // The next act is priced only once a new insurer is found.
        QVERIFY(f.chooseAct(QStringLiteral("Ηλεκτροκαρδιογράφημα")));
        // Gives a wrongly sent price request time to arrive before the count is compared.
        QVERIFY(f.settle());
        QCOMPARE(f.page->priceController()->text(), QString());
        QCOMPARE(f.pricedInsurers(), QStringList{QStringLiteral("3")});
    }

    void refusal_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type"); // the reply's Content-Type
        QTest::addColumn<QString>("dialog");
        // The dialog reads as this prefix, the status, " / ", a text and a closing bracket, for
        // example "...[400 / message]".
        const QString prefix = QStringLiteral("Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [");
        const QByteArray json = "application/json";
        const QByteArray html = "text/html";
        // The known code gets its own sentence, with no prefix or status. The next row has the
        // same code inside an envelope, so both shapes must be recognised.
        QTest::newRow("duplicate") << 400 << QByteArray(R"({"error":{"errorMessage":"-260002"}})") << json << N81::kDuplicate;
        QTest::newRow("duplicate in an envelope") << 400 << FormsBackend::errorEnvelope("-260002") << json << N81::kDuplicate;
        const QByteArray other = FormsBackend::errorEnvelope("-1001");
        // A code with no sentence of its own is shown as the whole body that came, not just the
        // number.
        QTest::newRow("another code") << 400 << other << json << prefix + "400 / " + QString::fromUtf8(other) + "]";
        // The backend's own message is shown whatever its framework labels it.
        const QString message = QStringLiteral("Η πράξη δεν αντιστοιχεί σε ενεργή νοσηλεία του ασθενούς.");
        QTest::newRow("a message labelled as a page") << 400 << message.toUtf8() << QByteArray("text/html; charset=UTF-8")
                                                      << prefix + "400 / " + message + "]";
        QTest::newRow("a message labelled as text") << 400 << message.toUtf8() << QByteArray("text/plain; charset=UTF-8")
                                                    << prefix + "400 / " + message + "]";
        // A page's markup is never the message, whatever it is labelled: what
        // failed is said in Greek.
        QTest::newRow("500 not JSON") << 500 << QByteArray("<html>down</html>") << json
                                      << prefix + "500 / " + OVError::kServerFailureText + "]";
        // The markup starts after a line end and is labelled as plain text, so neither the first
        // character nor the Content-Type is enough to recognise a page.
        QTest::newRow("400 page labelled as text") << 400 << QByteArray("\r\n<!DOCTYPE html><html><body>Bad Request</body></html>")
                                                   << QByteArray("text/plain") << prefix + "400 / " + OVError::kServerFailureText + "]";
        QTest::newRow("503 gateway page") << 503 << gatewayPage(503, "503 Service Temporarily Unavailable").body << html
                                          << prefix + "503 / " + OVError::kServerFailureText + "]";
        // With no body there is nothing after the slash, and the text stays empty.
        QTest::newRow("412") << 412 << QByteArray() << json << prefix + "412 / ]";
    }

    void refusal()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, dialog);
        N81Form f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("PUT", "/screen/n81/update", FixtureServer::Reply::text(body, type, status));
        // Everything the form needs is filled in, so the reply to the PUT is the only reason for
        // the refusal.
        QVERIFY(f.choosePricedAct());
        f.page->commentsController()->setText(QStringLiteral("Σημείωση"));
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(f.page));
        // Retried, since the dialog may open a little after the form stops being busy. No dialog
        // counts as an empty text, which then shows up in the failure message.
        QTRY_COMPARE(f.b.dialogText().value_or(QString()), dialog);
        QCOMPARE(f.b.snackText(), QString());
        // A refused save leaves each of these fields as it was, so the user can correct one thing
        // and press Save again. This is the opposite of submission(), where success empties them.
        QCOMPARE(f.page->patientPicker()->codeController()->text(), QStringLiteral("NPS-2"));
        QCOMPARE(f.page->patientPicker()->nameController()->text(), QStringLiteral("Δημήτρης Καραγιάννης"));
        QCOMPARE(f.page->actionController()->text(), QStringLiteral("LP01"));
        QCOMPARE(f.page->priceController()->text(), QStringLiteral("135.50"));
        QCOMPARE(f.page->insuranceController()->text(), QStringLiteral("NN Hellas"));
        // The position is kept too, so an act picked after the refusal can still be priced.
        QCOMPARE(f.page->insuranceCode(), QStringLiteral("3"));
        QCOMPARE(f.page->commentsController()->text(), QStringLiteral("Σημείωση"));
    }

    // Fields that name no patient of the list send nothing; an empty required
    // field sends nothing either.
    void nothingSent_data()
    {
        QTest::addColumn<bool>("unmatched");
        QTest::newRow("a code outside the list") << true;
        QTest::newRow("no insurer") << false;
    }

    void nothingSent()
    {
        QFETCH(bool, unmatched);
        N81Form f;
        QVERIFY(FormsBackend::loaded(f.page));
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("3"));
        f.b.server.on("PUT", "/screen/n81/update", FixtureServer::Reply::json("{}"));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
        QVERIFY(f.chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        QTRY_COMPARE(f.page->insuranceController()->text(), QStringLiteral("NN Hellas"));
        if (unmatched) {
            // Written straight into the controller, as the list offers no such code to tap.
            f.page->patientPicker()->codeController()->setText(QStringLiteral("NPS-99"));
            QVERIFY(f.settle());
            // An insurer is put in by hand so that the required check on it cannot be what stops
            // the save; only the unknown patient is left.
            f.page->insuranceController()->setText(QStringLiteral("Generali"));
        } else {
            // The patient and the act stay valid, so the empty insurer is the only reason left.
            f.page->insuranceSelect()->clear();
        }
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // Gives a request sent by mistake time to reach the server before the count.
        QVERIFY(f.settle());
        QCOMPARE(f.b.requestsTo("/screen/n81/update").size(), size_t(0));
        QVERIFY(!f.page->isBusy());
        if (unmatched) {
            // The limit of 3000 ms below lies between the one-second bar and the usual four
            // seconds, so a bar of the usual length would fail.
            QCOMPARE(f.b.snackText(), PatientPicker::kNoMatchedPatient);
            // A one-second bar, not the usual four.
            QTRY_VERIFY_WITH_TIMEOUT(f.b.snackText().isEmpty(), 3000);
        } else {
            QCOMPARE(f.page->insuranceSelect()->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
            QCOMPARE(f.b.snackText(), QString());
        }
    }

    // A price typed over the looked-up one is read as the clinic types a
    // number: sent without thousands dots, or refused under the field.
    void typedPrice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error"); // under the field; "" when sent
        QTest::addColumn<QString>("sent");
        QTest::newRow("dot decimal") << "140.00" << "" << "140.00";
        // The comma is accepted and sent as typed; it is not turned into a dot.
        QTest::newRow("comma decimal") << "140,50" << "" << "140,50";
        // The price is optional: an emptied field is sent as an empty text.
        QTest::newRow("emptied") << "" << "" << "";
        // The dot groups thousands and is dropped, the comma marks the decimals and stays:
        // "1.500,00" is sent as "1500,00".
        QTest::newRow("Greek thousands and decimals") << "1.500,00" << "" << "1500,00";
        // A single dot before three digits can mean 1500 or 1.5, so the form asks. "140.00" is
        // clear, as two digits cannot be a thousands group.
        QTest::newRow("one thousands dot") << "1.500" << "Ασαφής αριθμός· γράψτε 1500 ή 1,5" << "";
        QTest::newRow("in words") << "εκατό" << "Μη έγκυρος αριθμός" << "";
    }

    void typedPrice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, sent);
        N81SavingForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        QVERIFY(f.choosePricedAct());
        widgets::OVText *price = nullptr;
        for (auto *t : f.page->findChildren<widgets::OVText *>())
            if (t->caption() == QStringLiteral("Τιμή Πράξης"))
                price = t;
        QVERIFY(price && price->lineEdit());
        // The field is emptied and filled with key events, as a user would do it. QLineEdit
        // reports setText() differently from typing, and here the difference between filled in and
        // typed counts.
        price->lineEdit()->setFocus();
        price->lineEdit()->selectAll();
        QTest::keyClick(price->lineEdit(), Qt::Key_Backspace);
        typeText(price->lineEdit(), typed);
        QCOMPARE(f.page->priceController()->text(), typed);
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(f.page));
        const auto puts = f.b.requestsTo("/screen/n81/update");
        QCOMPARE(price->errorText(), error);
        // A price in error keeps the whole form from being sent.
        QCOMPARE(puts.size(), size_t(error.isEmpty() ? 1 : 0));
        if (error.isEmpty())
            QCOMPARE(QString::fromStdString(bodyJson(puts[0])["procedurePrice"].get<std::string>()), sent);
        else
            QCOMPARE(price->lineEdit()->text(), typed);
    }

    // A price the lookup filled in is the backend's text, not the user's
    // typing: it goes as the backend wrote it, however it groups or marks
    // it, and Save is not refused for it. Once the user edits the field, what
    // it holds is read as typed, even the same text.
    void lookedUpPrice_data()
    {
        QTest::addColumn<N81LookedUpPrice>("price");
        // The same words as in typedPrice_data(): retyping a looked-up "1.500" must give the error
        // that typing it fresh gives.
        const QString ambiguous = QStringLiteral("Ασαφής αριθμός· γράψτε 1500 ή 1,5");
        QTest::newRow("a dot before the decimals") << N81LookedUpPrice{"135.50", {}, "135.50", ""};
        // Typed by a user this would be doubtful, with three digits after one dot; as the
        // backend's text it goes unchanged.
        QTest::newRow("three decimals") << N81LookedUpPrice{"140.000", {}, "140.000", ""};
        // A currency sign would not pass as a typed number, but the check does not apply to text
        // that the lookup filled in.
        QTest::newRow("comma decimals and the euro") << N81LookedUpPrice{"140,00 €", {}, "140,00 €", ""};
        QTest::newRow("one thousands dot") << N81LookedUpPrice{"1.500", {}, "1.500", ""};
        QTest::newRow("thousands dot and decimals") << N81LookedUpPrice{"1.500,00", {}, "1.500,00", ""};
        // The line end is no part of the price: it is trimmed when the field is filled, so it is
        // not sent either.
        QTest::newRow("a line end after it") << N81LookedUpPrice{"1.500\r\n", {}, "1.500", ""};
        // The field holds the very text that was sent in the row without typing, so comparing
        // texts cannot settle it; the edit itself has to be remembered.
        QTest::newRow("one thousands dot, typed again by the user") << N81LookedUpPrice{"1.500", QStringLiteral("1.500"), "", ambiguous};
        QTest::newRow("the euro, typed over") << N81LookedUpPrice{"140,00 €", QStringLiteral("140,00"), "140,00", ""};
        // Once edited, the rules for typed numbers apply in full, so the thousands dot is dropped.
        QTest::newRow("thousands dot, typed over with decimals") << N81LookedUpPrice{"1.500", QStringLiteral("1.500,00"), "1500,00", ""};
    }
    void lookedUpPrice()
    {
        QFETCH(N81LookedUpPrice, price);
        N81SavingForm f;
        QVERIFY(FormsBackend::loaded(f.page));
        // Takes the place of the handler set by N81Form, so the price no longer depends on the act
        // and the insurer.
        f.b.server.on("GET", "/screen/n81/price", FixtureServer::Reply::text(price.answered, "text/plain; charset=UTF-8"));
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("3"));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
        QVERIFY(f.chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        // Read as UTF-8 because of the euro sign, and trimmed as the page does it.
        QTRY_COMPARE(f.page->priceController()->text(), QString::fromUtf8(price.answered).trimmed());
        widgets::OVText *field = n81PriceField(f.page);
        QVERIFY(field && field->lineEdit());
        if (price.typed) {
            field->lineEdit()->setFocus();
            field->lineEdit()->selectAll();
            // Clearing the field is already an edit, so the typed text counts as the user's even
            // when it ends up the same as the answer.
            QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
            typeText(field->lineEdit(), *price.typed);
            QCOMPARE(f.page->priceController()->text(), *price.typed);
        }
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(f.page));
        const auto puts = f.b.requestsTo("/screen/n81/update");
        QCOMPARE(field->errorText(), price.error);
        // One request when the price is accepted, none when it is refused under the field.
        QCOMPARE(puts.size(), size_t(price.error.isEmpty() ? 1 : 0));
        if (price.error.isEmpty())
            QCOMPARE(QString::fromStdString(bodyJson(puts[0])["procedurePrice"].get<std::string>()), price.sent);
    }

    // Closed while the act is sent, or while a lookup runs: nothing shows.
    void closedWhileWaiting_data()
    {
        QTest::addColumn<bool>("duringSave");
        QTest::newRow("save") << true;
        QTest::newRow("lookup") << false;
    }

    void closedWhileWaiting()
    {
        QFETCH(bool, duringSave);
        N81Form f;
        QVERIFY(FormsBackend::loaded(f.page));
        // The duplicate refusal would open a dialog on a live page, so a page that still reacted
        // after closing would be noticed.
        FixtureServer::Reply put = FixtureServer::Reply::json(R"({"error":{"errorMessage":"-260002"}})", 400);
        put.delayMs = 300;
        f.b.server.on("PUT", "/screen/n81/update", put);
        // For the lookup case the insurer is still on its way when the page closes; for the save
        // case it comes at once, so the save itself is what runs.
        f.answerInsurance(QStringLiteral("NPS-2"), N81Form::position("3", duringSave ? 0 : 300));
        QVERIFY(f.chooseAct(QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        QVERIFY(f.chooseCode(QStringLiteral("NPS-2")));
        if (duringSave) {
            QTRY_COMPARE(f.page->priceController()->text(), QStringLiteral("135.50"));
            QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
            // Makes sure the page is closed in the middle of the save and not after it.
            QVERIFY(f.page->isBusy());
        }
        // Turns null when the page is deleted, so the test can ask whether it is gone without
        // touching freed memory.
        QPointer<N81> page(f.page);
        f.b.win.nav->close(f.page);
        // The delayed reply has been handled by now, so anything it could still show would be
        // there for the checks below.
        QVERIFY(networkSettled());
        // Waited for, since the page may be deleted only on a later turn of the event loop.
        QTRY_VERIFY(!page);
        QCOMPARE(f.b.snackText(), QString());
        QVERIFY(!f.b.dialogText());
    }
};

// The test classes of the two forms each have a main() of their own, so they are built as separate
// programs.
QTEST_MAIN(TestN81)
#include "tst_n81.moc"

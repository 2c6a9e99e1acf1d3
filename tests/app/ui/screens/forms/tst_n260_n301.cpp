// The referral (Ν260) and room-assignment (Ν301) forms on the loopback
// fixture: presets, bodies in their order, the access token, the duplicate
// code, and what a success or a refusal leaves in the form.

#include "forms_fixture.h"

#include "support/spoiled_reply.h"
#include "support/user_input.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/core/widgets/ov_switch.h"
#include "ui/screens/n260/n260.h"
#include "ui/screens/n301/n301.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Checks the two forms against a fixture server whose replies each test scripts, comparing the
// recorded requests byte for byte and then the state of the form. TokenForm registers the
// reference data and opens the page; the test waits for the load, scripts the answer to the
// submission, fills the fields and calls save. The outcome is read from the snack, the dialog and
// the field marks. The clock override and the AuthService instance are global: the clock has to be
// set before the page opens, and the scripted sign-in is taken off again after the save.
const QByteArray kFormsPatients = R"({"NPS-1": "Άννα Ιωάννου", "NPS-2": "Δημήτρης Καραγιάννης", "NPS-3": "Άννα Ιωάννου"})";
// Built from kFormsPatients, so it has to stay below it: constants in one file are initialised in
// the order they are written.
const QByteArray kN260Reference = FormsBackend::envelope(
    "{\"staff\": [\"Δρ. Λαμπρόπουλος\", \"Δρ. Σωτηρίου\"], \"patients\": " + kFormsPatients + "}");

// The list holds eight names, and the seventh, at index 6, is the one expected as the preset
// clinic. kSixClinics ends just before it, so nothing can be preset there.
const QByteArray kSevenClinics = R"(["Α", "Β", "Γ", "Δ", "Ε", "ΣΤ", "Παιδοκαρδιολογική", "Η"])";
const QByteArray kSixClinics = R"(["Α", "Β", "Γ", "Δ", "Ε", "ΣΤ"])";
// Building 1 stands second on purpose for these tests: a preset taken by position would give 2, so
// an expected 1 shows that it is found by value.
const QByteArray kBuildings = R"([{"description": "Νέα πτέρυγα", "value": "2"}, {"description": "Κεντρικό", "value": "1"}])";

// The arguments are pasted into the text as they are, so each must be a complete JSON array, such
// as [] for no buildings.
QByteArray n301Reference(const QByteArray &clinics = kSevenClinics, const QByteArray &buildings = kBuildings)
{
    return FormsBackend::envelope(
        "{\"clinics\": " + clinics + ", \"patients\": " + kFormsPatients +
        ", \"enums\": {\"RoomBed\": [{\"description\": \"Κρεβάτι 1\", \"value\": \"1\"}, {\"description\": \"Κρεβάτι 2\", \"value\": \"2\"}],"
        " \"RoomFloor\": [{\"description\": \"Ισόγειο\", \"value\": \"0\"}, {\"description\": \"1ος\", \"value\": \"1\"}],"
        " \"RoomAssigmentType\": [{\"description\": \"Ιδιωτική\", \"value\": \"PRIVATE\"}],"
        " \"RoomBuilding\": " + buildings + "}}");
}

// Ends in an open bracket; the rows add the status, a slash, the text and the closing bracket.
// Status 500 with the body oops gives [500 / oops] at the end.
const QString kFailurePrefix = QStringLiteral("Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [");

// The captions of the page's fields marked "Υποχρεωτικό πεδίο", in order.
QStringList requiredMarks(QWidget *page)
{
    QStringList captions;
    // Searches the whole tree below the page and compares the text exactly, so a field showing
    // another error is not listed.
    for (auto *frame : page->findChildren<OVFieldFrame *>())
        if (frame->errorText() == QStringLiteral("Υποχρεωτικό πεδίο"))
            captions << frame->caption();
    return captions;
}

// One page opened on its own fixture server. The page is still loading when the constructor
// returns, so the tests wait for FormsBackend::loaded before they touch its fields.
template <typename Page>
struct TokenForm {
    FormsBackend b;
    Page *page = nullptr;

    TokenForm(const QByteArray &dataPath, const QByteArray &reference, std::optional<QDateTime> now = std::nullopt)
    {
        // The clock is fixed before the page opens, because the page takes its preset date and
        // time from it. The lambda copies now, since it is called after the constructor has
        // returned.
        if (now)
            Clock::setOverride([now] { return *now; });
        // Registered before the page opens, so that the answer is in place when the page asks for
        // its data.
        b.server.on("GET", dataPath, FixtureServer::Reply::json(reference));
        page = b.open<Page>();
    }
    // False when the entry could not be tapped; callers wrap it in QVERIFY.
    bool choose(widgets::OVSelect *select, const QString &text) { return tapDropdownItem(select->dropdown(), text); }
    // Presses Save and waits for the page to finish, without reporting whether the wait succeeded;
    // a test learns the outcome from the requests, the snack or the dialog.
    void save()
    {
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        FormsBackend::idle(page);
    }
};

} // namespace

class TestN260N301 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void referralBody_data()
    {
        QTest::addColumn<bool>("report");
        // An empty optional stands for a sign-in that has no token to give.
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("switch on, with a token") << true << std::optional<QString>(QStringLiteral("tok-260"));
        QTest::newRow("switch off, without a token") << false << std::optional<QString>();
    }

    // Fills in the whole form, compares the single request it sends, then checks that the success
    // emptied the form and that saving it empty sends nothing more.
    void referralBody()
    {
        QFETCH(bool, report);
        QFETCH(std::optional<QString>, token);
        TokenForm<N260> f("/screen/n260/data", kN260Reference);
        ScriptedAuth auth;
        auth.token = token;
        // The instance points at a local object, so it is reset after the save, before auth goes
        // out of scope.
        AuthService::setInstance(&auth);
        QVERIFY(FormsBackend::loaded(f.page));
        QCOMPARE(f.page->scaffold()->barTitle()->text(), QStringLiteral("Ν260"));
        f.b.server.on("POST", "/screen/n260/create", FixtureServer::Reply::json("{}", 201));
        QVERIFY(f.choose(f.page->findChildren<widgets::OVSelect *>().at(0), QStringLiteral("Δρ. Σωτηρίου")));
        // NPS-3 has the same name as NPS-1, so the code in the body shows which entry was picked
        // where the name could not.
        QVERIFY(f.choose(f.page->patientPicker()->codeSelect(), QStringLiteral("NPS-3")));
        f.page->externalController()->setText(QStringLiteral("Δρ. Πετρίδης"));
        f.page->commentsController()->setText(QStringLiteral("Ιστορικό άσθματος"));
        // The switch is as wide as the form.
        QCOMPARE(f.page->reportSwitch()->width(), f.page->patientPicker()->width());
        // Pressed 20 pixels from the left edge, away from the track at the other end, so the row
        // itself has to react.
        if (report)
            QTest::mouseClick(f.page->reportSwitch(), Qt::LeftButton, {}, QPoint(20, f.page->reportSwitch()->height() / 2));
        QCOMPARE(f.page->reportSwitch()->isChecked(), report);
        f.save();
        AuthService::setInstance(nullptr);
        const auto sent = f.b.requestsTo("/screen/n260/create");
        QCOMPARE(sent.size(), size_t(1));
        // Without a token the header is absent altogether, not sent empty.
        QCOMPARE(sent[0].hasHeader("Authorization"), token.has_value());
        if (token)
            QCOMPARE(sent[0].header("Authorization"), "Bearer " + token->toUtf8());
        QCOMPARE(sent[0].query, QByteArray("currentUser=g.papadopoulos%40orvanta.test"));
        // The report goes as the text true or false in quotes, not as a JSON boolean.
        const Json expected = {{"hosp", "NPS-3"},
                               {"externalDoctor", "Δρ. Πετρίδης"},
                               {"specialDoctor", "Δρ. Σωτηρίου"},
                               {"comments", "Ιστορικό άσθματος"},
                               {"report", report ? "true" : "false"}};
        // The comparison is made on the dumped text, so spacing and the way values are written
        // count as well as the values.
        QCOMPARE(sent[0].body, QByteArray::fromStdString(expected.dump()));
        QCOMPARE(f.b.snackText(), QStringLiteral("Αποθηκεύτηκε"));
        // A success empties the form and turns the switch off.
        QVERIFY(!f.page->reportSwitch()->isChecked());
        for (TextController *c : {f.page->specialistController(), f.page->externalController(), f.page->commentsController(),
                                  f.page->patientPicker()->codeController(), f.page->patientPicker()->nameController()})
            QCOMPARE(c->text(), QString());
        // A press on the emptied form marks what it needs, as any save does.
        f.b.clearSnack();
        f.save();
        // Still one request: the second press was stopped by the required fields.
        QCOMPARE(f.b.requestsTo("/screen/n260/create").size(), size_t(1));
        QCOMPARE(f.b.snackText(), QString());
        QVERIFY(requiredMarks(f.page).contains(QStringLiteral("Ειδικός ιατρός")));
        QVERIFY(requiredMarks(f.page).contains(QStringLiteral("Σχόλια και στοιχεία ιστορικού")));
    }

    void referralRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("dialog");
        // The value -260002 in errorMessage is what selects the duplicate text; the next row has
        // the same status 400 but another code and falls back to the general message with the
        // whole reply in it.
        QTest::newRow("duplicate") << 400 << QByteArray(R"({"error":{"errorMessage":"-260002"}})") << N260::kDuplicate;
        QTest::newRow("another code") << 400 << FormsBackend::errorEnvelope("-1")
                                      << kFailurePrefix + "400 / " + QString::fromUtf8(FormsBackend::errorEnvelope("-1")) + "]";
        // A gateway's page is never the message: what failed is said in Greek.
        QTest::newRow("503 gateway page") << 503 << gatewayPage(503, "503 Service Temporarily Unavailable").body
                                          << kFailurePrefix + "503 / " + OVError::kServerFailureText + "]";
    }

    // After each kind of refusal the dialog names the failure, no success snack appears and the
    // fields keep their values, so the user can save again without retyping.
    void referralRefused()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, dialog);
        TokenForm<N260> f("/screen/n260/data", kN260Reference);
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("POST", "/screen/n260/create", FixtureServer::Reply::json(body, status));
        // Set through the controller and not picked from the list; the value is one of the staff
        // names in the reference data.
        f.page->specialistController()->setText(QStringLiteral("Δρ. Λαμπρόπουλος"));
        QVERIFY(f.choose(f.page->patientPicker()->codeSelect(), QStringLiteral("NPS-2")));
        f.page->commentsController()->setText(QStringLiteral("Ιστορικό"));
        f.page->reportSwitch()->setChecked(true);
        f.save();
        QTRY_COMPARE(f.b.dialogText().value_or(QString()), dialog);
        QVERIFY(f.page->reportSwitch()->isChecked());
        QCOMPARE(f.page->specialistController()->text(), QStringLiteral("Δρ. Λαμπρόπουλος"));
        QCOMPARE(f.page->patientPicker()->nameController()->text(), QStringLiteral("Δημήτρης Καραγιάννης"));
        QCOMPARE(f.page->commentsController()->text(), QStringLiteral("Ιστορικό"));
        QCOMPARE(f.b.snackText(), QString());
    }

    // The backend stores the referral and its reply never comes: the user
    // reads that it may have been stored, what was typed stays, and Save sends
    // nothing more on this page.
    void referralWhoseReplyNeverComes()
    {
        TokenForm<N260> f("/screen/n260/data", kN260Reference);
        QVERIFY(FormsBackend::loaded(f.page));
        FixtureServer::Reply withheld = FixtureServer::Reply::json("{}", 201);
        // The reply is held back for five seconds so that the shortened inactivity timeout below
        // runs out first.
        withheld.delayMs = 5000;
        f.b.server.on("POST", "/screen/n260/create", withheld);
        f.page->specialistController()->setText(QStringLiteral("Δρ. Λαμπρόπουλος"));
        QVERIFY(f.choose(f.page->patientPicker()->codeSelect(), QStringLiteral("NPS-2")));
        f.page->commentsController()->setText(QStringLiteral("Ιστορικό"));
        {
            // The short timeout lasts only for this block; it covers the first save and the wait
            // for its dialog, and is gone before the second save.
            const ShortInactivityTimeout timeout;
            f.save();
            QTRY_COMPARE(f.b.dialogText().value_or(QString()), OVError::kOutcomeUnknownText);
        }
        QCOMPARE(f.page->commentsController()->text(), QStringLiteral("Ιστορικό"));
        QCOMPARE(f.page->patientPicker()->nameController()->text(), QStringLiteral("Δημήτρης Καραγιάννης"));
        f.b.closeDialogs();
        // Refused: nothing went, and the way on is said.
        f.save();
        QTRY_COMPARE(f.b.dialogText().value_or(QString()), FormPage::kSendLockedText);
        // The one request is the first save, which did reach the server although its reply was
        // held back.
        QCOMPARE(f.b.requestsTo("/screen/n260/create").size(), size_t(1));
    }

    // A double-click on Save, the backend answering between the clicks: one
    // referral, and the emptied form is not checked again.
    void referralDoubleClick()
    {
        TokenForm<N260> f("/screen/n260/data", kN260Reference);
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("POST", "/screen/n260/create", FixtureServer::Reply::json("{}", 201));
        f.page->specialistController()->setText(QStringLiteral("Δρ. Λαμπρόπουλος"));
        QVERIFY(f.choose(f.page->patientPicker()->codeSelect(), QStringLiteral("NPS-2")));
        f.page->commentsController()->setText(QStringLiteral("Ιστορικό"));
        // The callback runs between the two clicks and waits until the reply is in and the page is
        // idle, so the second click falls on a form that is already emptied.
        userDoubleClick(f.page->saveButton(), [&f] {
            QVERIFY(networkSettled());
            FormsBackend::idle(f.page);
        });
        FormsBackend::idle(f.page);
        QVERIFY(networkSettled());
        QCOMPARE(f.b.requestsTo("/screen/n260/create").size(), size_t(1));
        QCOMPARE(f.b.snackText(), QStringLiteral("Αποθηκεύτηκε"));
        // Had the second click counted as a save, the empty required fields would now carry marks.
        for (widgets::OVText *t : f.page->findChildren<widgets::OVText *>())
            QVERIFY2(t->errorText().isEmpty(), qPrintable(t->caption() + ": " + t->errorText()));
    }

    // Saving is stopped before anything is sent: an empty history, or fields
    // that name no patient of the list.
    void referralNotSent_data()
    {
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("snack");
        // An empty history is shown by the mark on its field alone, so the expected snack is
        // empty; a code outside the list is told by a snack and leaves the history unmarked.
        QTest::newRow("empty history") << "" << "NPS-2" << "";
        QTest::newRow("a code outside the list") << "Ιστορικό" << "NPS-9" << PatientPicker::kNoMatchedPatient;
    }

    void referralNotSent()
    {
        QFETCH(QString, comments);
        QFETCH(QString, code);
        QFETCH(QString, snack);
        TokenForm<N260> f("/screen/n260/data", kN260Reference);
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("POST", "/screen/n260/create", FixtureServer::Reply::json("{}", 201));
        f.page->specialistController()->setText(QStringLiteral("Δρ. Λαμπρόπουλος"));
        // A listed patient is chosen first and the code then overwritten, so in the second row the
        // name belongs to NPS-2 while the code is NPS-9.
        QVERIFY(f.choose(f.page->patientPicker()->codeSelect(), QStringLiteral("NPS-2")));
        f.page->patientPicker()->codeController()->setText(code);
        f.page->commentsController()->setText(comments);
        QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
        // Gives a request sent by mistake the time to arrive before the count is compared with
        // zero.
        QVERIFY(networkSettled());
        QCOMPARE(f.b.requestsTo("/screen/n260/create").size(), size_t(0));
        QCOMPARE(f.b.snackText(), snack);
        const auto texts = f.page->findChildren<widgets::OVText *>();
        const bool historyMarked = std::any_of(texts.begin(), texts.end(), [](widgets::OVText *t) {
            return t->caption() == QStringLiteral("Σχόλια και στοιχεία ιστορικού") &&
                   t->errorText() == QStringLiteral("Υποχρεωτικό πεδίο");
        });
        // One comparison serves both rows: the mark must be there when the history is empty and
        // must be missing when it is filled.
        QCOMPARE(historyMarked, comments.isEmpty());
    }

    void roomPresets_data()
    {
        QTest::addColumn<QByteArray>("clinics");
        QTest::addColumn<QByteArray>("buildings");
        QTest::addColumn<QString>("clinic");
        QTest::addColumn<QString>("building");
        QTest::newRow("seven clinics, building 1") << kSevenClinics << kBuildings << "Παιδοκαρδιολογική" << "1";
        QTest::newRow("six clinics") << kSixClinics << kBuildings << "" << "1";
        // A list without building 1 presets nothing, whereas an empty list falls back to
        // kDefaultBuilding in the next row; the two cases must not be merged.
        QTest::newRow("no building 1") << kSevenClinics << QByteArray(R"([{"description": "Νέα πτέρυγα", "value": "2"}])")
                                       << "Παιδοκαρδιολογική" << "";
        QTest::newRow("no buildings at all") << kSevenClinics << QByteArray("[]") << "Παιδοκαρδιολογική" << N301::kDefaultBuilding;
    }

    void roomPresets()
    {
        QFETCH(QByteArray, clinics);
        QFETCH(QByteArray, buildings);
        QFETCH(QString, clinic);
        QFETCH(QString, building);
        // The clock stands at 08:05:41 and the field is expected to read 08:05:00, so the seconds
        // are dropped and not rounded.
        TokenForm<N301> f("/screen/n301/data", n301Reference(clinics, buildings), QDateTime(QDate(2026, 3, 5), QTime(8, 5, 41)));
        QVERIFY(FormsBackend::loaded(f.page));
        QCOMPARE(f.page->scaffold()->barTitle()->text(), QStringLiteral("Ν301"));
        QCOMPARE(f.page->dateController()->text(), QStringLiteral("05/03/2026"));
        QCOMPARE(f.page->timeController()->text(), QStringLiteral("08:05:00"));
        QCOMPARE(f.page->clinicController()->text(), clinic);
        QCOMPARE(f.page->buildingController()->text(), building);
        // What is sent is what the field shows.
        QCOMPARE(f.page->buildingSelect()->dropdown()->hasSelection(), !building.isEmpty());
        // The clinic is required: it validates exactly in the rows where one was preset.
        QCOMPARE(f.page->clinicSelect()->validationError().isEmpty(), !clinic.isEmpty());
    }

    void roomSubmission_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("dialog"); // empty: success
        QTest::newRow("200") << 200 << QByteArray("{}") << QString();
        // The same code as for the referral, but it has to give this form's own duplicate text.
        QTest::newRow("duplicate") << 400 << QByteArray(R"({"error":{"errorMessage":"-260002"}})") << N301::kDuplicate;
        // A short plain body is repeated in the message as it came, unlike the gateway page below.
        QTest::newRow("500") << 500 << QByteArray("oops") << kFailurePrefix + "500 / oops]";
        // A page's markup is never the message: what failed is said in Greek.
        QTest::newRow("503 gateway page") << 503 << gatewayPage(503, "503 Service Temporarily Unavailable").body
                                          << kFailurePrefix + "503 / " + OVError::kServerFailureText + "]";
        // The token is no longer taken: the session has ended.
        QTest::newRow("401") << 401 << QByteArray(R"({"responseEntity": null, "error": {"errorMessage": "Μη έγκυρο διακριτικό."}})")
                             << forms::kSessionEndedText;
    }

    // Sends one full assignment and then branches on the expected dialog: a success must bring
    // back the presets, a refusal must keep what was entered.
    void roomSubmission()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, dialog);
        TokenForm<N301> f("/screen/n301/data", n301Reference(), QDateTime(QDate(2026, 3, 5), QTime(8, 5, 0)));
        ScriptedAuth auth;
        auth.token = QStringLiteral("tok-301");
        AuthService::setInstance(&auth);
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.server.on("PUT", "/screen/n301/update", FixtureServer::Reply::json(reply, status));
        QVERIFY(f.choose(f.page->patientPicker()->codeSelect(), QStringLiteral("NPS-1")));
        f.page->roomController()->setText(QStringLiteral("12"));
        f.page->bedController()->setText(QStringLiteral("2"));
        // Floor, bed and billing type are set by their values, such as 1 and PRIVATE, not by the
        // descriptions the lists show.
        f.page->floorController()->setText(QStringLiteral("1"));
        f.page->billingController()->setText(QStringLiteral("PRIVATE"));
        f.page->commentsController()->setText(QStringLiteral("Απομόνωση"));
        // Date and clinic are moved away from their presets, 05/03/2026 and the seventh clinic, so
        // that a reset after success differs from values merely left alone.
        f.page->dateController()->setText(QStringLiteral("04/03/2026"));
        f.page->clinicController()->setText(QStringLiteral("Β"));
        f.save();
        AuthService::setInstance(nullptr);
        const auto sent = f.b.requestsTo("/screen/n301/update");
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].method, QByteArray("PUT"));
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer tok-301"));
        // Building and time were not touched, so 1 and 08:05:00 show that the presets are sent as
        // well.
        const Json expected = {{"npsCode", "NPS-1"},  {"patientName", "Άννα Ιωάννου"}, {"room", "12"},
                               {"bed", "2"},          {"floor", "1"},                  {"building", "1"},
                               {"clinic", "Β"},       {"billingType", "PRIVATE"},      {"comments", "Απομόνωση"},
                               {"admissionDate", "04/03/2026"}, {"admissionTime", "08:05:00"}};
        QCOMPARE(sent[0].body, QByteArray::fromStdString(expected.dump()));
        if (dialog.isEmpty()) {
            QCOMPARE(f.b.snackText(), QStringLiteral("Αποθηκεύτηκε"));
            QCOMPARE(f.page->roomController()->text(), QString());
            QCOMPARE(f.page->patientPicker()->codeController()->text(), QString());
            // Date, clinic and building return to their presets after a success, while room and
            // patient become empty.
            QCOMPARE(f.page->dateController()->text(), QStringLiteral("05/03/2026"));
            QCOMPARE(f.page->clinicController()->text(), QStringLiteral("Παιδοκαρδιολογική"));
            QCOMPARE(f.page->buildingController()->text(), QStringLiteral("1"));
            // A press on the emptied form marks what it needs, as any save does.
            f.b.clearSnack();
            f.save();
            QCOMPARE(f.b.requestsTo("/screen/n301/update").size(), size_t(1));
            QCOMPARE(f.b.snackText(), QString());
            // Clinic and building are left out here because their presets already fill them.
            for (const char *caption : {"Θάλαμος", "Κρεβάτι", "Όροφος", "Τύπος Χρέωσης"})
                QVERIFY2(requiredMarks(f.page).contains(QString::fromUtf8(caption)), caption);
        } else {
            QTRY_COMPARE(f.b.dialogText().value_or(QString()), dialog);
            // A refusal keeps the changed date and clinic too; falling back to the presets here
            // would alter the assignment without the user noticing.
            QCOMPARE(f.page->roomController()->text(), QStringLiteral("12"));
            QCOMPARE(f.page->dateController()->text(), QStringLiteral("04/03/2026"));
            QCOMPARE(f.page->clinicController()->text(), QStringLiteral("Β"));
            QCOMPARE(f.page->patientPicker()->nameController()->text(), QStringLiteral("Άννα Ιωάννου"));
        }
    }

    // "Απαραίτητη αναφορά" is a switch across the form: its track sits at the
    // row's end and shows the state (filled when on), and a tap anywhere on
    // the row flips it.
    void reportIsAFullWidthSwitch()
    {
        TokenForm<N260> f("/screen/n260/data", kN260Reference);
        QVERIFY(FormsBackend::loaded(f.page));
        OVSwitch *report = f.page->reportSwitch();
        QCOMPARE(report->text(), QStringLiteral("Απαραίτητη αναφορά"));
        QCOMPARE(report->width(), f.page->patientPicker()->width());
        QCOMPARE(report->trackRect().size(), OVSwitch::kTrack);
        // The track must end within 16 pixels of the right edge: in a switch 400 wide, its right
        // side lies at 384 or beyond.
        QVERIFY(report->width() - report->trackRect().right() <= 16);
        // The switch is drawn anew on each call, so the colour belongs to the state at that
        // moment.
        const auto trackColour = [report] {
            const QImage shot = report->grab().toImage();
            const QRect track = report->trackRect();
            // Between the thumb's two places: the track itself.
            return shot.pixelColor(track.center().x(), track.top() + 4);
        };
        QCOMPARE(trackColour(), OVColors::surfaceVariant());
        // The first press is 8 pixels from the left edge and the second on the track itself, so
        // both ends of the row are shown to flip the switch.
        QTest::mouseClick(report, Qt::LeftButton, {}, QPoint(8, report->height() / 2));
        QVERIFY(report->isChecked());
        QCOMPARE(trackColour(), OVColors::primary());
        QTest::mouseClick(report, Qt::LeftButton, {}, report->trackRect().center());
        QVERIFY(!report->isChecked());
    }

    // After a refused save, filling a field takes its "Υποχρεωτικό πεδίο"
    // away at once; the other empty fields keep theirs until the next save.
    void roomRequiredMarkGoesWhenFilled()
    {
        TokenForm<N301> f("/screen/n301/data", n301Reference());
        QVERIFY(FormsBackend::loaded(f.page));
        // Saving the untouched form is what puts the marks on the fields.
        f.save();
        OVFieldFrame *room = nullptr;
        OVFieldFrame *bed = nullptr;
        for (auto *frame : f.page->findChildren<OVFieldFrame *>()) {
            if (frame->caption() == QStringLiteral("Θάλαμος"))
                room = frame;
            if (frame->caption() == QStringLiteral("Κρεβάτι"))
                bed = frame;
        }
        // Both pointers stay null if a caption does not match, so this must come before they are
        // used.
        QVERIFY(room && bed);
        QCOMPARE(room->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        QCOMPARE(bed->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        // The text is typed into the line edit with key events, as a user would, and not set
        // through the controller.
        auto *line = room->findChild<QLineEdit *>();
        QVERIFY(line);
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("12"));
        QCOMPARE(room->errorText(), QString());
        QCOMPARE(bed->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        // The frame found by its caption is itself the select, so the cast gives its drop-down.
        // Choosing an entry must clear the mark just as typing does.
        QVERIFY(f.choose(qobject_cast<widgets::OVSelect *>(bed), QStringLiteral("Κρεβάτι 2")));
        QCOMPARE(bed->errorText(), QString());
        QCOMPARE(f.b.requestsTo("/screen/n301/update").size(), size_t(0));
    }

    // In a small window the round save button covers no drop-down's arrow at
    // any scroll position.
    void roomSaveButtonLeavesTheArrowsFree()
    {
        TokenForm<N301> f("/screen/n301/data", n301Reference());
        QVERIFY(FormsBackend::loaded(f.page));
        f.b.win.window->resize(1024, 600);
        // The form must really scroll at this size; without a scroll range the check below would
        // see a single position only.
        QTRY_VERIFY(f.page->formScroll()->verticalScrollBar()->maximum() > 0);
        QVERIFY(FormsBackend::arrowsFreeOfTheSaveButton(f.page, f.page->saveButton()));
    }

    // The time dial opens at the field's time (the preset, or what the user
    // chose), not at the time the page was made.
    void roomTimeDialOpensAtTheFieldsTime()
    {
        TokenForm<N301> f("/screen/n301/data", n301Reference(), QDateTime(QDate(2026, 3, 5), QTime(8, 5, 30)));
        QVERIFY(FormsBackend::loaded(f.page));
        QCOMPARE(f.page->timeController()->text(), QStringLiteral("08:05:00"));
        auto *dial = f.page->findChild<OVTimePicker *>();
        QVERIFY(dial);
        // The clock is moved on after the page has loaded, so that the field's time, 08:05, and
        // the current time, 11:40, can be told apart.
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(11, 40)); });
        QCOMPARE(dial->openingTime(), QTime(8, 5));
        // With the field empty there is no time to open at, and the dial falls back to the clock
        // as it is now, not as it was when the page was made.
        f.page->timeController()->clear();
        QCOMPARE(dial->openingTime(), QTime(11, 40));
    }
};


QTEST_MAIN(TestN260N301)
#include "tst_n260_n301.moc"

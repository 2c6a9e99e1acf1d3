// One wizard session across admissions, on the shown page: what a failed
// load or look-up leaves on the form, and what each admission's save sends.

#include "n32_fixture.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"
#include "ui/screens/n32/widgets/n32_page.h"
#include "ui/screens/n32/widgets/screen_widgets/admission_screen.h"

#include "support/user_input.h"

#include "../../core/kit_test_util.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <atomic>

namespace {

using Reply = FixtureServer::Reply;

const QString kSaved = QStringLiteral("Αποθηκεύτηκε");
const std::string kFirstLink = "https://docs.orvanta.test/mednote/7";
const std::string kSecondLink = "https://docs.orvanta.test/mednote/8";

// A pending admission as the backend holds it.
struct Pending {
    std::string er, nps, amka, hosp, patient, lastName, firstName, father, mother;
};
const Pending kFirst{"1201", "452000", "01031212345", "3051", "10005", "Παπαδόπουλος", "Γιώργος", "Νίκος", "Μαρία"};
const Pending kSecond{"1202", "452001", "02041312345", "3052", "10006", "Νικολάου", "Ελένη", "Πέτρος", "Άννα"};

Json patientOf(const Pending &p)
{
    Json row = N32Backend::patientRow(p.amka);
    row["Patient"] = p.patient;
    row["PatientName"] = p.lastName + " " + p.firstName + " " + p.father + " " + p.mother;
    row["FatherName"] = p.father;
    row["MotherName"] = p.mother;
    return row;
}

Json hospOf(const Pending &p, const std::string &link = "")
{
    Json row = N32Backend::hospRow(p.nps, p.er);
    row["Hosp"] = p.hosp;
    row["MedNoteLink"] = link;
    return row;
}

// The requests a save sends, and nothing else does.
const QList<QByteArray> kWrites{"/patients", "/hosp/admissionAllowed", "/hosp", "/er",
                                "/mednote/n32/createMednoteLink", "/hosp/intialState", "/medImage"};

bool carries(const FixtureServer::Request &r, const std::string &key)
{
    const QByteArray k = QByteArray::fromStdString(key);
    return r.body.contains(k) || r.query.contains(k);
}

// The wizard's backend answering both pending admissions by the key each
// query carries, and every save step with the ids it was sent.
struct Session {
    N32Backend b;
    TestWindow win{QSize(1100, 900)};
    std::shared_ptr<N32ViewModel> vm;
    N32 *page = nullptr;

    Session()
    {
        N32Backend::signInDoctor();
        b.answerSave();
        answerPending("/er/detail", [](const Pending &p) {
            return Reply::json(N32Backend::erReply(Json::array({N32Backend::erRow(p.er, p.nps, p.amka)})));
        }, [](const Pending &p) { return "\"" + p.er + "\""; });
        answerPending("/hosp/detail", [](const Pending &p) {
            return Reply::json(N32Backend::hospReply(Json::array({hospOf(p)})));
        }, [](const Pending &p) { return p.nps; });
        answerPatients();
        // Stores answer with the ids they were sent.
        b.server.on("POST", "/hosp", [](const FixtureServer::Request &r) {
            const Json body = Json::parse(r.body.toStdString());
            const std::string hosp = body["Hosp"].is_string() ? body["Hosp"].get<std::string>() : "4001";
            const std::string nps = body["HospNpsCode"].is_string() ? body["HospNpsCode"].get<std::string>() : "452999";
            return Reply::json(N32Backend::storeHospReply(hosp, nps));
        });
        b.server.on("POST", "/er", [](const FixtureServer::Request &r) {
            const Json body = Json::parse(r.body.toStdString());
            return Reply::json(N32Backend::storeERReply(body["ER"].is_string() ? body["ER"].get<std::string>() : "1400"));
        });
        auto links = std::make_shared<std::atomic<int>>(7);
        b.server.on("POST", "/mednote/n32/createMednoteLink", [links](const FixtureServer::Request &) {
            const QByteArray link = "https://docs.orvanta.test/mednote/" + QByteArray::number((*links)++);
            return Reply::text(link, "text/plain");
        });
        vm = b.makeViewModel();
        win.nav->push(new QWidget);
        page = new N32(vm);
        win.nav->push(page);
        win.window->show();
    }

    // Replies to the first admission's and the second's queries; `failing`
    // answers the second's with a 500.
    void answerPending(const QByteArray &path, std::function<Reply(const Pending &)> reply,
                       std::function<std::string(const Pending &)> key, bool failing = false)
    {
        b.server.on("POST", path, [reply, key, failing](const FixtureServer::Request &r) {
            if (carries(r, key(kSecond)))
                return failing ? Reply::withStatus(500) : reply(kSecond);
            if (carries(r, key(kFirst)))
                return reply(kFirst);
            return Reply::json(N32Backend::erReply(Json::array(), true));
        });
    }

    void answerPatients()
    {
        answerPending("/patients/detail", [](const Pending &p) {
            return Reply::json(N32Backend::patientReply(Json::array({patientOf(p)})));
        }, [](const Pending &p) { return p.amka; });
    }
    AdmissionScreen *admission() const { return qobject_cast<AdmissionScreen *>(page->body()); }
    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }
    // The required drop-downs a pending row leaves empty, chosen as a user does.
    void fillHospitalization() const
    {
        vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->referralDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm->insuranceController->setText(QStringLiteral("Interamerican"));
        vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
    }
    void open(const Pending &p) const
    {
        vm->searchIncident();
        await(vm->goToTep(QString::fromStdString(p.er)));
        QTRY_VERIFY(admission());
    }
    // Save pressed; its result sheet read and closed, as the user does.
    void pressSave() const
    {
        // The fields take texts set from the view model on the next turn.
        QCoreApplication::processEvents();
        admission()->saveButton()->click();
        QTRY_VERIFY(!vm->isBusy->value());
        QVERIFY(networkSettled());
        for (OVModal *sheet : OVModal::shownIn(win.window.get()))
            sheet->close();
    }
    // A new admission, its patient new too, every required field filled.
    void startNew()
    {
        b.server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
        await(vm->goToTep());
        QTRY_VERIFY(admission());
        N32Backend::fillAdmission(*vm);
        QTRY_COMPARE(admission()->tepTab()->dateField()->text(), vm->dateController->text());
    }
    // The wizard opened again from the menu, as its route does.
    void enterAgain()
    {
        vm->onInit();
        page = new N32(vm);
        win.nav->push(page);
    }
    n32::OVTextFormField *field(const QString &caption) const
    {
        for (auto *f : admission()->findChildren<n32::OVTextFormField *>())
            if (f->caption() == caption)
                return f;
        return nullptr;
    }
};

// A stage of the second admission that fails: where, and what the page then
// shows and the saves send.
struct SecondAdmissionRow {
    const char *name;
    std::function<void(Session &)> breakIt;
    // Said in the snack bar once the load ended; empty: nothing said.
    QString loadSnack;
    // The second admission's patient on the form after the load.
    bool patientShown;
    // What the save says; empty: it is refused until the patient is entered.
    QString saveSnack;
    // The note link the second initial state carries (empty: null); none: not sent.
    std::optional<std::string> noteLink;
};

QString loadFailed(const char *what) { return QString::fromUtf8(what) + QLatin1Char('\n') + OVError::kServerFailureText; }

const QList<SecondAdmissionRow> &secondAdmissionRows()
{
    const auto failingQuery = [](const QByteArray &path) {
        return [path](Session &s) {
            if (path == "/er/detail")
                s.answerPending(path, [](const Pending &) { return Reply::withStatus(500); },
                                [](const Pending &p) { return "\"" + p.er + "\""; }, true);
            else if (path == "/hosp/detail")
                s.answerPending(path, [](const Pending &p) { return Reply::json(N32Backend::hospReply(Json::array({hospOf(p)}))); },
                                [](const Pending &p) { return p.nps; }, true);
            else if (path == "/patients/detail")
                s.answerPending(path, [](const Pending &p) {
                    return Reply::json(N32Backend::patientReply(Json::array({patientOf(p)})));
                }, [](const Pending &p) { return p.amka; }, true);
            else
                s.b.server.on("POST", path, Reply::withStatus(500));
        };
    };
    const auto failingStore = [](const QByteArray &method, const QByteArray &path) {
        return [method, path](Session &s) { s.b.server.on(method, path, Reply::withStatus(500)); };
    };
    const QString server = OVError::kServerFailureText;
    static const QList<SecondAdmissionRow> rows{
        {"ER query", failingQuery("/er/detail"), loadFailed("Δεν φορτώθηκαν τα στοιχεία Τ.Ε.Π."), false, {}, kSecondLink},
        {"hospitalization query", failingQuery("/hosp/detail"), loadFailed("Δεν φορτώθηκαν τα στοιχεία εισαγωγής."), false, {},
         kSecondLink},
        {"patient query", failingQuery("/patients/detail"), loadFailed("Δεν φορτώθηκαν τα στοιχεία ασθενή."), false, {},
         kSecondLink},
        {"documents query", failingQuery("/medImage/detail"), loadFailed("Δεν φορτώθηκαν τα έγγραφα."), true, kSaved,
         kSecondLink},
        {"admission check", failingStore("GET", "/hosp/admissionAllowed"), {}, true, server, {}},
        {"hospitalization store", failingStore("POST", "/hosp"), {}, true, server, {}},
        {"ER store", failingStore("POST", "/er"), {}, true, server, {}},
        {"note link", failingStore("POST", "/mednote/n32/createMednoteLink"), {}, true,
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Δημιουργιά link ενημερωτικού εγγράφου"), std::string()},
        {"initial state", failingStore("POST", "/hosp/intialState"), {}, true,
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Αρχικοποίηση στοιχείων εισαγωγής"), kSecondLink},
    };
    return rows;
}

// One write of the save: its request (the link is the second to /hosp), its
// reply when it goes well, what the save says when it fails with a 500,
// whether that ends the save, and what a second press says once its reply
// never came (empty: an update, which may go again).
struct SaveWrite {
    const char *name;
    QByteArray path;
    size_t nth;
    std::function<Reply()> stored;
    QString failed;
    bool stops;
    QString refusal;

    // What the save says when no reply came for this write.
    QString unknown() const
    {
        return stops ? OVError::kOutcomeUnknownText : failed + QLatin1Char('\n') + OVError::kOutcomeUnknownText;
    }
};

const QList<SaveWrite> &saveWrites()
{
    const QString server = OVError::kServerFailureText;
    const QString patientStored = N32ViewModel::kPatientMayBeStoredText;
    const QString admissionStored = N32ViewModel::kAdmissionMayBeStoredText;
    const auto hosp = [] { return Reply::json(N32Backend::storeHospReply("4001", "452999")); };
    static const QList<SaveWrite> writes{
        {"patient insert", "/patients", 1, [] { return Reply::json(N32Backend::storePatientReply("1", "10077")); }, server,
         true, patientStored},
        {"hospitalization insert", "/hosp", 1, hosp, server, true, admissionStored},
        {"ER visit insert", "/er", 1, [] { return Reply::json(N32Backend::storeERReply("1400")); }, server, true,
         admissionStored},
        {"link update", "/hosp", 2, hosp, server, true, {}},
        {"note document", "/mednote/n32/createMednoteLink", 1,
         [] { return Reply::text(QByteArray::fromStdString(kFirstLink), "text/plain"); },
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Δημιουργιά link ενημερωτικού εγγράφου"), false, admissionStored},
        {"initial state update", "/hosp/intialState", 1, [] { return Reply::json(N32Backend::initialStateReply(false)); },
         QStringLiteral("Αποθηκεύτηκε με σφάλματα: Αρχικοποίηση στοιχείων εισαγωγής"), false, {}},
        {"document upload", "/medImage", 1,
         [] { return Reply::json(N32Backend::imageReply("9001", "https://drive.test/9001")); },
         QStringLiteral("Κάποια έγγραφα δεν αποθηκεύτηκαν\n[Παραπεμπτικό εισαγωγής]"), false, admissionStored},
    };
    return writes;
}

// Answers the write's own request with `reply`, every other request to its
// path as it goes well.
void scriptWrite(FixtureServer &server, const SaveWrite &w, Reply reply)
{
    auto seen = std::make_shared<std::atomic<size_t>>(0);
    server.on("POST", w.path, [seen, nth = w.nth, stored = w.stored, reply](const FixtureServer::Request &) {
        return ++*seen == nth ? reply : stored();
    });
}

} // namespace

class TestN32Session : public QObject {
    Q_OBJECT
    PinnedClock _clock;
private Q_SLOTS:
    void secondAdmission_data();
    void secondAdmission();
    void failedLookupLeavesNoPatient_data();
    void failedLookupLeavesNoPatient();
    void leavingDuringTheSave_data();
    void leavingDuringTheSave();
    void reopenedAdmissionKeepsItsNote();
    void noSecondSaveWhileOneRuns();
    void doubleClickOnSave_data();
    void doubleClickOnSave();
    void unknownOutcome_data();
    void unknownOutcome();
};

void TestN32Session::secondAdmission_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < secondAdmissionRows().size(); ++i)
        QTest::newRow(secondAdmissionRows()[i].name) << i;
}

void TestN32Session::secondAdmission()
{
    QFETCH(int, row);
    const SecondAdmissionRow &r = secondAdmissionRows()[row];
    Session s;
    // The first admission, loaded and saved.
    s.open(kFirst);
    s.fillHospitalization();
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
    QCOMPARE(bodyJson(s.b.requestsTo("/hosp/intialState").back())["MedNoteLink"], Json(kFirstLink));
    const size_t before = s.b.server.requests().size();
    s.win.host->messenger()->clearSnackBars();

    // Back to the search, and the second one, with its failing stage.
    r.breakIt(s);
    s.open(kSecond);
    PatientTab *patient = s.admission()->patientTab();
    const QString amka = r.patientShown ? QString::fromStdString(kSecond.amka) : QString();
    QCOMPARE(patient->amkaField()->text(), amka);
    QCOMPARE(s.field(QStringLiteral("Επίθετο"))->text(), r.patientShown ? QStringLiteral("Νικολάου") : QString());
    QCOMPARE(s.field(QStringLiteral("Όνομα"))->text(), r.patientShown ? QStringLiteral("Ελένη") : QString());
    // A patient the load did not bring is the user's to enter.
    QCOMPARE(s.field(QStringLiteral("Επίθετο"))->isEnabled(), !r.patientShown);
    QCOMPARE(patient->amkaField()->isEnabled(), !r.patientShown);
    QCOMPARE(s.snack(), r.loadSnack);

    s.fillHospitalization();
    s.pressSave();
    if (r.saveSnack.isEmpty()) {
        // Refused on the page, and by the wizard itself.
        await(s.vm->saveTepDetails());
        QCOMPARE(s.snack(), N32ViewModel::kPatientUnknownText);
        QVERIFY(networkSettled());
        const auto sent = s.b.server.requests();
        for (size_t i = before; i < sent.size(); ++i)
            QVERIFY2(!kWrites.contains(sent[i].path), sent[i].path.constData());
        // The patient entered and found, the save goes: with this patient.
        s.answerPatients();
        QVERIFY(patient->amkaField()->isEnabled());
        patient->amkaField()->lineEdit()->setFocus();
        QTest::keyClicks(patient->amkaField()->lineEdit(), QString::fromStdString(kSecond.amka));
        QTRY_VERIFY(!s.vm->isBusy->value());
        QTRY_COMPARE(s.field(QStringLiteral("Επίθετο"))->text(), QStringLiteral("Νικολάου"));
        if (s.vm->dateController->text().isEmpty())
            s.vm->dateController->setText(QStringLiteral("05/03/2024 10:20"));
        QTRY_COMPARE(s.admission()->tepTab()->dateField()->text(), s.vm->dateController->text());
        s.pressSave();
        QCOMPARE(s.snack(), kSaved);
    } else {
        QCOMPARE(s.snack(), r.saveSnack);
    }
    // Nothing of the first admission goes with the second.
    const auto sent = s.b.server.requests();
    for (size_t i = before; i < sent.size(); ++i)
        for (const std::string &key : {kFirst.er, kFirst.amka, kFirst.hosp, kFirst.patient, kFirst.nps, kFirstLink})
            QVERIFY2(!carries(sent[i], key), qPrintable(QString::fromUtf8(sent[i].path + " carries ") + QString::fromStdString(key)));
    QCOMPARE(s.b.requestsTo("/hosp/admissionAllowed").back().query, QByteArray("patient=") + kSecond.patient.c_str());
    const auto initial = s.b.requestsTo("/hosp/intialState");
    QCOMPARE(initial.size(), size_t(r.noteLink ? 2 : 1));
    if (r.noteLink)
        QCOMPARE(bodyJson(initial.back())["MedNoteLink"], r.noteLink->empty() ? Json(nullptr) : Json(*r.noteLink));
}

void TestN32Session::failedLookupLeavesNoPatient_data()
{
    QTest::addColumn<bool>("foundFirst");
    QTest::newRow("after a found patient") << true;
    QTest::newRow("after a typed patient") << false;
}

// A failed AMKA look-up: a patient an earlier look-up loaded goes, what the
// user typed stays, and the save waits for a look-up that answers.
void TestN32Session::failedLookupLeavesNoPatient()
{
    QFETCH(bool, foundFirst);
    Session s;
    await(s.vm->goToTep());
    QTRY_VERIFY(s.admission());
    if (foundFirst) {
        s.vm->amkaController->setText(QString::fromStdString(kFirst.amka));
        QTRY_VERIFY(!s.vm->isBusy->value());
        QCOMPARE(s.field(QStringLiteral("Επίθετο"))->text(), QStringLiteral("Παπαδόπουλος"));
        QVERIFY(!s.field(QStringLiteral("Επίθετο"))->isEnabled());
    } else {
        s.vm->amkaController->setText(QStringLiteral("0204131234"));
        s.vm->lastNameController->setText(QStringLiteral("Νικολάου"));
        s.vm->firstNameController->setText(QStringLiteral("Ελένη"));
    }
    s.b.server.on("POST", "/patients/detail", Reply::withStatus(500));
    s.vm->amkaController->setText(QString::fromStdString(kSecond.amka));
    QTRY_VERIFY(!s.vm->isBusy->value());
    QCOMPARE(s.snack(), OVError::kServerFailureText);
    QCOMPARE(s.vm->amkaController->text(), QString::fromStdString(kSecond.amka));
    QCOMPARE(s.field(QStringLiteral("Επίθετο"))->text(), foundFirst ? QString() : QStringLiteral("Νικολάου"));
    QVERIFY(s.field(QStringLiteral("Επίθετο"))->isEnabled());
    QVERIFY(s.vm->isNewPatient->value());

    s.vm->lastNameController->setText(QStringLiteral("Νικολάου"));
    s.vm->firstNameController->setText(QStringLiteral("Ελένη"));
    s.vm->dateController->setText(QStringLiteral("05/03/2024 10:20"));
    s.fillHospitalization();
    await(s.vm->saveTepDetails());
    QCOMPARE(s.snack(), N32ViewModel::kPatientUnknownText);
    QVERIFY(networkSettled());
    QVERIFY(s.b.savePaths().isEmpty());
}

void TestN32Session::leavingDuringTheSave_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("comesBack");
    for (int i = 0; i < saveWrites().size(); ++i)
        for (bool fails : {false, true})
            for (bool comesBack : {false, true})
                QTest::addRow("%s %s, %s", saveWrites()[i].name, fails ? "fails" : "stored",
                              comesBack ? "left and opened again" : "left")
                    << i << fails << comesBack;
}

// Save, then ← while one write's reply is still on its way (and the wizard
// opened again meanwhile): the save goes on once, and its outcome is told on
// whatever page is shown when it ends.
void TestN32Session::leavingDuringTheSave()
{
    QFETCH(int, step);
    QFETCH(bool, fails);
    QFETCH(bool, comesBack);
    const SaveWrite &w = saveWrites()[step];
    Session s;
    s.startNew();
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("png-bytes"), QStringLiteral("scan.png")});
    Reply late = fails ? Reply::withStatus(500) : w.stored();
    late.delayMs = 400;
    scriptWrite(s.b.server, w, late);
    QWidget *below = s.win.nav->stack()->widget(0);

    s.admission()->saveButton()->click();
    QTRY_COMPARE(s.b.requestsTo(w.path).size(), w.nth);
    s.page->scaffold()->backButton()->click();
    QTRY_COMPARE(s.win.nav->current(), below);
    if (comesBack) {
        s.enterAgain();
        QVERIFY(!s.vm->isBusy->value());
        QCOMPARE(s.vm->amkaController->text(), QString());
    }
    QVERIFY(networkSettled());
    QTRY_COMPARE(s.snack(), fails ? w.failed : kSaved);
    // Each write went once.
    for (const QByteArray &path : {QByteArray("/patients"), QByteArray("/er"), QByteArray("/mednote/n32/createMednoteLink"),
                                   QByteArray("/hosp/intialState"), QByteArray("/medImage")})
        QVERIFY2(s.b.requestsTo(path).size() <= 1, path.constData());
    QVERIFY(s.b.requestsTo("/hosp").size() <= 2);
    QCOMPARE(s.win.nav->current(), comesBack ? static_cast<QWidget *>(s.page) : below);
}

// An admission saved, left and opened again from the search keeps the note
// document its hospitalization has: saving it again, and again, makes none.
void TestN32Session::reopenedAdmissionKeepsItsNote()
{
    Session s;
    s.open(kFirst);
    s.fillHospitalization();
    s.pressSave();
    QCOMPARE(s.b.requestsTo("/mednote/n32/createMednoteLink").size(), size_t(1));
    // The backend now holds the link with the hospitalization.
    s.answerPending("/hosp/detail", [](const Pending &p) {
        return Reply::json(N32Backend::hospReply(Json::array({hospOf(p, p.er == kFirst.er ? kFirstLink : "")})));
    }, [](const Pending &p) { return p.nps; });

    s.page->scaffold()->backButton()->click();
    s.enterAgain();
    s.open(kFirst);
    s.fillHospitalization();
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
    QCOMPARE(s.b.requestsTo("/mednote/n32/createMednoteLink").size(), size_t(1));
    const auto initial = s.b.requestsTo("/hosp/intialState");
    QCOMPARE(initial.size(), size_t(3));
    for (const auto &sent : initial)
        QCOMPARE(bodyJson(sent)["MedNoteLink"], Json(kFirstLink));
}

// Left during a save and opened again: a save of the new entry waits for the
// first one to answer rather than write beside it.
void TestN32Session::noSecondSaveWhileOneRuns()
{
    Session s;
    s.startNew();
    Reply slow = Reply::json(N32Backend::storeHospReply("4001", "452999"));
    slow.delayMs = 2000;
    s.b.server.onSequence("POST", "/hosp", {slow, Reply::json(N32Backend::storeHospReply("4001", "452999"))});
    s.admission()->saveButton()->click();
    QTRY_COMPARE(s.b.requestsTo("/hosp").size(), size_t(1));
    s.page->scaffold()->backButton()->click();
    s.enterAgain();
    s.startNew();
    // The first save still waits for its hospitalization.
    QCOMPARE(s.b.requestsTo("/hosp").size(), size_t(1));
    QVERIFY(s.b.requestsTo("/hosp/intialState").empty());
    s.admission()->saveButton()->click();
    QCOMPARE(s.snack(), N32ViewModel::kSaveRunningText);
    QVERIFY(!s.vm->isBusy->value());
    QVERIFY(networkSettled());
    QTRY_COMPARE(s.snack(), kSaved);
    QCOMPARE(s.b.requestsTo("/patients").size(), size_t(1));
    QCOMPARE(s.b.requestsTo("/hosp").size(), size_t(2));
    QCOMPARE(s.b.requestsTo("/hosp/intialState").size(), size_t(1));
}

void TestN32Session::doubleClickOnSave_data()
{
    QTest::addColumn<QByteArray>("failing"); // empty: every step answers
    QTest::addColumn<QString>("snack");
    QTest::newRow("stored") << QByteArray() << kSaved;
    QTest::newRow("hospitalization store fails") << QByteArray("/hosp") << OVError::kServerFailureText;
    QTest::newRow("ER store fails") << QByteArray("/er") << OVError::kServerFailureText;
}

// A user's double-click on Save, the backend answering the whole save before
// the second click: one save's writes, and its outcome shown.
void TestN32Session::doubleClickOnSave()
{
    QFETCH(QByteArray, failing);
    QFETCH(QString, snack);
    Session s;
    s.startNew();
    if (!failing.isEmpty())
        s.b.server.on("POST", failing, Reply::withStatus(500));
    QPushButton *save = s.admission()->saveButton();
    // A tall window: the button stands clear of the snack bar the save shows.
    s.win.window->resize(1100, 1600);
    QCoreApplication::processEvents();
    userDoubleClick(save, [&s] {
        QTRY_VERIFY(!s.vm->isBusy->value());
        QVERIFY(networkSettled());
    });
    QVERIFY(networkSettled());
    QTRY_VERIFY(!s.vm->isBusy->value());
    QCOMPARE(s.snack(), snack);
    int writes = 0;
    for (const auto &r : s.b.server.requests())
        writes += r.method == "POST" && kWrites.contains(r.path) ? 1 : 0;
    qInfo("writes after one double-click: %d, the page said: %s", writes, qPrintable(s.snack()));
    QCOMPARE(s.b.requestsTo("/patients").size(), size_t(1));
    QVERIFY(s.b.requestsTo("/er").size() <= 1);
    QVERIFY(s.b.requestsTo("/hosp/intialState").size() <= 1);
    QCOMPARE(s.b.requestsTo("/hosp/admissionAllowed").size(), size_t(1));
}

void TestN32Session::unknownOutcome_data()
{
    QTest::addColumn<int>("step");
    for (int i = 0; i < saveWrites().size(); ++i)
        QTest::newRow(saveWrites()[i].name) << i;
}

// The backend takes one write of the save and never answers it: the user
// reads that it may have been stored, the typed values stay, and an insert
// is not sent again until a load the user asks for.
void TestN32Session::unknownOutcome()
{
    QFETCH(int, step);
    const SaveWrite &w = saveWrites()[step];
    Session s;
    s.startNew();
    s.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("png-bytes"), QStringLiteral("scan.png")});
    Reply withheld;
    withheld.drop = true;
    scriptWrite(s.b.server, w, withheld);
    s.pressSave();
    QCOMPARE(s.snack(), w.unknown());
    QCOMPARE(s.vm->lastNameController->text(), QStringLiteral("Παπαδόπουλος"));
    QCOMPARE(s.vm->dateController->text(), QStringLiteral("05/03/2024 10:20"));
    QCOMPARE(s.b.requestsTo(w.path).size(), w.nth);

    s.win.host->messenger()->clearSnackBars();
    s.pressSave();
    if (w.refusal.isEmpty()) {
        // An update may go again.
        QCOMPARE(s.snack(), kSaved);
        return;
    }
    QCOMPARE(s.snack(), w.refusal);
    QCOMPARE(s.b.requestsTo(w.path).size(), w.nth);
    QCOMPARE(s.b.requestsTo("/patients").size(), size_t(1));

    // A load the user asks for lets a save go again: the patient's look-up,
    // or the admission opened from the search.
    if (w.path == "/patients") {
        s.vm->amkaController->setText(QStringLiteral("0103121234"));
        s.vm->amkaController->setText(QStringLiteral("01031212345"));
        QTRY_VERIFY(!s.vm->isBusy->value());
        s.vm->lastNameController->setText(QStringLiteral("Παπαδόπουλος"));
        s.vm->firstNameController->setText(QStringLiteral("Γιώργος"));
    } else {
        s.answerPatients();
        s.open(kFirst);
        s.fillHospitalization();
    }
    s.pressSave();
    QCOMPARE(s.snack(), kSaved);
}

QTEST_MAIN(TestN32Session)
#include "tst_n32_session.moc"

// The admission wizard across a change of environment or account: what it
// keeps and what a save still running sends belong to the backend and the
// account they came from.

#include "n32_fixture.h"

#include "support/reply_gate.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/session.h"

#include "../../core/kit_test_util.h"

#include <QTest>

namespace {

using Reply = FixtureServer::Reply;

const QString kSaved = QStringLiteral("Αποθηκεύτηκε");
const QString kReferral = QStringLiteral("Παραπεμπτικό εισαγωγής");

// The requests a save sends, and nothing else does.
const QList<QByteArray> kSaveWrites{"/patients", "/hosp/admissionAllowed", "/hosp", "/er", "/mednote/n32/createMednoteLink",
                                    "/hosp/intialState", "/medImage", "/medImage/delete"};

enum class Change { environment, account };

// Two environments, each a loopback backend answering the wizard, and the
// client signed in on the first. After the change the client works for the
// other one: the second backend, or the first under another account.
struct TwoSessions {
    N32Backend first;
    N32Backend second;
    TestWindow win;
    std::shared_ptr<N32ViewModel> vm;
    Change change;
    // The requests each backend had when the change came.
    size_t firstMark = 0;
    size_t secondMark = 0;

    explicit TwoSessions(Change how) : change(how)
    {
        for (N32Backend *b : {&first, &second}) {
            b->answerSave();
            answerPending(*b);
            // A hospitalization is stored under the id it was sent with.
            b->server.on("POST", "/hosp", [](const FixtureServer::Request &r) {
                const Json body = bodyJson(r);
                const std::string hosp = body["Hosp"].is_string() ? body["Hosp"].get<std::string>() : "4001";
                const std::string nps = body["HospNpsCode"].is_string() ? body["HospNpsCode"].get<std::string>() : "452999";
                return Reply::json(N32Backend::storeHospReply(hosp, nps));
            });
        }
        // Each backend makes note documents of its own.
        noteLinks(first, "first");
        noteLinks(second, "second");
        Config::overrideHost(first.server.baseUrl());
        N32Backend::signInDoctor();
        vm = N32Backend::makeViewModel();
    }

    // The pending admission 1501 (hospitalization 3051, code 452801) with a
    // referral document 8701: on each backend, the same ids.
    static void answerPending(N32Backend &b)
    {
        b.answerPending("1501", "452801");
        const Json doc{{"MedImage", "8701"}, {"MedImageNPSOnCreation", "452801"}, {"MedImageLink", "https://drive.test/8701"},
                       {"MedImageTypeDescription", kReferral.toStdString()}};
        b.server.on("POST", "/medImage/detail", Reply::json(QByteArray::fromStdString(
            Json{{"Ok", "1"}, {"Entity", "MedImage"}, {"Data", Json::array({doc})}, {"Warnings", ""}, {"Error", ""}}.dump())));
        b.server.on("POST", "/acquireImage", [](const FixtureServer::Request &) {
            return Reply::json(QByteArray::fromStdString(Json{{"base64Image", QByteArray("a scan").toBase64().toStdString()}}.dump()));
        });
    }
    static void noteLinks(N32Backend &b, const std::string &name)
    {
        auto made = std::make_shared<std::atomic<int>>(0);
        b.server.on("POST", "/mednote/n32/createMednoteLink", [made, name](const FixtureServer::Request &) {
            const std::string link = "https://docs.orvanta.test/" + name + "/" + std::to_string(++*made);
            return Reply::text(QByteArray::fromStdString(link), "text/plain");
        });
    }

    N32Backend &other() { return change == Change::environment ? second : first; }
    size_t otherMark() const { return change == Change::environment ? secondMark : firstMark; }

    // Ends the session, and gives what the user read as it ended: at the
    // switch of environment, or at the sign-out, before the next account
    // signs in. Nothing of the first account is on show once the next one
    // has signed in.
    QString changeSession()
    {
        firstMark = first.server.requests().size();
        secondMark = second.server.requests().size();
        // The next account is a doctor of the list, as a save needs.
        return endSessionSaying(change == Change::environment ? QStringLiteral("environment") : QStringLiteral("account"),
                                second.server.baseUrl(), [this] { return snack(); }, QStringLiteral("Δρ. Οικονόμου Ελένη"));
    }
    // The save requests a backend got after the change, by path.
    static QList<QByteArray> writesSince(const N32Backend &b, size_t mark)
    {
        QList<QByteArray> out;
        const auto sent = b.server.requests();
        for (size_t i = mark; i < sent.size(); ++i)
            if (kSaveWrites.contains(sent[i].path))
                out << sent[i].path;
        return out;
    }
    std::vector<FixtureServer::Request> otherSince(const QByteArray &path)
    {
        std::vector<FixtureServer::Request> out;
        const auto sent = other().server.requests();
        for (size_t i = otherMark(); i < sent.size(); ++i)
            if (sent[i].path == path)
                out.push_back(sent[i]);
        return out;
    }

    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }
    // The wizard opened again: a new entry.
    void open()
    {
        vm = vm->wizard()->open();
        await(vm->goToTep(QStringLiteral("1501")));
        QVERIFY(!vm->lastError());
    }
    // A new admission of a new patient, on the backend the client works for now.
    void startNew()
    {
        for (N32Backend *b : {&first, &second})
            b->server.on("POST", "/patients/detail", Reply::json(N32Backend::patientReply(Json::array())));
        vm = vm->wizard()->open();
        await(vm->goToTep());
        N32Backend::fillAdmission(*vm);
    }
    void settle()
    {
        QVERIFY(networkSettled());
        QTRY_VERIFY(!vm->isBusy->value());
    }
    // A save whose request to path on the first backend is answered with
    // reply only after the change: it sends nothing more, to either backend.
    // What the user reads as the session ends, while the request is on its
    // way, is saidAtChange; once the reply has come, nothing more is said:
    // the save belongs to a session that has ended.
    void changeDuringSave(const QByteArray &path, const Reply &reply, const QString &saidAtChange)
    {
        ReplyGate gate;
        gate.hold(first.server, "POST", path, reply);
        auto save = vm->saveTepDetails();
        QTRY_COMPARE(first.requestsTo(path).size(), size_t(1));
        QCOMPARE(changeSession(), saidAtChange);
        win.host->messenger()->clearSnackBars();
        gate.release();
        await(std::move(save));
        settle();
        QCOMPARE(snack(), QString());
        QCOMPARE(writesSince(first, firstMark), QList<QByteArray>());
        QCOMPARE(writesSince(second, secondMark), QList<QByteArray>());
    }
};

// One thing the wizard keeps, or one save running, when the session changes;
// the row does it on the first session, changes it, and checks.
struct N32SwitchRow {
    const char *name;
    std::function<void(TwoSessions &)> run;
};

const QList<N32SwitchRow> &n32SwitchRows()
{
    static const QList<N32SwitchRow> rows{
        {"save waiting for its hospitalization",
         [](TwoSessions &t) {
             t.startNew();
             t.changeDuringSave("/hosp", Reply::json(N32Backend::storeHospReply("4001", "452999")),
                                SessionScope::kChangedText +
                                    QStringLiteral("\nΑποθηκεύτηκε: ασθενής. Δεν είναι γνωστό αν αποθηκεύτηκε: εισαγωγή. Δεν "
                                                   "στάλθηκαν: Τ.Ε.Π., σύνδεση εισαγωγής με Τ.Ε.Π., ενημερωτικό έγγραφο, "
                                                   "αρχική κατάσταση εισαγωγής."));
         }},
        {"save waiting for a document that replaces another",
         [](TwoSessions &t) {
             t.open();
             QCOMPARE(t.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("8701")));
             t.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("new scan"), QStringLiteral("new.png")});
             // The replaced document's delete is not sent: not there, not here.
             t.changeDuringSave("/medImage", Reply::json(N32Backend::imageReply("9001", "https://drive.test/9001")),
                                SessionScope::kChangedText +
                                    QStringLiteral("\nΑποθηκεύτηκαν: εισαγωγή, Τ.Ε.Π., σύνδεση εισαγωγής με Τ.Ε.Π., "
                                                   "ενημερωτικό έγγραφο, αρχική κατάσταση εισαγωγής. Δεν είναι γνωστό αν "
                                                   "αποθηκεύτηκε: ") +
                                    kReferral + QLatin1Char('.'));
         }},
        {"replaced document still to delete",
         [](TwoSessions &t) {
             t.open();
             t.vm->onUpdateAdmissionImage1(N32PickedFile{QByteArray("new scan"), QStringLiteral("new.png")});
             t.first.server.on("POST", "/medImage/delete", Reply::withStatus(500));
             await(t.vm->saveTepDetails());
             QVERIFY(t.snack().startsWith(kSaved + QStringLiteral("\nΔεν διαγράφηκαν τα παλιά έγγραφα")));
             t.first.server.on("POST", "/medImage/delete", Reply::json(N32Backend::imageReply("8701", "")));
             // Told when it is given back, not sent later.
             const QString said = t.changeSession();
             QVERIFY2(said.contains(N32ViewModel::kDeletesGivenBackText.arg(kReferral)), qPrintable(said));
             t.open();
             // The document of the slot there is shown, not taken for the one replaced here.
             QCOMPARE(t.vm->admissionData().admissionImage1.medImage, std::optional(QStringLiteral("8701")));
             await(t.vm->saveTepDetails());
             t.settle();
             QCOMPARE(t.snack(), kSaved);
             QVERIFY(t.otherSince("/medImage/delete").empty());
         }},
        {"note document made by a save",
         [](TwoSessions &t) {
             t.open();
             await(t.vm->saveTepDetails());
             QCOMPARE(t.snack(), kSaved);
             const Json made = bodyJson(t.first.requestsTo("/hosp/intialState").back())["MedNoteLink"];
             QVERIFY(made.is_string());
             t.changeSession();
             t.open();
             await(t.vm->saveTepDetails());
             t.settle();
             QCOMPARE(t.snack(), kSaved);
             // The hospitalization there gets a note document of its own
             // session, never the link remembered from the other one.
             const auto notes = t.otherSince("/mednote/n32/createMednoteLink");
             QCOMPARE(notes.size(), size_t(1));
             const auto initial = t.otherSince("/hosp/intialState");
             QCOMPARE(initial.size(), size_t(1));
             QVERIFY(bodyJson(initial.back())["MedNoteLink"] != made);
             QCOMPARE(t.vm->mednoteLink(), std::optional(QString::fromStdString(bodyJson(initial.back())["MedNoteLink"].get<std::string>())));
         }},
        {"insert whose reply never came",
         [](TwoSessions &t) {
             ReplyGate gate;
             Reply lost;
             lost.drop = true;
             gate.hold(t.first.server, "POST", "/hosp", lost);
             t.startNew();
             auto save = t.vm->saveTepDetails();
             QTRY_COMPARE(t.first.requestsTo("/hosp").size(), size_t(1));
             t.first.server.on("POST", "/hosp", Reply::json(N32Backend::storeHospReply("4001", "452999")));
             t.changeSession();
             // A new admission in the new session, before the lost reply is known.
             t.startNew();
             t.win.host->messenger()->clearSnackBars();
             gate.release();
             await(std::move(save));
             t.settle();
             // Its session has ended: the new one is told nothing of it.
             QCOMPARE(t.snack(), QString());
             // The unknown insert of the other session locks nothing here.
             await(t.vm->saveTepDetails());
             t.settle();
             QCOMPARE(t.snack(), kSaved);
             QVERIFY(!t.otherSince("/hosp/intialState").empty());
         }},
        {"admission saved whole, nothing pending",
         [](TwoSessions &t) {
             t.open();
             await(t.vm->saveTepDetails());
             t.settle();
             QCOMPARE(t.snack(), kSaved);
             t.win.host->messenger()->clearSnackBars();
             // The form closes and the user is told why; with nothing left
             // unsent, nothing is said to have been lost.
             QCOMPARE(t.changeSession(), N32ViewModel::kSessionClosedText);
             QCOMPARE(t.vm->activeStep->value(), ActiveStep::search);
             QVERIFY(!t.vm->hospData().hosp);
         }},
        {"admission opened, nothing typed",
         [](TwoSessions &t) {
             t.open();
             t.win.host->messenger()->clearSnackBars();
             QCOMPARE(t.changeSession(), N32ViewModel::kSessionClosedText);
             QCOMPARE(t.vm->activeStep->value(), ActiveStep::search);
         }},
        {"admission whose save stopped part way, nothing typed since",
         [](TwoSessions &t) {
             t.open();
             t.first.server.on("POST", "/er", Reply::withStatus(500));
             await(t.vm->saveTepDetails());
             t.settle();
             t.win.host->messenger()->clearSnackBars();
             QCOMPARE(t.changeSession(), N32ViewModel::kSessionEndedText);
         }},
        {"admission open on the form",
         [](TwoSessions &t) {
             t.open();
             t.vm->commentsController->setText(QStringLiteral("Σημείωση"));
             // What was read there is not shown here, and the user is told.
             QCOMPARE(t.changeSession(), N32ViewModel::kSessionEndedText);
             QCOMPARE(t.vm->activeStep->value(), ActiveStep::search);
             QVERIFY(!t.vm->hospData().hosp);
             QCOMPARE(t.vm->amkaController->text(), QString());
             QCOMPARE(t.vm->commentsController->text(), QString());
             await(t.vm->saveTepDetails());
             t.settle();
             QCOMPARE(TwoSessions::writesSince(t.first, t.firstMark), QList<QByteArray>());
             QCOMPARE(TwoSessions::writesSince(t.second, t.secondMark), QList<QByteArray>());
         }},
    };
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestN32Backends : public QObject {
    Q_OBJECT
    PinnedClock _clock;
private Q_SLOTS:
    void cleanup() { StaffManager::instance().clear(); }
    void sessionChange_data();
    void sessionChange();
};

void TestN32Backends::sessionChange_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Change>("change");
    for (int i = 0; i < n32SwitchRows().size(); ++i) {
        QTest::addRow("%s, environment switched", n32SwitchRows()[i].name) << i << Change::environment;
        QTest::addRow("%s, another account", n32SwitchRows()[i].name) << i << Change::account;
    }
}

// Whatever the wizard kept, or a save still sends, on one backend under one
// account never reaches another backend or another account's session: the
// save stops before its next request, what waited is given back, and the
// user is told.
void TestN32Backends::sessionChange()
{
    QFETCH(int, row);
    QFETCH(Change, change);
    TwoSessions t(change);
    n32SwitchRows()[row].run(t);
}

QTEST_MAIN(TestN32Backends)
#include "tst_n32_backends.moc"

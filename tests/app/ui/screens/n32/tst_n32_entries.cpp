// Each opening of the admission wizard from its route is an entry of its own:
// a run of an entry the user left (← under the veil) neither holds up nor
// writes into the next one, and what it still says names its case.

#include "n32_fixture.h"

#include "models/legacy/navigation.h"
#include "support/reply_gate.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/n32/widgets/form_widgets/n32_text_form_field.h"
#include "ui/screens/n32/widgets/n32_page.h"
#include "ui/screens/n32/widgets/screen_widgets/admission_screen.h"
#include "ui/screens/n32/widgets/screen_widgets/search_incident_screen.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "utils/bottom_sheet_service.h"

#include "../../core/kit_test_util.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Reply = FixtureServer::Reply;
using Request = FixtureServer::Request;

// A pending admission as the backend holds it.
struct Case {
    std::string amka, er, nps, hosp, patient, surname, name;
    std::string fullName() const { return surname + " " + name; }
};
// The case left while a run of it waits, and the one opened next.
const Case kLeft{"01031212345", "1501", "452801", "3051", "10005", "Παπαδόπουλος", "Γιώργος"};
const Case kNext{"02041354321", "1502", "452802", "3052", "10006", "Νικολάου", "Μαρία"};

// Whether a query names the case, by any code it is looked up with.
bool names(const Request &r, const Case &c)
{
    for (const std::string &key : {c.amka, "\"" + c.er + "\"", "\"" + c.nps + "\""})
        if (r.body.contains(QByteArray::fromStdString(key)))
            return true;
    return false;
}

Reply erOf(const Case &c)
{
    Json row = N32Backend::erRow(c.er, c.nps, c.amka);
    row["erPatientName"] = c.fullName();
    return Reply::json(N32Backend::erReply(Json::array({row})));
}

Reply hospOf(const Case &c)
{
    Json row = N32Backend::hospRow(c.nps, c.er);
    row["Hosp"] = c.hosp;
    row["HospPatient"] = c.patient;
    return Reply::json(N32Backend::hospReply(Json::array({row})));
}

Reply patientOf(const Case &c)
{
    Json row = N32Backend::patientRow(c.amka);
    row["Patient"] = c.patient;
    row["PatientName"] = c.fullName();
    row["FatherName"] = nullptr;
    row["MotherName"] = nullptr;
    return Reply::json(N32Backend::patientReply(Json::array({row})));
}

// The wizard opened from its route over a page below it, as from the menu,
// on a backend that answers both cases; the replies to one query of the
// left case that names `heldKey` wait for the gate.
struct Entries {
    N32Backend b;
    TestWindow win{QSize(1100, 900)};
    ReplyGate gate;
    QWidget *below = new QWidget;

    QByteArray heldPath;
    std::string heldKey;

    explicit Entries(const QByteArray &path = {}, const std::string &key = {}, bool heldFails = false)
        : heldPath(path), heldKey(key)
    {
        N32Backend::signInDoctor();
        b.answerSave();
        answer("/er/detail", &erOf, Reply::json(N32Backend::erReply(Json::array(), true)), heldPath, heldKey, heldFails);
        answer("/hosp/detail", &hospOf, Reply::json(N32Backend::hospReply(Json::array(), true)), heldPath, heldKey, heldFails);
        answer("/patients/detail", &patientOf, Reply::json(N32Backend::patientReply(Json::array())), heldPath, heldKey,
               heldFails);
        win.nav->push(below);
        win.window->show();
    }
    ~Entries()
    {
        gate.release();
        (void)networkSettled();
        // The debit-note flow is app-wide: none outlives the test.
        QTRY_VERIFY(!registry().get<XreostikaViewModel>()->isRunning());
    }

    // The queries of the left case that the gate holds, once sent.
    size_t held() const
    {
        size_t n = 0;
        for (const Request &r : b.requestsTo(heldPath))
            n += r.body.contains(QByteArray::fromStdString(heldKey));
        return n;
    }

    void answer(const QByteArray &path, Reply (*reply)(const Case &), const Reply &none, const QByteArray &heldPath,
                const std::string &heldKey, bool heldFails)
    {
        const bool holds = path == heldPath;
        b.server.on("POST", path, [reply, none, holds, heldKey, heldFails, gate = gate.state](const Request &r) {
            if (holds && r.body.contains(QByteArray::fromStdString(heldKey))) {
                gate->wait();
                return heldFails ? Reply::withStatus(500) : reply(kLeft);
            }
            for (const Case *c : {&kNext, &kLeft})
                if (names(r, *c))
                    return reply(*c);
            return none;
        });
    }

    // The wizard as its route opens it.
    N32 *enter()
    {
        auto *page = qobject_cast<N32 *>(Screens::buildPage(QStringLiteral("n32")));
        if (page)
            win.nav->push(page);
        return page;
    }
    // ←, as the user presses it, whatever runs.
    void leave(N32 *page)
    {
        QVERIFY(page->scaffold()->backButton()->isVisible());
        QVERIFY(page->scaffold()->backButton()->isEnabled());
        page->scaffold()->backButton()->click();
        QTRY_COMPARE(win.nav->current(), below);
    }
    static SearchIncidentScreen *search(N32 *page)
    {
        return page->body() ? page->body()->findChild<SearchIncidentScreen *>() : nullptr;
    }
    static AdmissionScreen *admission(N32 *page) { return qobject_cast<AdmissionScreen *>(page->body()); }
    static void type(n32::OVTextFormField *field, const std::string &text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), QString::fromStdString(text));
    }
    // The search by AMKA, as typed and pressed.
    static void searchFor(N32 *page, const Case &c)
    {
        QVERIFY(search(page));
        type(search(page)->amkaField(), c.amka);
        search(page)->searchButtons().at(0)->click();
    }
    // The card the search found, continued.
    static void continueWith(N32 *page, const Case &c)
    {
        QTRY_COMPARE(search(page)->cards().size(), 1);
        QVERIFY(search(page)->cards().first()->texts().contains(QString::fromStdString(c.nps)));
        search(page)->cards().first()->continueButton()->click();
        QTRY_VERIFY(admission(page));
    }
    // A new admission, as the bar's button opens it.
    static void startNew(N32 *page)
    {
        page->actionButton()->click();
        QTRY_VERIFY(admission(page));
        QTRY_VERIFY(!page->veil());
    }
    static void typeAmka(N32 *page, const Case &c) { type(admission(page)->patientTab()->amkaField(), c.amka); }
    static QString surnameShown(N32 *page)
    {
        auto *field = qobject_cast<n32::OVTextFormField *>(admission(page)->patientTab()->patientFields().at(0));
        return field ? field->text() : QString();
    }
    QString snack() const
    {
        Messenger *m = win.host->messenger();
        return m && m->currentSnackBar() ? m->currentText() : QString();
    }
    bool sheetShown() const
    {
        for (OVModal *modal : OVModal::shownIn(win.window.get()))
            if (modal->findChild<ExecutionResultSheet *>())
                return true;
        return false;
    }
};

std::shared_ptr<N32ViewModel> vmOf(N32 *page) { return page->viewModel(); }

// A run of the case on the form, and what shows that it reached the page.
struct EntryRun {
    const char *name;
    QByteArray heldPath;
    std::string heldKey;
    // Started on the page for the case; ends once its request left.
    std::function<void(Entries &, N32 *, const Case &)> start;
    // What the page shows once the run for the case answered.
    std::function<void(Entries &, N32 *, const Case &)> shows;
};

const QList<EntryRun> &entryRuns()
{
    static const QList<EntryRun> runs{
        {"admission load", "/er/detail", "\"" + kLeft.er + "\"",
         [](Entries &e, N32 *page, const Case &c) {
             Entries::searchFor(page, c);
             Entries::continueWith(page, c);
             if (&c == &kLeft) {
                 QTRY_COMPARE(e.held(), size_t(1));
                 QVERIFY(page->veil());
             }
         },
         [](Entries &, N32 *page, const Case &c) {
             QTRY_VERIFY(!page->veil());
             QCOMPARE(Entries::admission(page)->patientTab()->amkaField()->text(), QString::fromStdString(c.amka));
             QCOMPARE(Entries::surnameShown(page), QString::fromStdString(c.surname));
         }},
        {"AMKA lookup", "/patients/detail", kLeft.amka,
         [](Entries &e, N32 *page, const Case &c) {
             Entries::startNew(page);
             const size_t before = e.b.requestsTo("/patients/detail").size();
             Entries::typeAmka(page, c);
             QTRY_COMPARE(e.b.requestsTo("/patients/detail").size(), before + 1);
             if (&c == &kLeft) {
                 QTRY_COMPARE(e.held(), size_t(1));
                 QVERIFY(page->veil());
             }
         },
         [](Entries &, N32 *page, const Case &c) {
             QTRY_COMPARE(Entries::surnameShown(page), QString::fromStdString(c.surname));
             // Found, not new: the save does not insert the patient again.
             QTRY_VERIFY(!Entries::admission(page)->patientTab()->patientFields().at(0)->isEnabled());
         }},
        {"pending-admission search", "/er/detail", kLeft.amka,
         [](Entries &e, N32 *page, const Case &c) {
             const size_t before = e.b.requestsTo("/er/detail").size();
             Entries::searchFor(page, c);
             QTRY_COMPARE(e.b.requestsTo("/er/detail").size(), before + 1);
             if (&c == &kLeft)
                 QTRY_COMPARE(e.held(), size_t(1));
         },
         [](Entries &, N32 *page, const Case &c) {
             QTRY_COMPARE(Entries::search(page)->countHeading()->text(), QStringLiteral("Προσωρινές εισαγωγές (1)"));
             QVERIFY(Entries::search(page)->cards().first()->texts().contains(QString::fromStdString(c.nps)));
         }},
    };
    return runs;
}

} // namespace

class TestN32Entries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aLeftRunNeitherHoldsNorReachesTheNextEntry_data();
    void aLeftRunNeitherHoldsNorReachesTheNextEntry();
    void aLateSaveNamesItsCase_data();
    void aLateSaveNamesItsCase();
    void debitNoteWaitsForItsAdmissionsSave_data();
    void debitNoteWaitsForItsAdmissionsSave();
};

void TestN32Entries::aLeftRunNeitherHoldsNorReachesTheNextEntry_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<bool>("left"); // false: the user waits for the run on its page
    QTest::addColumn<bool>("fails"); // the held reply is a server failure
    for (int i = 0; i < entryRuns().size(); ++i) {
        const QByteArray name = entryRuns()[i].name;
        QTest::newRow(name + ", waited for") << i << false << false;
        QTest::newRow(name + ", left, then another case") << i << true << false;
        QTest::newRow(name + ", left, then another case; the left one fails") << i << true << true;
    }
}

// Leave the wizard while a run of its case waits, open it again for another
// case: that case's own run goes out and fills the new entry, and the left
// run's answer, success or failure, shows nowhere.
void TestN32Entries::aLeftRunNeitherHoldsNorReachesTheNextEntry()
{
    QFETCH(int, run);
    QFETCH(bool, left);
    QFETCH(bool, fails);
    const EntryRun &r = entryRuns()[run];
    Entries e(r.heldPath, r.heldKey, fails);
    N32 *first = e.enter();
    QVERIFY(first);
    r.start(e, first, kLeft);
    if (QTest::currentTestFailed())
        return;
    if (!left) {
        e.gate.release();
        r.shows(e, first, kLeft);
        return;
    }
    e.leave(first);
    N32 *next = e.enter();
    QVERIFY(next);
    r.start(e, next, kNext);
    r.shows(e, next, kNext);
    if (QTest::currentTestFailed())
        return;
    e.win.host->messenger()->clearSnackBars();
    e.gate.release();
    QVERIFY(networkSettled());
    QCoreApplication::processEvents();
    r.shows(e, next, kNext);
    QCOMPARE(e.snack(), QString());
}

void TestN32Entries::aLateSaveNamesItsCase_data()
{
    QTest::addColumn<QString>("meanwhile"); // what the user does while the save waits
    QTest::addColumn<QString>("told");
    const QString named = QStringLiteral("Εισαγωγή Παπαδόπουλος Γιώργος (ΝΠΣ 452999):\nΑποθηκεύτηκε");
    QTest::newRow("stays on its page") << "stay" << QStringLiteral("Αποθηκεύτηκε");
    QTest::newRow("leaves the wizard") << "leave" << named;
    QTest::newRow("opens another case") << "other" << named;
}

// A save whose end comes after its entry was left tells its outcome on
// whatever page is shown, naming its case; on its own page it says no more
// than before, and only there is its result sheet shown.
void TestN32Entries::aLateSaveNamesItsCase()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, told);
    Entries e;
    // The save's last store answers once the gate opens.
    e.b.server.on("POST", "/hosp/intialState", e.gate.holding([](const Request &) {
        return Reply::json(N32Backend::initialStateReply(false));
    }));
    N32 *first = e.enter();
    QVERIFY(first);
    Entries::startNew(first);
    N32Backend::fillAdmission(*vmOf(first));
    QCoreApplication::processEvents();
    Entries::admission(first)->saveButton()->click();
    QTRY_VERIFY2(e.b.requestsTo("/hosp/intialState").size() == 1, qPrintable(e.snack() + QString::fromLatin1(e.b.savePaths().join(' '))));
    N32 *next = nullptr;
    if (meanwhile != QLatin1String("stay"))
        e.leave(first);
    if (meanwhile == QLatin1String("other")) {
        next = e.enter();
        QVERIFY(next);
        Entries::searchFor(next, kNext);
        Entries::continueWith(next, kNext);
        QTRY_VERIFY(!next->veil());
        QCOMPARE(Entries::surnameShown(next), QString::fromStdString(kNext.surname));
    }
    e.win.host->messenger()->clearSnackBars();
    e.gate.release();
    QTRY_VERIFY(!e.snack().isEmpty());
    QVERIFY(networkSettled());
    QCOMPARE(e.snack(), told);
    QCOMPARE(e.sheetShown(), meanwhile == QLatin1String("stay"));
    if (next) {
        // The other case's form is as it was.
        QCOMPARE(Entries::admission(next)->patientTab()->amkaField()->text(), QString::fromStdString(kNext.amka));
        QCOMPARE(Entries::surnameShown(next), QString::fromStdString(kNext.surname));
        QVERIFY(!next->veil());
    }
}

void TestN32Entries::debitNoteWaitsForItsAdmissionsSave_data()
{
    QTest::addColumn<bool>("sameAdmission"); // the entry opened while the save waits shows its admission
    QTest::newRow("its own admission's save runs") << true;
    QTest::newRow("another admission's save runs") << false;
}

// "Χρεωστικό" of an admission whose save still runs (left, and the admission
// opened again) is refused with a Greek message and sends nothing; once the
// save ended, or while another admission's save runs, it starts the note.
void TestN32Entries::debitNoteWaitsForItsAdmissionsSave()
{
    QFETCH(bool, sameAdmission);
    Entries e;
    e.b.server.on("POST", "/hosp/intialState", e.gate.holding([](const Request &) {
        return Reply::json(N32Backend::initialStateReply(false));
    }));
    // The stay keeps the id it was sent with.
    e.b.server.on("POST", "/hosp", [](const Request &r) {
        const Json body = bodyJson(r);
        const auto text = [&body](const char *key) { return body[key].is_string() ? body[key].get<std::string>() : std::string(); };
        return Reply::json(N32Backend::storeHospReply(text("Hosp"), text("HospNpsCode")));
    });
    N32 *first = e.enter();
    QVERIFY(first);
    Entries::searchFor(first, kLeft);
    Entries::continueWith(first, kLeft);
    QTRY_VERIFY(!first->veil());
    QCOMPARE(Entries::surnameShown(first), QString::fromStdString(kLeft.surname));
    auto vm = vmOf(first);
    vm->hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
    vm->referralDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
    vm->insuranceController->setText(QStringLiteral("Interamerican"));
    vm->typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
    QCoreApplication::processEvents();
    Entries::admission(first)->saveButton()->click();
    QTRY_VERIFY2(e.b.requestsTo("/hosp/intialState").size() == 1, qPrintable(e.snack() + QString::fromLatin1(e.b.savePaths().join(' '))));
    e.leave(first);
    N32 *next = e.enter();
    QVERIFY(next);
    const Case &opened = sameAdmission ? kLeft : kNext;
    Entries::searchFor(next, opened);
    Entries::continueWith(next, opened);
    QTRY_VERIFY(!next->veil());
    QCOMPARE(Entries::surnameShown(next), QString::fromStdString(opened.surname));
    QTRY_VERIFY(Entries::admission(next)->debitNoteButton()->isVisible());
    QVERIFY(Entries::admission(next)->debitNoteButton()->isEnabled());
    // The held save must still wait: nothing here waits for the network.
    QCOMPARE(e.b.requestsTo("/hosp/intialState").size(), size_t(1));

    const size_t before = e.b.requestsTo("/hosp/detail").size();
    e.win.host->messenger()->clearSnackBars();
    Entries::admission(next)->debitNoteButton()->click();
    if (sameAdmission) {
        QCOMPARE(e.snack(), N32ViewModel::kDebitNoteWaitsText);
        QVERIFY(!registry().get<XreostikaViewModel>()->isRunning());
        QCoreApplication::processEvents();
        QCOMPARE(e.b.requestsTo("/hosp/detail").size(), before);
        e.gate.release();
        QTRY_VERIFY(e.snack().contains(QStringLiteral("Αποθηκεύτηκε")));
        QVERIFY(networkSettled());
        Entries::admission(next)->debitNoteButton()->click();
    }
    // The note's flow starts by looking the stay up by its code.
    QTRY_COMPARE(e.b.requestsTo("/hosp/detail").size(), before + 1);
    QVERIFY(e.b.requestsTo("/hosp/detail").back().body.contains(QByteArray::fromStdString(opened.nps)));
}

QTEST_MAIN(TestN32Entries)
#include "tst_n32_entries.moc"

#include "../core/kit_test_util.h"

#include "support/pdf_print_recorder.h"
#include "support/reply_gate.h"
#include "support/state_folder.h"
#include "support/stepped_boot_clock.h"
#include "support/test_support.h"

#include "repositories/hosp_repository.h"
#include "repositories/note_pdf_repository.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/screens/n32/view_model/n32_save_record.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "utils/account_store.h"
#include "utils/boot_clock.h"
#include "utils/clock.h"
#include "utils/overlay_manager.h"
#include "utils/pdf_print.h"
#include "utils/session.h"
#include "utils/signal_latch.h"
#include "ui/core/widgets/ov_error.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QTextStream>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <ctime>
#include <optional>

namespace {

// The fixed "now" of every case: the evening of 10 March 2026.
const QDateTime kNow(QDate(2026, 3, 10), QTime(23, 0));

QByteArray hospReply(const QString &admission, const QString &hospId = QStringLiteral("77"))
{
    nlohmann::ordered_json row = {{"HospNpsCode", "0451"},
                                  {"HospAdmitionDate", admission.toStdString()},
                                  {"PatientName", "Ιωάννα Δήμου"},
                                  {"InsuranceName", "ΕΟΠΥΥ"},
                                  {"FamilyDoctorName", "Νίκος Ρήγας"},
                                  {"ReferralDoctorName", "Άννα Λέκκα"},
                                  {"AttendingDoctorName", "Γεώργιος Παπαδόπουλος"}};
    if (!hospId.isEmpty())
        row["Hosp"] = hospId.toStdString();
    const nlohmann::ordered_json envelope = {{"Data", {row}}, {"Errors", nlohmann::json::array()}};
    return QByteArray::fromStdString(envelope.dump());
}

QString daysAgo(int days) { return kNow.date().addDays(-days).toString(QStringLiteral("dd/MM/yyyy")); }

std::shared_ptr<XreostikaViewModel> xreostikaViewModel()
{
    return std::make_shared<XreostikaViewModel>(std::make_shared<HospRepository>(std::make_shared<HospService>()),
                                                std::make_shared<NotePdfRepository>(std::make_shared<NotePdfService>()));
}

// The page the flow starts from, shown; false when the window never showed.
bool showList(TestWindow &tw)
{
    tw.nav->push(new QLabel(QStringLiteral("λίστα")));
    tw.window->show();
    return QTest::qWaitForWindowExposed(tw.window.get());
}

// The flow for code, left running; done tells when it has ended.
QCoro::Task<> startFlow(std::shared_ptr<XreostikaViewModel> vm, QString code, bool &done)
{
    co_await vm->createNewXreostiko(std::move(code));
    done = true;
}

// The question the flow asks, once it shows; null when the flow ended without one.
OVModal *flowQuestion(QWidget *window, const bool &done)
{
    [[maybe_unused]] const bool came = QTest::qWaitFor([&] { return !OVModal::shownIn(window).isEmpty() || done; }, 5000);
    const QList<OVModal *> shown = OVModal::shownIn(window);
    return done || shown.isEmpty() ? nullptr : shown.last();
}

// A shown list page, the print dialog's stand-in and a flow pressed there,
// left running: `done` tells when it has ended.
struct PressedFlow {
    PdfPrintRecorder printer;
    TestWindow tw;
    std::shared_ptr<XreostikaViewModel> vm = xreostikaViewModel();
    bool done = false;
    std::optional<QCoro::Task<>> running;

    // False when the page never showed.
    bool press(const QString &code = QStringLiteral("0451"))
    {
        if (!showList(tw))
            return false;
        running.emplace(startFlow(vm, code, done));
        return true;
    }
    // The question the flow asks, once it shows; null when it ended without one.
    OVModal *question() { return flowQuestion(tw.window.get(), done); }
    QString shown() const
    {
        Messenger *m = tw.host->messenger();
        return m->currentSnackBar() ? m->currentText() : QString();
    }
};

// The create call gets no reply the first time (its outcome unknown), and
// the note after that.
void createFirstGetsNoReply(FixtureServer &server, const QByteArray &pdf)
{
    FixtureServer::Reply dropped;
    dropped.drop = true;
    server.onSequence("POST", "/notePdf/createNotePdf", {dropped, FixtureServer::Reply::text(pdf, "application/pdf")});
}

// A shown list page, the print dialog's stand-in and the flow, for a first
// press whose create gets no reply (createFirstGetsNoReply): the note may exist.
struct UnansweredFirstPress {
    PdfPrintRecorder printer;
    TestWindow tw;
    std::shared_ptr<XreostikaViewModel> vm = xreostikaViewModel();

    // The press; false when the page never showed or the press did not end
    // with the user told that the note may exist.
    bool press(const FixtureServer &server)
    {
        if (!showList(tw))
            return false;
        await(vm->createNewXreostiko(QStringLiteral("0451")));
        return server.requestsTo("/notePdf/createNotePdf").size() == 1
            && tw.host->messenger()->currentText() == OVError::kOutcomeUnknownText && printer.jobs.isEmpty();
    }
};

void answerQuestion(OVModal *question, const QString &answer)
{
    question->findChild<QPushButton *>(answer == u"confirm" ? "ovConfirmYes" : "ovConfirmNo")->click();
}

// The stay's lookup and a count of counted notes (0 until set), and a create
// whose first call waits for `created` to open.
void noteBackend(FixtureServer &server, const ReplyGate &created, std::shared_ptr<std::atomic<bool>> counted)
{
    server.on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
    server.on("GET", "/notePdf/numberOfNotePdfs/77", [counted](const FixtureServer::Request &) {
        return FixtureServer::Reply::text(*counted ? "1" : "0", "text/plain");
    });
    auto first = std::make_shared<std::atomic<bool>>(true);
    const QByteArray pdf = makePdf(1);
    server.on("POST", "/notePdf/createNotePdf", [first, pdf, gate = created.state](const FixtureServer::Request &) {
        if (first->exchange(false))
            gate->wait();
        return FixtureServer::Reply::text(pdf, "application/pdf");
    });
}

// One window's note, and what another window of the account is told or
// asked when it presses for the same stay.
struct NoteWindowRow {
    const char *name;
    // The first window's create is still on its way (else it stored it).
    bool onItsWay = false;
    // The count shows the stored note.
    bool counted = false;
    // How far the wall clock and the boot clock have moved by the press.
    qint64 wallStep = 0;
    qint64 bootStep = 0;
    QString told = {};
    QString question = {};
    int creates = 1;
};

const QList<NoteWindowRow> &noteWindowRows()
{
    static const qint64 minute = 60 * 1000;
    static const QList<NoteWindowRow> rows{
        {"while its create is on its way", true, false, 0, 0, XreostikaViewModel::kMakingText},
        // Time synchronisation, or a machine waking, moves the wall clock:
        // the create is still on its way.
        {"while its create is on its way, the wall clock 8 minutes on", true, false, 8 * minute, 1000,
         XreostikaViewModel::kMakingText},
        {"made, not counted yet", false, false, 0, 0, XreostikaViewModel::kMadeText},
        {"made and counted", false, true, 0, 0, {}, XreostikaViewModel::confirmationText(2), 2},
        // A count asked after the note was stored that does not show it is
        // a read that lags, not the backend's word that there is none.
        {"made, the count asked a minute later", false, false, minute, minute, XreostikaViewModel::kMadeText},
        {"made, not counted past a request's time", false, false, 10 * minute, WriterMark::lifeMs() + 1000, {},
         XreostikaViewModel::kMadeNotCountedText.arg(QStringLiteral("10/03/2026 23:00")), 2},
    };
    return rows;
}

const char kNoteWriter[] = "--debit-note-writer";

// A second window of the account, as a process of its own: presses for the
// note of stay 77 on the backend at url, with the record folder given, and
// prints how many notes it printed and what it said.
int noteWriter(const QStringList &arguments)
{
    if (arguments.size() < 4)
        return 2;
    Config::overrideHost(arguments[2]);
    AccountStore::setFolder(arguments[3]);
    signInAs(QStringLiteral("Γεώργιος Παπαδόπουλος"));
    Clock::setOverride([] { return kNow; });
    PdfPrintRecorder printer;
    TestWindow tw;
    if (!showList(tw))
        return 3;
    auto vm = xreostikaViewModel();
    await(vm->createNewXreostiko(QStringLiteral("0451")));
    (void)networkSettled();
    Messenger *m = tw.host->messenger();
    QTextStream(stdout) << printer.jobs.size() << '\n' << (m->currentSnackBar() ? m->currentText() : QString()) << Qt::flush;
    return 0;
}

} // namespace

class TstXreostika : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // What the flow keeps for the account goes to a folder of the test's.
        _kept = std::make_unique<ScopedStateFolder>();
        _server = std::make_unique<FixtureServer>();
        Config::overrideHost(_server->baseUrl());
        signInAs(QStringLiteral("Γεώργιος Παπαδόπουλος"));
        Clock::setOverride([] { return kNow; });
    }
    void cleanup()
    {
        Clock::setOverride({});
        _server.reset();
        _kept.reset();
    }

    void flow_data()
    {
        QTest::addColumn<QString>("npsCode");
        QTest::addColumn<QByteArray>("hosp");
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("createStatus");
        QTest::addColumn<QString>("answer");       // "confirm", "cancel", or "" when no question is due
        QTest::addColumn<QString>("shownDays");    // the value in the question, when one is asked
        QTest::addColumn<QStringList>("requests"); // the paths asked, in order
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("snack");        // a text the snack bar holds, or "" for none

        const QStringList all{"/hosp/detail", "/notePdf/numberOfNotePdfs/77", "/notePdf/createNotePdf"};
        const QStringList noCreate = all.mid(0, 2);
        QTest::newRow("no earlier notes") << "0451" << hospReply(daysAgo(1)) << QByteArray("0") << 200 << ""
                                          << "" << all << true << "";
        QTest::newRow("two notes, five days") << "0451" << hospReply(daysAgo(5)) << QByteArray("2") << 200
                                              << "confirm" << "1" << all << true << "";
        QTest::newRow("one note, four days") << "0451" << hospReply(daysAgo(4)) << QByteArray("1") << 200
                                             << "confirm" << "-1" << all << true << "";
        QTest::newRow("one note, today") << "0451" << hospReply(daysAgo(0)) << QByteArray("1") << 200 << "confirm"
                                         << "3" << all << true << "";
        QTest::newRow("empty admission date is now") << "0451" << hospReply(QString()) << QByteArray("1") << 200
                                                     << "confirm" << "3" << all << true << "";
        QTest::newRow("two days 23 hours") << "0451" << hospReply(daysAgo(2)) << QByteArray("1") << 200
                                           << "confirm" << "1" << all << true << "";
        QTest::newRow("cancel") << "0451" << hospReply(daysAgo(1)) << QByteArray("1") << 200 << "cancel" << "2"
                                << noCreate << false << "";
        QTest::newRow("create 500") << "0451" << hospReply(daysAgo(1)) << QByteArray("0") << 500 << "" << ""
                                    << all << false << OVError::kServerFailureText;
        QTest::newRow("count not an integer") << "0451" << hospReply(daysAgo(1)) << QByteArray("δύο") << 200
                                              << "" << "" << noCreate << false << OVError::kFailureText;
        QTest::newRow("empty code") << "  " << hospReply(daysAgo(1)) << QByteArray("0") << 200 << "" << ""
                                    << QStringList{} << false << XreostikaViewModel::kNoNpsCode;
        QTest::newRow("no row") << "0451" << QByteArray(R"({"Data":[],"Errors":[]})") << QByteArray("0") << 200
                                << "" << "" << QStringList{"/hosp/detail"} << false
                                << XreostikaViewModel::notFoundText("0451");
        QTest::newRow("row without id") << "0451" << hospReply(daysAgo(1), QString()) << QByteArray("0") << 200
                                        << "" << "" << QStringList{"/hosp/detail"} << false
                                        << XreostikaViewModel::notFoundText("0451");
        QTest::newRow("unreadable admission date") << "0451" << hospReply("5 Μαρτίου") << QByteArray("0") << 200
                                                   << "" << "" << noCreate << false
                                                   << XreostikaViewModel::kBadAdmissionDate;
        // A count no stay could reach is no count: nothing is asked or made.
        QTest::newRow("count past any stay") << "0451" << hospReply(daysAgo(1)) << QByteArray("10001") << 200 << ""
                                             << "" << noCreate << false << XreostikaViewModel::kBadNoteCount;
        QTest::newRow("count whose triple overflows") << "0451" << hospReply(daysAgo(1))
                                                      << QByteArray("3074457345618258603") << 200 << "" << ""
                                                      << noCreate << false << XreostikaViewModel::kBadNoteCount;
        QTest::newRow("negative count") << "0451" << hospReply(daysAgo(1)) << QByteArray("-1") << 200 << "" << ""
                                        << noCreate << false << XreostikaViewModel::kBadNoteCount;
    }

    // The days the last note still covers count calendar days: a spring
    // clock change takes an hour, not a day, and no year, however far off,
    // makes the count overflow.
    void questionCountsCalendarDays_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("shownDays");
        // Athens moves its clocks on in the night of 29 March 2026.
        QTest::newRow("across the spring clock change") << QDateTime(QDate(2026, 3, 30), QTime(0, 30)) << "27/03/2026"
                                                       << "0";
        // 400 Gregorian years hold exactly 146097 days.
        QTest::newRow("an admission 400000 years ahead") << kNow << "10/03/402026" << "146097003";
    }
    void questionCountsCalendarDays()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, admission);
        QFETCH(QString, shownDays);
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Athens");
        tzset();
        const auto restoreZone = qScopeGuard([zone] {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            tzset();
        });
        Clock::setOverride([now] { return now; });
        _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(admission)));
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("1", "text/plain"));
        PressedFlow flow;
        QVERIFY(flow.press());
        OVModal *modal = flow.question();
        QVERIFY(modal);
        const QString text = modal->findChild<QLabel *>("ovDialogText")->text();
        QVERIFY2(text.endsWith(QStringLiteral("χωρούν ") + shownDays + QStringLiteral(" ημέρες.")), qPrintable(text));
        answerQuestion(modal, QStringLiteral("cancel"));
        QTRY_VERIFY(flow.done);
        QVERIFY(_server->requestsTo("/notePdf/createNotePdf").empty());
    }

    void flow()
    {
        QFETCH(QString, npsCode);
        QFETCH(QByteArray, hosp);
        QFETCH(QByteArray, count);
        QFETCH(int, createStatus);
        QFETCH(QString, answer);
        QFETCH(QString, shownDays);
        QFETCH(QStringList, requests);
        QFETCH(bool, printed);
        QFETCH(QString, snack);

        const QByteArray pdf = makePdf(1);
        _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hosp));
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text(count, "text/plain"));
        _server->on("POST", "/notePdf/createNotePdf",
                    createStatus == 200 ? FixtureServer::Reply::text(pdf, "application/pdf")
                                        : FixtureServer::Reply::withStatus(createStatus));
        PressedFlow flow;
        QVERIFY(flow.press(npsCode));

        if (!answer.isEmpty()) {
            OVModal *modal = flow.question();
            QVERIFY(modal);
            // The question is asked without the veil.
            QVERIFY(!OverlayManager::current());
            const QString text = modal->findChild<QLabel *>("ovDialogText")->text();
            QVERIFY2(text.endsWith(QStringLiteral("χωρούν ") + shownDays + QStringLiteral(" ημέρες.")), qPrintable(text));
            QVERIFY(!modal->isDismissible());
            answerQuestion(modal, answer);
        }
        QTRY_VERIFY(flow.done);

        QStringList asked;
        for (const auto &r : _server->requests())
            asked << QString::fromLatin1(r.path);
        QCOMPARE(asked, requests);
        QCOMPARE(flow.printer.jobs.size(), printed ? 1 : 0);
        if (printed)
            QCOMPARE(flow.printer.jobs.first().pdf, pdf);
        QVERIFY(!OverlayManager::current());
        const QString shown = flow.tw.host->messenger()->currentText();
        if (snack.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
        else
            QVERIFY2(shown.contains(snack), qPrintable(shown));
    }

    void secondFlowWhileOneRuns_data()
    {
        QTest::addColumn<QString>("stage"); // where the first flow is when the second is started
        QTest::newRow("the lookup") << "lookup";
        QTest::newRow("the question") << "question";
        QTest::newRow("the print dialog") << "print";
    }
    // A start while a flow runs starts nothing, wherever that flow is: the
    // flows share the stay and its count, so a second one could bill the
    // first one's stay. Once the first has ended, a flow starts again.
    void secondFlowWhileOneRuns()
    {
        QFETCH(QString, stage);
        ReplyGate lookup;
        if (stage == u"lookup")
            lookup.hold(*_server, "POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        else
            _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        // The backend counts every note it made.
        auto made = std::make_shared<std::atomic<int>>(stage == u"question" ? 1 : 0);
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", [made](const FixtureServer::Request &) {
            return FixtureServer::Reply::text(QByteArray::number(made->load()), "text/plain");
        });
        const QByteArray pdf = makePdf(1);
        _server->on("POST", "/notePdf/createNotePdf", [made, pdf](const FixtureServer::Request &) {
            ++*made;
            return FixtureServer::Reply::text(pdf, "application/pdf");
        });
        // The print dialog stays open until the test lets it answer.
        OVSignalLatch dialogAnswers;
        if (stage != u"print")
            dialogAnswers.end();
        int printJobs = 0;
        PdfPrint::setHandler([&](QByteArray, QString) -> QCoro::Task<PrintOutcome> {
            ++printJobs;
            co_await dialogAnswers.ended();
            co_return PrintOutcome{PrintOutcome::Kind::Printed, {}};
        });
        const auto noPrinter = qScopeGuard([] { PdfPrint::setHandler({}); });
        TestWindow tw;
        QVERIFY(showList(tw));
        auto vm = xreostikaViewModel();
        bool firstDone = false;
        auto first = startFlow(vm, QStringLiteral("0451"), firstDone);
        OVModal *question = nullptr;
        if (stage == u"lookup")
            QTRY_COMPARE(_server->requestsTo("/hosp/detail").size(), size_t(1));
        else if (stage == u"question") {
            question = flowQuestion(tw.window.get(), firstDone);
            QVERIFY(question);
        } else
            QTRY_COMPARE(printJobs, 1);
        QVERIFY(vm->isRunning());

        bool secondDone = false;
        auto second = startFlow(vm, QStringLiteral("0999"), secondDone);
        QVERIFY(secondDone);
        // It says nothing, and the first flow's veil stays while it works.
        QCOMPARE(tw.host->messenger()->currentText(), QString());
        QCOMPARE(OverlayManager::current() != nullptr, stage == u"lookup");
        lookup.release();
        if (question)
            answerQuestion(question, QStringLiteral("confirm"));
        dialogAnswers.end();
        QTRY_VERIFY(firstDone);
        QVERIFY(!vm->isRunning());
        QCOMPARE(_server->requestsTo("/hosp/detail").size(), size_t(1));
        QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(1));
        QCOMPARE(QString::fromStdString(bodyJson(_server->requestsTo("/notePdf/createNotePdf").front()).at("nps")),
                 QStringLiteral("0451"));
        QCOMPARE(printJobs, 1);

        // The first flow's note counts now: the next one is asked about.
        bool thirdDone = false;
        auto third = startFlow(vm, QStringLiteral("0451"), thirdDone);
        OVModal *again = flowQuestion(tw.window.get(), thirdDone);
        QVERIFY(again);
        answerQuestion(again, QStringLiteral("confirm"));
        QTRY_VERIFY(thirdDone);
        QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(2));
    }

    // The create call carries the looked-up hospitalization, key by key.
    void createBodyNamesTheHospitalization()
    {
        _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("0", "text/plain"));
        _server->on("POST", "/notePdf/createNotePdf", FixtureServer::Reply::text(makePdf(1), "application/pdf"));
        PdfPrintRecorder printer;
        auto vm = xreostikaViewModel();
        await(vm->createNewXreostiko(QStringLiteral("0451 ")));
        const auto reqs = _server->requests();
        QCOMPARE(reqs.size(), 3);
        // The code is looked up as the caller holds it.
        QCOMPARE(QString::fromStdString(nlohmann::json::parse(reqs[0].body.toStdString()).at("HospNpsCode")),
                 QString("0451 "));
        const auto body = nlohmann::ordered_json::parse(reqs[2].body.toStdString());
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys.mid(0, 8), (QStringList{"admissionDate", "hosp", "patient", "insurance", "pediatrician",
                                              "recommend", "therapist", "nps"}));
        QCOMPARE(QString::fromStdString(body.at("pediatrician")), QString("Νίκος Ρήγας"));
        QCOMPARE(QString::fromStdString(body.at("therapist")), QString("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(QString::fromStdString(body.at("nps")), QString("0451"));
        QCOMPARE(printer.jobs.size(), 1);
        QVERIFY(vm->hospData().toString().startsWith(QStringLiteral("[hosp: 77 | nps: 0451 | admissionDate: ")));
    }

    void createWithoutReply_data()
    {
        QTest::addColumn<QByteArray>("secondHosp"); // the hospitalization the second press finds
        QTest::addColumn<QByteArray>("count");      // the count of its notes the second press reads
        QTest::addColumn<QString>("question");      // what the second press asks; "" when nothing is due
        QTest::addColumn<QString>("answer");        // to the second press's question
        QTest::addColumn<int>("creates");           // create requests the fixture received in all
        QTest::addColumn<int>("printed");
        const QString unknown = OVError::kOutcomeUnknownText;
        QTest::newRow("same stay, the user stops") << QByteArray("77") << QByteArray("0") << unknown << "cancel" << 1 << 0;
        QTest::newRow("same stay, the user goes on") << QByteArray("77") << QByteArray("0") << unknown << "confirm" << 2 << 1;
        QTest::newRow("another stay") << QByteArray("78") << QByteArray("0") << QString() << "" << 2 << 1;
        // The count shows the note the first press sent: it was stored, and
        // the question is the one any stay with a note asks (one note, two
        // of its three days left after a day's stay).
        QTest::newRow("same stay, the count shows the note")
            << QByteArray("77") << QByteArray("1") << XreostikaViewModel::confirmationText(2) << "cancel" << 1 << 0;
    }
    // A note whose create got no reply may exist: the user reads so. While
    // its request may still reach the backend, a later press for the same
    // stay, in this window too, sends nothing and says until when; after
    // that it asks before it sends another, even while the count still shows
    // none. Once the backend's count shows it, it is known to be stored.
    void createWithoutReply()
    {
        QFETCH(QByteArray, secondHosp);
        QFETCH(QByteArray, count);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(int, creates);
        QFETCH(int, printed);
        const QByteArray pdf = makePdf(1);
        _server->onSequence("POST", "/hosp/detail",
                            {FixtureServer::Reply::json(hospReply(daysAgo(1))),
                             FixtureServer::Reply::json(hospReply(daysAgo(1), QString::fromLatin1(secondHosp)))});
        _server->onSequence("GET", "/notePdf/numberOfNotePdfs/77",
                            {FixtureServer::Reply::text("0", "text/plain"), FixtureServer::Reply::text(count, "text/plain")});
        _server->on("GET", "/notePdf/numberOfNotePdfs/78", FixtureServer::Reply::text("0", "text/plain"));
        createFirstGetsNoReply(*_server, pdf);
        UnansweredFirstPress first;
        QVERIFY(first.press(*_server));

        SteppedBootClock boot;
        if (question == OVError::kOutcomeUnknownText) {
            bool landingDone = false;
            auto landing = startFlow(first.vm, QStringLiteral("0451"), landingDone);
            QVERIFY(!flowQuestion(first.tw.window.get(), landingDone));
            QTRY_VERIFY(landingDone);
            const QString said = first.tw.host->messenger()->currentText();
            QVERIFY2(said.startsWith(XreostikaViewModel::kMayLandText.left(XreostikaViewModel::kMayLandText.indexOf(u"%1"))),
                     qPrintable(said));
            QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(1));
            boot.pastLanding();
        }
        bool done = false;
        auto running = startFlow(first.vm, QStringLiteral("0451"), done);
        OVModal *asked = flowQuestion(first.tw.window.get(), done);
        QCOMPARE(asked != nullptr, !question.isEmpty());
        if (asked) {
            // Answered before it is checked: a flow left asking would outlive the case.
            const QString text = asked->findChild<QLabel *>("ovDialogText")->text();
            answerQuestion(asked, answer);
            QCOMPARE(text, question);
        }
        QTRY_VERIFY(done);
        QVERIFY(OVModal::shownIn(first.tw.window.get()).isEmpty());
        QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(creates));
        QCOMPARE(first.printer.jobs.size(), printed);
        QVERIFY(!OverlayManager::current());
    }

    // A create that got no reply, or a reply that is no note, is asked about
    // as what it was: this window's without a reply, this window's answered
    // with something else, or another window's (this one sent nothing).
    void unansweredCreateIsAskedAsWhose_data()
    {
        QTest::addColumn<bool>("answered");     // the first create's reply came, and is no note
        QTest::addColumn<bool>("otherWindow");  // the second press is another window's
        QTest::addColumn<QString>("question");
        QTest::newRow("this window's, no reply") << false << false << OVError::kOutcomeUnknownText;
        QTest::newRow("this window's, a page instead of the note") << true << false << OVError::kOutcomeUnconfirmedText;
        QTest::newRow("another window's, no reply") << false << true << XreostikaViewModel::kOtherMayExistText;
    }
    void unansweredCreateIsAskedAsWhose()
    {
        QFETCH(bool, answered);
        QFETCH(bool, otherWindow);
        QFETCH(QString, question);
        _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("0", "text/plain"));
        FixtureServer::Reply first = FixtureServer::Reply::text("<html><body>Σφάλμα πύλης</body></html>", "text/html");
        first.drop = !answered;
        _server->onSequence("POST", "/notePdf/createNotePdf", {first, FixtureServer::Reply::text(makePdf(1), "application/pdf")});
        PressedFlow flow;
        QVERIFY(flow.press());
        QTRY_VERIFY(flow.done);
        QCOMPARE(flow.shown(), answered ? OVError::kOutcomeUnconfirmedText : OVError::kOutcomeUnknownText);
        auto vm = otherWindow ? xreostikaViewModel() : flow.vm;
        // Asked only once it can no longer land: until then, whoever sent
        // it, nothing goes.
        bool landingDone = false;
        auto landing = startFlow(vm, QStringLiteral("0451"), landingDone);
        QVERIFY(!flowQuestion(flow.tw.window.get(), landingDone));
        QTRY_VERIFY(landingDone);
        QVERIFY2(flow.shown().startsWith(XreostikaViewModel::kMayLandText.left(XreostikaViewModel::kMayLandText.indexOf(u"%1"))),
                 qPrintable(flow.shown()));
        QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(1));
        SteppedBootClock boot;
        boot.pastLanding();
        bool done = false;
        auto again = startFlow(vm, QStringLiteral("0451"), done);
        OVModal *asked = flowQuestion(flow.tw.window.get(), done);
        QVERIFY(asked);
        const QString text = asked->findChild<QLabel *>("ovDialogText")->text();
        answerQuestion(asked, QStringLiteral("cancel"));
        QTRY_VERIFY(done);
        QCOMPARE(text, question);
        QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(1));
    }

    // The mark of a note whose create got no reply belongs to the backend and
    // the account it was sent to: another environment's or account's press
    // for a stay of the same id sends its note without the question, and the
    // mark's own session still asks.
    void unknownNoteBelongsToItsSession_data()
    {
        sessionEndRows();
    }
    void unknownNoteBelongsToItsSession()
    {
        QFETCH(QString, how);
        const QByteArray pdf = makePdf(1);
        FixtureServer other;
        for (FixtureServer *s : {_server.get(), &other}) {
            s->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
            s->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("0", "text/plain"));
            s->on("POST", "/notePdf/createNotePdf", FixtureServer::Reply::text(pdf, "application/pdf"));
        }
        createFirstGetsNoReply(*_server, pdf);
        UnansweredFirstPress first;
        QVERIFY(first.press(*_server));

        const auto back = [&] {
            if (how == u"environment")
                Config::overrideHost(_server->baseUrl());
            else
                signInAs(QStringLiteral("Γεώργιος Παπαδόπουλος"));
        };
        endSession(how, other.baseUrl());
        bool done = false;
        auto underOther = startFlow(first.vm, QStringLiteral("0451"), done);
        QVERIFY2(!flowQuestion(first.tw.window.get(), done), "another session was asked about this one's note");
        QTRY_VERIFY(done);
        QCOMPARE(first.printer.jobs.size(), 1);

        back();
        SteppedBootClock boot;
        boot.pastLanding();
        bool doneAgain = false;
        auto underFirst = startFlow(first.vm, QStringLiteral("0451"), doneAgain);
        OVModal *question = flowQuestion(first.tw.window.get(), doneAgain);
        QVERIFY(question);
        QCOMPARE(question->findChild<QLabel *>("ovDialogText")->text(), OVError::kOutcomeUnknownText);
        answerQuestion(question, QStringLiteral("cancel"));
        QTRY_VERIFY(doneAgain);
        // The first account's one note, and the other account's at the same backend.
        QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(how == u"environment" ? 1 : 2));
    }

    // A flow that the end of its session overtakes sends nothing more, to
    // either backend or under either account, prints nothing, and says why as
    // the session ends, never in the next one (a question it was asking goes
    // with the session, and the flow with it).
    void flowOvertakenBySessionEnd_data()
    {
        QTest::addColumn<QString>("stage"); // the step in flight when the session ends
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("sent"); // what reached the first backend in all
        QTest::addColumn<QString>("told"); // what the end of the session says
        const QStringList lookup{"/hosp/detail"};
        const QStringList count{"/hosp/detail", "/notePdf/numberOfNotePdfs/77"};
        const QStringList create{"/hosp/detail", "/notePdf/numberOfNotePdfs/77", "/notePdf/createNotePdf"};
        for (const QString &how : sessionEnds()) {
            const char *end = sessionEndText(how);
            QTest::addRow("the lookup, %s", end) << "lookup" << how << lookup << SessionScope::kChangedText;
            QTest::addRow("the count, %s", end) << "count" << how << count << SessionScope::kChangedText;
            QTest::addRow("the question, %s", end) << "question" << how << count << QString();
            QTest::addRow("the create, %s", end) << "create" << how << create
                                                 << XreostikaViewModel::kMakingAtSessionEndText.arg("0451");
        }
    }
    void flowOvertakenBySessionEnd()
    {
        QFETCH(QString, stage);
        QFETCH(QString, how);
        QFETCH(QStringList, sent);
        QFETCH(QString, told);
        FixtureServer other;
        ReplyGate gate;
        const auto route = [&](const QByteArray &method, const QByteArray &path, const QString &held,
                               FixtureServer::Reply reply) {
            if (stage == held)
                gate.hold(*_server, method, path, reply);
            else
                _server->on(method, path, reply);
        };
        route("POST", "/hosp/detail", "lookup", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        route("GET", "/notePdf/numberOfNotePdfs/77", "count",
              FixtureServer::Reply::text(stage == u"question" ? "1" : "0", "text/plain"));
        route("POST", "/notePdf/createNotePdf", "create", FixtureServer::Reply::text(makePdf(1), "application/pdf"));
        PressedFlow flow;
        QVERIFY(flow.press());
        if (stage == u"question")
            QVERIFY(flow.question());
        else
            QTRY_COMPARE(_server->requests().size(), size_t(sent.size()));

        const auto shown = [&flow] { return flow.shown(); };
        QCOMPARE(endSessionSaying(how, other.baseUrl(), shown), told);
        // The next account cannot answer the last one's question.
        QVERIFY(OVModal::shownIn(flow.tw.window.get()).isEmpty());
        gate.release();
        QTRY_VERIFY(flow.done);
        QVERIFY(networkSettled());

        QStringList asked;
        for (const auto &r : _server->requests())
            asked << QString::fromLatin1(r.path);
        QCOMPARE(asked, sent);
        QVERIFY(other.requests().empty());
        QVERIFY(flow.printer.jobs.isEmpty());
        QVERIFY(!OverlayManager::current());
        // The flow's end added nothing: the next account sees nothing, the
        // same account on the other backend what its switch said.
        QCOMPARE(flow.shown(), how == u"environment" ? told : QString());
    }

    // A claim the end of its session overtakes while it waits for the record
    // goes with the flow: nothing is sent, and another window of the account
    // may make the note at once rather than wait for one never sent.
    void claimOvertakenBySessionEnd_data()
    {
        sessionEndRows();
    }
    void claimOvertakenBySessionEnd()
    {
        QFETCH(QString, how);
        FixtureServer other;
        _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("1", "text/plain"));
        _server->on("POST", "/notePdf/createNotePdf", FixtureServer::Reply::text(makePdf(2), "application/pdf"));
        // What another window asks of the record: nothing is made or on its way.
        const SessionKey key = Session::key();
        N32NoteAsk ask;
        ask.hosp = QStringLiteral("77");
        ask.count = 1;
        ask.countAsked = BootClock::now();
        ask.writer = QStringLiteral("another window");
        ask.dryRun = true;
        // An admission of another stay, so that the record and its lock exist.
        N32RecordedSave save;
        save.id = QStringLiteral("another");
        save.hosp = QStringLiteral("78");
        save.patient = QStringLiteral("10006");
        save.steps.fill(N32StepOutcome::stored);
        N32SaveRecord::put(key, save);
        const QStringList files =
            QDir(AccountStore::folder()).entryList({QStringLiteral("admission-saves-*.json")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QLockFile lock(QDir(AccountStore::folder()).filePath(files.first()) + QStringLiteral(".lock"));
        PressedFlow flow;
        QVERIFY(flow.press());
        OVModal *question = flow.question();
        QVERIFY(question);
        // Another window holds the record as the user confirms: the claim waits.
        QVERIFY(lock.tryLock(0));
        answerQuestion(question, QStringLiteral("confirm"));
        QTest::qWait(300);
        QVERIFY(!flow.done);
        endSession(how, other.baseUrl());
        lock.unlock();
        QTRY_VERIFY(flow.done);
        QVERIFY(networkSettled());

        QVERIFY(_server->requestsTo("/notePdf/createNotePdf").empty());
        QVERIFY(other.requests().empty());
        QVERIFY(flow.printer.jobs.isEmpty());
        const Result<N32NoteAnswer> next = await(N32SaveRecord::claimDebitNote(key, ask));
        QVERIFY(next.isOk());
        QCOMPARE(int(next.value().claim), int(N32NoteClaim::send));
    }

    // A print that fails is said; the note was made all the same.
    void failedPrintIsShown()
    {
        _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("0", "text/plain"));
        _server->on("POST", "/notePdf/createNotePdf", FixtureServer::Reply::text(makePdf(1), "application/pdf"));
        PdfPrintRecorder printer;
        printer.answer = PrintOutcome::failed(QStringLiteral("Ο εκτυπωτής δεν απαντά."));
        TestWindow tw;
        tw.nav->push(new QLabel(QStringLiteral("λίστα")));
        tw.window->show();
        auto vm = xreostikaViewModel();
        await(vm->createNewXreostiko(QStringLiteral("0451")));
        QCOMPARE(tw.host->messenger()->currentText(), QString("Ο εκτυπωτής δεν απαντά."));
        QVERIFY(!OverlayManager::current());
    }

    // The account's folder cannot be written at all (a file stands where it
    // should be): no window can be kept apart from this one's note, which is
    // made once without the record, printed, and said so with the folder.
    void noteGoesOnceWhereTheFolderCannotBeWritten()
    {
        _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("0", "text/plain"));
        _server->on("POST", "/notePdf/createNotePdf", FixtureServer::Reply::text(makePdf(1), "application/pdf"));
        const QString notAFolder = AccountStore::folder() + QStringLiteral("-not-a-folder");
        {
            QFile file(notAFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString before = AccountStore::setFolder(notAFolder);
        const auto back = qScopeGuard([&before, &notAFolder] {
            AccountStore::setFolder(before);
            QFile::remove(notAFolder);
        });
        PressedFlow flow;
        QVERIFY(flow.press());
        QTRY_VERIFY(flow.done);
        QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(1));
        QCOMPARE(flow.printer.jobs.size(), 1);
        QVERIFY2(flow.shown().contains(AccountStore::unguardedText(XreostikaViewModel::kUnguardedWhat)), qPrintable(flow.shown()));
    }

    // Two windows of the account press for the same stay: while one's create
    // is on its way (whatever the wall clock does), and after it stored a
    // note the count does not show yet, the other is told and sends nothing;
    // once the count shows it, the other asks as for any note already made,
    // and a note stored longer ago than a read may lag, still not counted,
    // is asked about before another.
    void oneNotePerStayAcrossWindows_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < noteWindowRows().size(); ++i)
            QTest::newRow(noteWindowRows()[i].name) << i;
    }
    void oneNotePerStayAcrossWindows()
    {
        QFETCH(int, row);
        const NoteWindowRow &r = noteWindowRows()[row];
        auto counted = std::make_shared<std::atomic<bool>>(false);
        ReplyGate created;
        noteBackend(*_server, created, counted);
        PdfPrintRecorder printer;
        TestWindow tw;
        QVERIFY(showList(tw));
        auto a = xreostikaViewModel();
        auto b = xreostikaViewModel();
        bool aDone = false;
        auto aFlow = startFlow(a, QStringLiteral("0451"), aDone);
        QTRY_COMPARE(_server->requestsTo("/notePdf/createNotePdf").size(), size_t(1));
        if (!r.onItsWay) {
            created.release();
            QTRY_VERIFY(aDone);
            *counted = r.counted;
        }
        Clock::setOverride([step = r.wallStep] { return kNow.addMSecs(step); });
        SteppedBootClock boot(r.bootStep);
        tw.host->messenger()->clearSnackBars();
        bool bDone = false;
        auto bFlow = startFlow(b, QStringLiteral("0451"), bDone);
        if (!r.question.isEmpty()) {
            OVModal *question = flowQuestion(tw.window.get(), bDone);
            QVERIFY(question);
            const QString asked = question->findChild<QLabel *>("ovDialogText")->text();
            answerQuestion(question, QStringLiteral("confirm"));
            QCOMPARE(asked, r.question);
        }
        QTRY_VERIFY(bDone);
        if (!r.told.isEmpty())
            QCOMPARE(tw.host->messenger()->currentText(), r.told);
        QVERIFY(!OverlayManager::current());
        created.release();
        QTRY_VERIFY(aDone);
        QCOMPARE(int(_server->requestsTo("/notePdf/createNotePdf").size()), r.creates);
        QCOMPARE(printer.jobs.size(), r.creates);
    }

    // The same with the other window a process of its own, as a second
    // window of the client is: while its create is on its way this one is
    // told and sends nothing, and that window prints its note. Once its
    // process is gone (killed while its create was held at the backend),
    // the create may still land until its longest time has passed: this one
    // is told so, and when, and sends nothing; after that time, a count that
    // shows the note asks as for any note made, and one that does not asks
    // as for a note that may exist.
    void oneNotePerStayAcrossProcesses_data()
    {
        QTest::addColumn<bool>("gone");    // the other process is killed while its create is held
        QTest::addColumn<bool>("counted"); // the backend, given the held create, counts its note
        QTest::newRow("the other window runs") << false << false;
        QTest::newRow("the other window gone, its note counted later") << true << true;
        QTest::newRow("the other window gone, its note never counted") << true << false;
    }
    void oneNotePerStayAcrossProcesses()
    {
        QFETCH(bool, gone);
        QFETCH(bool, counted);
        ReplyGate created;
        auto shows = std::make_shared<std::atomic<bool>>(false);
        noteBackend(*_server, created, shows);
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kNoteWriter), _server->baseUrl(), AccountStore::folder()});
        QVERIFY(other.waitForStarted());
        const auto creates = [this] { return int(_server->requestsTo("/notePdf/createNotePdf").size()); };
        QTRY_VERIFY_WITH_TIMEOUT(creates() == 1 || other.state() == QProcess::NotRunning, 60000);
        QCOMPARE(creates(), 1);
        if (!gone) {
            PressedFlow flow;
            QVERIFY(flow.press());
            QTRY_VERIFY(flow.done);
            QCOMPARE(flow.shown(), XreostikaViewModel::kMakingText);
            created.release();
            QVERIFY(other.waitForFinished(60000));
            QCOMPARE(other.exitCode(), 0);
            const QString otherSaid = QString::fromUtf8(other.readAllStandardOutput());
            QVERIFY2(otherSaid.startsWith(QStringLiteral("1\n")), qPrintable(otherSaid + QString::fromUtf8(other.readAllStandardError())));
            QCOMPARE(creates(), 1);
            QCOMPARE(flow.printer.jobs.size(), 0);
            return;
        }
        other.kill();
        QVERIFY(other.waitForFinished());

        {
            PressedFlow early;
            QVERIFY(early.press());
            QTRY_VERIFY(early.done);
            const QString landing =
                XreostikaViewModel::kMayLandText.left(XreostikaViewModel::kMayLandText.indexOf(QStringLiteral("%1")));
            QVERIFY2(early.shown().startsWith(landing), qPrintable(early.shown()));
            QVERIFY(early.printer.jobs.isEmpty());
        }
        QCOMPARE(creates(), 1);
        // The held create reaches the backend after its sender is gone.
        created.release();
        *shows = counted;

        SteppedBootClock boot;
        boot.pastLanding();
        PressedFlow later;
        QVERIFY(later.press());
        OVModal *question = later.question();
        QVERIFY(question);
        const QString asked = question->findChild<QLabel *>("ovDialogText")->text();
        answerQuestion(question, counted ? QStringLiteral("cancel") : QStringLiteral("confirm"));
        QTRY_VERIFY(later.done);
        QCOMPARE(asked, counted ? XreostikaViewModel::confirmationText(2) : XreostikaViewModel::kOtherMayExistText);
        QCOMPARE(creates(), counted ? 1 : 2);
        QCOMPARE(later.printer.jobs.size(), counted ? 0 : 1);
    }

    // No note while a save of the stay's admission runs, in any window of
    // the account: the record on disk says so wherever the press came from.
    // A save whose window is gone, or one of another stay, holds nothing up.
    void noNoteWhileItsAdmissionSaves_data()
    {
        QTest::addColumn<QString>("stay");  // the admission the save works on
        QTest::addColumn<bool>("windowLives");
        QTest::addColumn<bool>("refused");
        QTest::newRow("its stay, saving") << "77" << true << true;
        QTest::newRow("its stay, the saving window gone") << "77" << false << false;
        QTest::newRow("another stay, saving") << "78" << true << false;
    }
    void noNoteWhileItsAdmissionSaves()
    {
        QFETCH(QString, stay);
        QFETCH(bool, windowLives);
        QFETCH(bool, refused);
        _server->on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(daysAgo(1))));
        _server->on("GET", "/notePdf/numberOfNotePdfs/77", FixtureServer::Reply::text("0", "text/plain"));
        _server->on("POST", "/notePdf/createNotePdf", FixtureServer::Reply::text(makePdf(1), "application/pdf"));
        const QString saver = QStringLiteral("the admission's window");
        if (windowLives)
            WriterMarks::enter(saver);
        const auto left = qScopeGuard([&saver] { WriterMarks::leave(saver); });
        N32RecordedSave save;
        save.id = QStringLiteral("a");
        save.hosp = stay;
        save.patient = QStringLiteral("10005");
        save.steps.fill(N32StepOutcome::notSent);
        save.steps[kN32StepHosp] = N32StepOutcome::stored;
        save.saving = WriterMark::now(saver);
        N32SaveRecord::put(Session::key(), save);
        PdfPrintRecorder printer;
        TestWindow tw;
        QVERIFY(showList(tw));
        auto vm = xreostikaViewModel();
        await(vm->createNewXreostiko(QStringLiteral("0451")));
        QCOMPARE(_server->requestsTo("/notePdf/createNotePdf").empty(), refused);
        QCOMPARE(tw.host->messenger()->currentText() == XreostikaViewModel::kAdmissionSavingText, refused);
        QVERIFY(!OverlayManager::current());
    }

private:
    std::unique_ptr<ScopedStateFolder> _kept;
    std::unique_ptr<FixtureServer> _server;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc > 1 && qstrcmp(argv[1], kNoteWriter) == 0)
        return noteWriter(app.arguments());
    TstXreostika test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_xreostika.moc"

// The communication log N905: reading records, presets and tint, moving by
// drag, and saving a line appended to the report.

#include "forms_fixture.h"

#include "ui/core/ui/ov_swipe.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/append_turn.h"
#include "ui/screens/n905_communication/communication_form_page.h"
#include "utils/account_store.h"
#include "utils/writer_mark.h"
#include "utils/session.h"
#include "utils/utils.h"

#include "support/lagging_store.h"
#include "support/reply_gate.h"
#include "support/stepped_boot_clock.h"
#include "support/spoiled_reply.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFrame>
#include <QProcess>
#include <QSignalSpy>
#include <QTextStream>

#include <array>
#include <atomic>
#include <mutex>

namespace {

const QByteArray kN905Reference = R"({
    "staff": ["Γεώργιος Παπαδόπουλος", "Μαρία Νικολάου"],
    "enums": {"CommunicationDone": [{"description": "ΝΑΙ", "value": "1"}, {"description": "ΟΧΙ", "value": "0"}],
              "CommunicationWay": [{"description": "Τηλέφωνο", "value": "PHONE"}, {"description": "E-mail", "value": "EMAIL"}],
              "DocContactClimate": [{"description": "Θετικό", "value": "POS"}, {"description": "Αρνητικό", "value": "NEG"}]}
})";

Json record(qint64 id, const QString &report = {}, const QString &doneBy = {}, const QString &completed = {})
{
    return Json{{"id", id},
                {"communicationReason", "Επανεξέταση"},
                {"npsCode", "NPS-24-0101"},
                {"patientName", "Αλεξάνδρα Ιωάννου"},
                {"dateOfInstance", "01/03/2026"},
                {"doUntilDate", "04/03/2026"},
                {"completedDate", completed.isEmpty() ? Json(nullptr) : Json(json::str(completed))},
                {"doctorName", "Δρ. Λαμπρόπουλος"},
                {"doctorMobile", "6944123456"},
                {"doctorPhone", "2106123456"},
                {"doctorEmail", "l@example.gr"},
                {"report", json::str(report)},
                {"communicationDone", "1"},
                {"communicationDoneBy", json::str(doneBy)},
                {"communicationWay", "PHONE"},
                {"docContactClimate", "POS"},
                {"previousId", id - 1},
                {"nextId", id + 1}};
}

// How a backend keeps the report it is sent: as sent, or one of keptForm's.
using KeptAs = QString (*)(QString);
QString asSent(QString text)
{
    return text;
}

// The backend's copy of the first record: id 0 and its own id answer with
// it (as it stood the store's lag before), and a save answered with 200
// stores its report, kept as keptAs keeps it.
struct N905Stored {
    // A change reads the record and writes it in one step.
    std::mutex mutex;
    LaggingStore<Json> record;
    KeptAs keptAs = asSent;

    // What an update sends replaces what is stored.
    void store(const FixtureServer::Request &r)
    {
        const std::lock_guard lock(mutex);
        Json now = record.get();
        for (const char *key : {"report", "communicationDone", "communicationDoneBy", "communicationWay", "docContactClimate"})
            now[key] = bodyJson(r)[key];
        now["report"] = json::str(keptAs(QString::fromStdString(now["report"].get<std::string>())));
        record.set(now);
    }
    QString report() { return QString::fromStdString(record.get()["report"].get<std::string>()); }
    void setReport(const QString &report)
    {
        const std::lock_guard lock(mutex);
        Json now = record.get();
        now["report"] = json::str(keptAs(report));
        record.set(now);
    }
};

// A 500 on an update: the report may be stored all the same.
QString refused500()
{
    return QStringLiteral("Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [500 / {\"responseEntity\": {}}]\n") +
           CommunicationFormPage::kMayBeKept;
}

// What the page's busy veil says, or "" without one.
QString veilText(CommunicationFormPage *page)
{
    QWidget *veil = page->busyVeil();
    auto *text = veil ? veil->findChild<QLabel *>(QStringLiteral("formBusyText")) : nullptr;
    return text && !text->isHidden() ? text->text() : QString();
}

const char kReportWriter[] = "--n905-report-writer";

// A second window of the account, as a process of its own: shows the log's
// first record on the backend at url, with the record folder given, saves
// the line given, and prints what it said (its dialog, or its snack bar).
int reportWriter(const QStringList &arguments)
{
    if (arguments.size() < 5)
        return 2;
    FormsBackend b;
    Config::overrideHost(arguments[2]);
    AccountStore::setFolder(arguments[3]);
    auto *page = b.open<CommunicationFormPage>();
    if (!QTest::qWaitFor([page] { return page->state() == FormPage::State::Loaded; }, 30000))
        return 3;
    page->lineController()->setText(arguments[4]);
    page->save();
    if (!QTest::qWaitFor([page] { return !page->isBusy() && page->state() == FormPage::State::Loaded; }, 60000))
        return 4;
    (void)networkSettled();
    QTextStream(stdout) << b.dialogText().value_or(b.snackText()) << Qt::flush;
    return 0;
}

struct OpenedLog {
    FormsBackend b;
    CommunicationFormPage *page = nullptr;
    std::shared_ptr<N905Stored> stored = std::make_shared<N905Stored>();

    // first: what id 0 answers (null: no record).
    explicit OpenedLog(const Json &first, int savedStatus = 200)
    {
        stored->record.setSettled(first);
        const FixtureServer::Handler read = [stored = stored](const FixtureServer::Request &) { return reply(stored->record.read()); };
        b.server.on("GET", "/screen/communication/data", FixtureServer::Reply::json(FormsBackend::envelope(kN905Reference)));
        for (int id : {40, 41, 42})
            b.server.on("GET", "/screen/communication/" + QByteArray::number(id), reply(record(id, QStringLiteral("κείμενο %1").arg(id))));
        b.server.on("GET", "/screen/communication/0", read);
        if (!first.is_null() && first["id"].is_number_integer())
            b.server.on("GET", "/screen/communication/" + QByteArray::number(first["id"].get<int>()), read);
        if (savedStatus == 200)
            onUpdate(true);
        else
            b.server.on("PUT", "/screen/communication/update", FixtureServer::Reply::json("{\"responseEntity\": {}}", savedStatus));
        page = b.open<CommunicationFormPage>();
    }
    // The update: stored or not, then answered with status (after delayMs)
    // or the connection dropped.
    void onUpdate(bool stores, bool drops = false, int status = 200, int delayMs = 0)
    {
        b.server.on("PUT", "/screen/communication/update", [stored = stored, stores, drops, status, delayMs](const FixtureServer::Request &r) {
            if (stores)
                stored->store(r);
            FixtureServer::Reply reply = FixtureServer::Reply::json("{\"responseEntity\": {}}", status);
            reply.drop = drops;
            reply.delayMs = delayMs;
            return reply;
        });
    }
    void setStored(const Json &r)
    {
        const std::lock_guard lock(stored->mutex);
        stored->record.set(r);
    }
    Json storedRecord() const { return stored->record.get(); }
    static FixtureServer::Reply reply(const Json &r)
    {
        const Json entity = r.is_null() ? Json::object() : Json{{"communication", r}};
        return FixtureServer::Reply::json(FormsBackend::envelope(QByteArray::fromStdString(entity.dump())));
    }
    // A drag over the first read-only label: dx pixels in steps, with a pause
    // before the release.
    void drag(int dx, int pauseMs)
    {
        QWidget *on = page->formContent()->findChild<QLabel *>();
        const QPoint from(on->width() / 2, on->height() / 2);
        QTest::mousePress(on, Qt::LeftButton, {}, from, 10);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(on, from + QPoint(dx * i / 4, 2), 15);
        QTest::mouseRelease(on, Qt::LeftButton, {}, from + QPoint(dx, 2), pauseMs);
    }
    std::vector<QByteArray> recordReads() const
    {
        std::vector<QByteArray> out;
        for (const auto &r : b.server.requests())
            if (r.path.startsWith("/screen/communication/") && r.path != "/screen/communication/data" && r.method == "GET")
                out.push_back(r.path);
        return out;
    }
};

} // namespace

class TestN905Communication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstRecordIsReadWithTheUser()
    {
        OpenedLog log(record(41));
        QVERIFY(FormsBackend::loaded(log.page));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        const auto reads = log.b.requestsTo("/screen/communication/0");
        QCOMPARE(reads.size(), size_t(1));
        QCOMPARE(reads[0].query, QByteArray("user=g.papadopoulos%40orvanta.test"));
        QCOMPARE(log.page->communication()->id, 41);
        QCOMPARE(log.page->historyController()->text(), QStringLiteral(""));
        QCOMPARE(log.page->wayController()->text(), QStringLiteral("PHONE"));
    }

    void reportAppended_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty report") << QString() << QStringLiteral("05/03/2026 14:30:00: Ενημερώθηκε");
        QTest::newRow("existing report") << QStringLiteral("01/03/2026 10:00:00: Κλήση\n02/03/2026 11:00:00: Ξανά")
                                         << QStringLiteral("01/03/2026 10:00:00: Κλήση\n02/03/2026 11:00:00: Ξανά\n05/03/2026 14:30:00: Ενημερώθηκε");
    }

    void reportAppended()
    {
        QFETCH(QString, report);
        QFETCH(QString, sent);
        OpenedLog log(record(41, report));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        const auto puts = log.b.requestsTo("/screen/communication/update");
        QCOMPARE(puts.size(), size_t(1));
        QCOMPARE(puts[0].header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        const Json expected = {{"id", "41"}, {"communicationDone", "1"}, {"communicationDoneBy", "Γεώργιος Παπαδόπουλος"},
                               {"communicationWay", "PHONE"}, {"docContactClimate", "POS"}, {"report", json::str(sent)}};
        QCOMPARE(bodyJson(puts[0]).dump(), expected.dump());
    }

    void presetOfDoneBy_data()
    {
        QTest::addColumn<QString>("doneBy");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty: the signed-in staff") << QString() << QStringLiteral("Γεώργιος Παπαδόπουλος");
        QTest::newRow("the record's") << QStringLiteral("Μαρία Νικολάου") << QStringLiteral("Μαρία Νικολάου");
    }

    void presetOfDoneBy()
    {
        QFETCH(QString, doneBy);
        QFETCH(QString, shown);
        OpenedLog log(record(41, {}, doneBy));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        QCOMPARE(log.page->doneByController()->text(), shown);
    }

    void tint_data()
    {
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("tint");
        QTest::newRow("completed") << QStringLiteral("03/03/2026") << QStringLiteral("#ffe6ffe6");
        QTest::newRow("open") << QString() << QString();
    }

    void tint()
    {
        QFETCH(QString, completed);
        QFETCH(QString, tint);
        OpenedLog log(record(41, {}, {}, completed));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        QCOMPARE(log.page->scaffold()->card()->property("ovTint").toString(), tint);
        QCOMPARE(log.page->scaffold()->card()->styleSheet().contains(QStringLiteral("#ffe6ffe6")), !tint.isEmpty());
    }

    void drag_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<QByteArray>("read"); // empty: none
        QTest::newRow("to the right: previous") << 240 << 15 << QByteArray("/screen/communication/40");
        QTest::newRow("to the left: next") << -240 << 15 << QByteArray("/screen/communication/42");
        QTest::newRow("at rest before the release") << 240 << 300 << QByteArray();
        QTest::newRow("too short") << 8 << 15 << QByteArray();
    }

    void drag()
    {
        QFETCH(int, dx);
        QFETCH(int, pauseMs);
        QFETCH(QByteArray, read);
        OpenedLog log(record(41));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        QSignalSpy swipes(log.page->swipe(), &OVSwipeRecognizer::swiped);
        log.drag(dx, pauseMs);
        QVERIFY(networkSettled());
        QVERIFY(FormsBackend::idle(log.page));
        const auto reads = log.recordReads();
        if (read.isEmpty()) {
            QCOMPARE(reads.size(), size_t(1));
            QCOMPARE(log.page->communication()->id, 41);
            if (std::abs(dx) > 100) {
                QCOMPARE(swipes.size(), 1);
                QCOMPARE(swipes.at(0).at(0).toReal(), 0.0);
            }
        } else {
            QCOMPARE(reads.size(), size_t(2));
            QCOMPARE(reads[1], read);
            QCOMPARE(swipes.size(), 1);
            QVERIFY(dx > 0 ? swipes.at(0).at(0).toReal() > 0 : swipes.at(0).at(0).toReal() < 0);
            QTRY_COMPARE(log.page->communication()->id, dx > 0 ? 40 : 42);
            QCOMPARE(log.page->historyController()->text(), QStringLiteral("κείμενο %1").arg(dx > 0 ? 40 : 42));
        }
    }

    void dragInAnEditorIsNoSwipe()
    {
        OpenedLog log(record(41));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        QSignalSpy swipes(log.page->swipe(), &OVSwipeRecognizer::swiped);
        QWidget *editor = log.page->findChildren<widgets::OVText *>().at(0)->textEdit()->viewport();
        QTest::mousePress(editor, Qt::LeftButton, {}, QPoint(10, 10), 10);
        QTest::mouseMove(editor, QPoint(200, 12), 15);
        QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(240, 12), 15);
        QCOMPARE(swipes.size(), 0);
    }

    void dragDuringASaveDoesNothing()
    {
        OpenedLog log(record(41));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.onUpdate(true, false, 200, 300);
        log.page->lineController()->setText(QStringLiteral("x"));
        log.page->save();
        QCOMPARE(log.page->state(), FormPage::State::Working);
        log.page->turnPage(-900);
        log.page->turnPage(900);
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        // Only the saved record's reads followed: before the save and after it.
        const auto reads = log.recordReads();
        QCOMPARE(reads.size(), size_t(3));
        QCOMPARE(reads[1], QByteArray("/screen/communication/41"));
        QCOMPARE(reads[2], QByteArray("/screen/communication/41"));
    }

    // A gateway's page on a save is never the message: what failed is said
    // in Greek, that the line may be stored all the same, and the line and
    // the choices stay.
    void gatewayPageOnSaveIsNotShown()
    {
        OpenedLog log(record(41));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.b.server.on("PUT", "/screen/communication/update", gatewayPage(503, "503 Service Temporarily Unavailable"));
        log.page->doneController()->setText(QStringLiteral("0"));
        log.page->lineController()->setText(QStringLiteral("Δεν απάντησε"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QCOMPARE(log.b.requestsTo("/screen/communication/update").size(), size_t(1));
        QCOMPARE(log.b.dialogText().value_or(QString()), QStringLiteral("Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [503 / ") +
                                                             OVError::kServerFailureText + "]\n" + CommunicationFormPage::kMayBeKept);
        QCOMPARE(log.page->doneController()->text(), QStringLiteral("0"));
        QCOMPARE(log.page->lineController()->text(), QStringLiteral("Δεν απάντησε"));
    }

    void refusedSaveThenTheSameValues()
    {
        OpenedLog log(record(41), 500);
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.page->doneController()->setText(QStringLiteral("0"));
        log.page->climateController()->setText(QStringLiteral("NEG"));
        log.page->lineController()->setText(QStringLiteral("Δεν απάντησε"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QCOMPARE(log.b.dialogText().value_or(QString()), refused500());
        QCOMPARE(log.page->doneController()->text(), QStringLiteral("0"));
        QCOMPARE(log.page->climateController()->text(), QStringLiteral("NEG"));
        QCOMPARE(log.page->lineController()->text(), QStringLiteral("Δεν απάντησε"));
        log.b.closeDialogs();
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        const auto puts = log.b.requestsTo("/screen/communication/update");
        QCOMPARE(puts.size(), size_t(2));
        QCOMPARE(puts[1].body, puts[0].body);
        QVERIFY(puts[0].body.contains("\"communicationDone\":\"0\""));
    }

    // The report is sent whole: it is built on the report stored when the
    // user saves, so a line added since the record was shown (by another
    // user, in another window) stays.
    void reportBuiltOnTheStoredReport()
    {
        OpenedLog log(record(41, QStringLiteral("01/03/2026 10:00:00: Κλήση")));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        const QString both = QStringLiteral("01/03/2026 10:00:00: Κλήση\n05/03/2026 14:10:00: Ξανά, από άλλον");
        log.setStored(record(41, both));
        log.page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        const auto puts = log.b.requestsTo("/screen/communication/update");
        QCOMPARE(puts.size(), size_t(1));
        QCOMPARE(QString::fromStdString(bodyJson(puts[0])["report"].get<std::string>()),
                 both + QStringLiteral("\n05/03/2026 14:30:00: Ενημερώθηκε"));
    }

    // The report is sent whole: another window's save, built on a report
    // read before this line, can land just after it and wipe it out while
    // this page says "Καταχωρήθηκε!". The record is read back after the
    // update, and a line missing from it goes again onto the report stored
    // then. A writer that keeps landing over it leaves the line with the
    // user, who reads that it was not kept, never that it was stored; alone,
    // the line goes once. A backend whose reads lag its writes shows the
    // report from before the line for a while: that is no overwrite, and the
    // line goes once. Nor is a backend that keeps the report with its own
    // line ends, or without the spaces at a line's ends.
    void lineKeptOverAnotherWindow_data()
    {
        QTest::addColumn<int>("overwrites"); // this line's updates that another window's lands over
        QTest::addColumn<int>("lagMs");      // how far the backend's reads lag its writes
        QTest::addColumn<int>("keptAs");     // how the backend keeps the report: 0 as sent, 1 CR LF, 2 without trailing spaces
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("puts");
        QTest::addColumn<bool>("kept");
        const QString typed = QStringLiteral("Ενημερώθηκε");
        QTest::newRow("alone: sent once, stored") << 0 << 0 << 0 << typed << 1 << true;
        QTest::newRow("another window's line lands over it once") << 1 << 0 << 0 << typed << 2 << true;
        QTest::newRow("another writer keeps landing over it") << 1000 << 0 << 0 << typed << 4 << false;
        QTest::newRow("reads lag a second: sent once, stored") << 0 << 1000 << 0 << typed << 1 << true;
        QTest::newRow("reads lag, and another window's line lands over it once") << 1 << 400 << 0 << typed << 2 << true;
        // Reads that only lag are no other writer: the line is not confirmed
        // yet, and not sent again onto a report that lags.
        QTest::newRow("reads lag past the read-backs' wait: sent once, not confirmed") << 0 << 4000 << 0 << typed << 1 << false;
        QTest::newRow("kept with CR LF, a line of two: sent once") << 0 << 0 << 1 << QStringLiteral("Ενημερώθηκε\nξανά") << 1 << true;
        QTest::newRow("kept without trailing spaces: sent once") << 0 << 0 << 2 << QStringLiteral("Ενημερώθηκε  ") << 1 << true;
    }
    void lineKeptOverAnotherWindow()
    {
        QFETCH(int, overwrites);
        QFETCH(int, lagMs);
        QFETCH(int, keptAs);
        QFETCH(QString, typed);
        QFETCH(int, puts);
        QFETCH(bool, kept);
        const KeptAs form = std::array<KeptAs, 3>{asSent, keptForm::crLf, keptForm::trimmedLines}.at(keptAs);
        const QString old = QStringLiteral("01/03/2026 10:00:00: Κλήση");
        // Another window's report after it landed times times, a line of its own each time.
        const auto other = [&old](int times) {
            QString report = old;
            for (int i = 1; i <= times; ++i)
                report += QStringLiteral("\n05/03/2026 14:29:5%1: Από άλλο παράθυρο").arg(i);
            return report;
        };
        const QString mine = QStringLiteral("05/03/2026 14:30:00: ") + typed;
        OpenedLog log(record(41, old));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.stored->keptAs = form;
        log.stored->record.setLag(std::chrono::milliseconds(lagMs));
        auto landed = std::make_shared<std::atomic_int>(0);
        log.b.server.on("PUT", "/screen/communication/update", [stored = log.stored, landed, overwrites, other](const FixtureServer::Request &r) {
            stored->store(r);
            if (landed->load() < overwrites)
                stored->setReport(other(++*landed));
            return FixtureServer::Reply::json("{\"responseEntity\": {}}");
        });
        log.page->lineController()->setText(typed);
        log.page->save();
        // Reads that lag are waited out for up to 3 s.
        QVERIFY(QTest::qWaitFor([&log] { return !log.page->isBusy() && log.page->state() != FormPage::State::Working; }, 15000));
        QVERIFY(networkSettled());

        const auto sent = log.b.requestsTo("/screen/communication/update");
        QCOMPARE(sent.size(), size_t(puts));
        for (size_t i = 0; i < sent.size(); ++i)
            QCOMPARE(QString::fromStdString(bodyJson(sent[i])["report"].get<std::string>()),
                     (i ? form(other(int(i))) : old) + QLatin1Char('\n') + mine);
        // Shown, read again to build on, and read back after each update;
        // while the reads lag, read back again after longer waits.
        if (lagMs)
            QVERIFY(log.recordReads().size() > size_t(2 + puts));
        else
            QCOMPARE(log.recordReads().size(), size_t(2 + puts));
        if (kept) {
            const QString expected = form((overwrites ? other(overwrites) : old) + QLatin1Char('\n') + mine);
            QCOMPARE(log.stored->report(), expected);
            QCOMPARE(log.b.snackText(), QStringLiteral("Καταχωρήθηκε!"));
            QVERIFY(!log.b.dialogText());
            QCOMPARE(log.page->historyController()->text(), expected);
            QCOMPARE(log.page->lineController()->text(), QString());
        } else {
            // What the reads showed last: another writer's report, or (reads
            // that only lag) the report from before the line.
            const QString last = other(overwrites ? puts : 0);
            QCOMPARE(log.stored->report(), overwrites ? last : last + QLatin1Char('\n') + mine);
            QCOMPARE(log.b.dialogText().value_or(QString()),
                     overwrites ? CommunicationFormPage::kNotKept : CommunicationFormPage::kNotConfirmed);
            QVERIFY(log.b.snackText() != QStringLiteral("Καταχωρήθηκε!"));
            QCOMPARE(log.page->lineController()->text(), typed);
            QCOMPARE(log.page->historyController()->text(), last);
            log.b.closeDialogs();
            // The line shows after all (a write that landed late, or reads
            // that caught up): a minute on, saved again, it is found and not
            // sent again.
            log.stored->record.setLag(std::chrono::milliseconds(0));
            log.stored->setReport(last + QLatin1Char('\n') + mine);
            Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 31, 10)); });
            log.page->save();
            QVERIFY(FormsBackend::idle(log.page));
            QVERIFY(networkSettled());
            QCOMPARE(log.b.requestsTo("/screen/communication/update").size(), size_t(puts));
            QCOMPARE(log.stored->report(), last + QLatin1Char('\n') + mine);
            QCOMPARE(log.b.snackText(), CommunicationFormPage::kAlreadySaved);
        }
    }

    // Two windows of the account save one record: the later one waits, and
    // says so, until the earlier one's line has been read back, and only
    // then reads the report and sends it with both lines. It neither reads
    // nor sends while the earlier update is on its way, so no report of its
    // own, built on a read from before that line, lands over it; each window
    // says "Καταχωρήθηκε!" once its line is read back. The earlier save
    // keeps its turn while it runs, however long it waits: a mark's life
    // passing meanwhile does not hand the record over.
    void twoWindowsOfTheAccountTakeTurns_data()
    {
        QTest::addColumn<bool>("aged"); // a mark's life passes while the earlier update is on its way
        QTest::newRow("the earlier update on its way") << false;
        QTest::newRow("the earlier update on its way past a mark's life") << true;
    }
    void twoWindowsOfTheAccountTakeTurns()
    {
        QFETCH(bool, aged);
        const QString old = QStringLiteral("01/03/2026 10:00:00: Κλήση");
        const QString secondLine = QStringLiteral("05/03/2026 14:30:00: Από το δεύτερο");
        OpenedLog log(record(41, old));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        CommunicationFormPage *first = log.page;
        auto *second = log.b.open<CommunicationFormPage>();
        QTRY_COMPARE(second->state(), FormPage::State::Loaded);
        auto now = std::make_shared<QDateTime>(FormsBackend::kNow);
        Clock::setOverride([now] { return *now; });
        // The second window's update is stored and answered only when let go.
        ReplyGate secondStored;
        log.b.server.on("PUT", "/screen/communication/update", [stored = log.stored, letSecond = secondStored.state](const FixtureServer::Request &r) {
            if (QString::fromStdString(bodyJson(r)["report"].get<std::string>()) == QStringLiteral("01/03/2026 10:00:00: Κλήση\n05/03/2026 14:30:00: Από το δεύτερο"))
                letSecond->wait();
            stored->store(r);
            return FixtureServer::Reply::json("{\"responseEntity\": {}}");
        });
        second->lineController()->setText(QStringLiteral("Από το δεύτερο"));
        second->save();
        QTRY_COMPARE(log.b.requestsTo("/screen/communication/update").size(), size_t(1));
        const size_t readsBefore = log.recordReads().size();
        first->lineController()->setText(QStringLiteral("Από το πρώτο"));
        first->save();
        QTRY_VERIFY(first->busyVeil());
        QTRY_COMPARE(veilText(first), CommunicationFormPage::kWaitingTurn);
        SteppedBootClock boot;
        if (aged)
            // In two steps of the clock marks age on, each marked again between them.
            for (int step = 0; step < 2; ++step) {
                boot.step(WriterMark::lifeMs() * 6 / 10);
                QTest::qWait(2 * forms::AppendTurn::renewEveryMs() + 3 * forms::AppendTurn::kLookEveryMs);
            }
        QTest::qWait(3 * forms::AppendTurn::kLookEveryMs);
        QCOMPARE(log.b.requestsTo("/screen/communication/update").size(), size_t(1));
        QCOMPARE(log.recordReads().size(), readsBefore);
        QCOMPARE(veilText(first), CommunicationFormPage::kWaitingTurn);
        const QString firstLine = CommunicationFormPage::reportEntry(Utils::currentTimestamp(), QStringLiteral("Από το πρώτο"));

        secondStored.release();
        QVERIFY(FormsBackend::idle(second));
        QCOMPARE(second->historyController()->text(), old + QLatin1Char('\n') + secondLine);
        QVERIFY(FormsBackend::idle(first));
        QVERIFY(networkSettled());

        const QString both = old + QLatin1Char('\n') + secondLine + QLatin1Char('\n') + firstLine;
        QCOMPARE(log.stored->report(), both);
        const auto sent = log.b.requestsTo("/screen/communication/update");
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(QString::fromStdString(bodyJson(sent[1])["report"].get<std::string>()), both);
        QCOMPARE(first->historyController()->text(), both);
        QCOMPARE(first->lineController()->text(), QString());
        QCOMPARE(log.b.snackText(), QStringLiteral("Καταχωρήθηκε!"));
        QVERIFY(!log.b.dialogText());
    }

    // The same with the other window a process of its own, as a second
    // window of the client is, sharing the account's record folder: while
    // its update is on its way this window waits and says so, sending and
    // reading nothing; once that update has ended (stored, or refused) this
    // one reads the report and appends to it, and the other window said
    // what became of its own line.
    void twoWindowsAsProcessesTakeTurns_data()
    {
        QTest::addColumn<int>("status"); // how the other window's update is answered
        QTest::addColumn<bool>("stores"); // whether the backend keeps it
        QTest::addColumn<bool>("killed"); // the other window is killed while its update is on its way
        QTest::newRow("the other's update stored") << 200 << true << false;
        QTest::newRow("the other's update refused with 500") << 500 << false << false;
        QTest::newRow("the other window killed, its update stored after") << 200 << true << true;
        QTest::newRow("the other window killed, its update not stored") << 500 << false << true;
    }
    // A window killed while its update is on its way leaves a request that
    // may still land: this window waits, saying until when, until the report
    // shows that update or its longest time has passed since it left, and
    // only then appends onto the report as it is.
    void twoWindowsAsProcessesTakeTurns()
    {
        QFETCH(int, status);
        QFETCH(bool, stores);
        QFETCH(bool, killed);
        const QString old = QStringLiteral("01/03/2026 10:00:00: Κλήση");
        const QString otherLine = QStringLiteral("05/03/2026 14:30:00: Από το άλλο παράθυρο");
        const QString mine = QStringLiteral("05/03/2026 14:30:00: Από αυτό το παράθυρο");
        OpenedLog log(record(41, old));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        ReplyGate otherAnswered;
        log.b.server.on("PUT", "/screen/communication/update",
                        [stored = log.stored, letOther = otherAnswered.state, status, stores](const FixtureServer::Request &r) {
                            const bool fromOther = QString::fromStdString(bodyJson(r)["report"].get<std::string>()).contains(
                                QStringLiteral("Από το άλλο παράθυρο"));
                            if (fromOther)
                                letOther->wait();
                            if (!fromOther || stores)
                                stored->store(r);
                            return FixtureServer::Reply::json("{\"responseEntity\": {}}", fromOther ? status : 200);
                        });
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kReportWriter), log.b.server.baseUrl(), AccountStore::folder(), QStringLiteral("Από το άλλο παράθυρο")});
        QVERIFY(other.waitForStarted());
        const auto updates = [&log] { return log.b.requestsTo("/screen/communication/update").size(); };
        QTRY_VERIFY_WITH_TIMEOUT(updates() == 1 || other.state() == QProcess::NotRunning, 60000);
        QCOMPARE(updates(), size_t(1));
        const size_t readsBefore = log.recordReads().size();
        if (killed) {
            other.kill();
            QVERIFY(other.waitForFinished());
        }

        log.page->lineController()->setText(QStringLiteral("Από αυτό το παράθυρο"));
        log.page->save();
        const QString landing = forms::AppendTurn::landingText(CommunicationFormPage::kOntoReport, QDateTime::currentDateTime());
        const QString landingHead = landing.left(landing.indexOf(QLatin1Char(',')));
        if (killed)
            QTRY_VERIFY2(veilText(log.page).startsWith(landingHead), qPrintable(veilText(log.page)));
        else
            QTRY_COMPARE(veilText(log.page), CommunicationFormPage::kWaitingTurn);
        saveForGallery(log.b.win.window.get(), killed ? QStringLiteral("forms_n905_waiting_landing") : QStringLiteral("forms_n905_waiting_turn"));
        QTest::qWait(3 * forms::AppendTurn::kLookEveryMs);
        QCOMPARE(updates(), size_t(1));
        // A window that runs says when its update ended; one killed is looked
        // for in the report.
        if (!killed)
            QCOMPARE(log.recordReads().size(), readsBefore);

        otherAnswered.release();
        SteppedBootClock boot;
        if (killed && !stores) {
            // Not in the report: nobody is left to say, and the record stays
            // the other window's until its update can no longer land.
            QTest::qWait(forms::AppendTurn::kLookStoredEveryMs + 3 * forms::AppendTurn::kLookEveryMs);
            QCOMPARE(updates(), size_t(1));
            QVERIFY2(veilText(log.page).startsWith(landingHead), qPrintable(veilText(log.page)));
            boot.pastLanding();
        } else if (killed) {
            // The report shows it: the wait ends there, the clock where it was.
        } else {
            QVERIFY(other.waitForFinished(60000));
            QCOMPARE(other.exitCode(), 0);
            const QString otherSaid = QString::fromUtf8(other.readAllStandardOutput());
            QCOMPARE(otherSaid, stores ? QStringLiteral("Καταχωρήθηκε!") : refused500());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!log.page->isBusy() && log.page->state() == FormPage::State::Loaded, 10000);
        QVERIFY(networkSettled());

        const QString expected = (stores ? old + QLatin1Char('\n') + otherLine : old) + QLatin1Char('\n') + mine;
        QCOMPARE(log.stored->report(), expected);
        const auto sent = log.b.requestsTo("/screen/communication/update");
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(QString::fromStdString(bodyJson(sent[1])["report"].get<std::string>()), expected);
        QCOMPARE(log.page->historyController()->text(), expected);
        QCOMPARE(log.b.snackText(), QStringLiteral("Καταχωρήθηκε!"));
        QVERIFY(!log.b.dialogText());
    }

    // A line answered as stored whose record cannot be read back is not
    // called stored: the user reads that it was sent but not checked, the
    // line stays, and saved again it is looked for first and not appended twice.
    void lineNotReadBackIsNotCalledStored()
    {
        const QString old = QStringLiteral("01/03/2026 10:00:00: Κλήση");
        const QString saved = old + QStringLiteral("\n05/03/2026 14:30:00: Ενημερώθηκε");
        OpenedLog log(record(41, old));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        auto reads = std::make_shared<std::atomic_bool>(true);
        log.b.server.on("GET", "/screen/communication/41", [stored = log.stored, reads](const FixtureServer::Request &) {
            if (!reads->load())
                return FixtureServer::Reply::json("{}", 500);
            return OpenedLog::reply(stored->record.read());
        });
        log.b.server.on("PUT", "/screen/communication/update", [stored = log.stored, reads](const FixtureServer::Request &r) {
            stored->store(r);
            reads->store(false);
            return FixtureServer::Reply::json("{\"responseEntity\": {}}");
        });
        log.page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        log.page->save();
        QTRY_VERIFY(log.b.dialogText().has_value());
        QVERIFY(FormsBackend::idle(log.page));
        QCOMPARE(*log.b.dialogText(), CommunicationFormPage::kNotChecked + QLatin1Char('\n') + OVError::kServerFailureText);
        QVERIFY(log.b.snackText() != QStringLiteral("Καταχωρήθηκε!"));
        QCOMPARE(log.page->lineController()->text(), QStringLiteral("Ενημερώθηκε"));
        log.b.closeDialogs();

        reads->store(true);
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 31, 10)); });
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        QCOMPARE(log.b.requestsTo("/screen/communication/update").size(), size_t(1));
        QCOMPARE(log.stored->report(), saved);
        QCOMPARE(log.b.snackText(), CommunicationFormPage::kAlreadySaved);
        QCOMPARE(log.page->historyController()->text(), saved);
    }

    // An update whose reply never came may have been stored: the user is told
    // so and keeps what was typed, and the next save still goes, built on the
    // report read again.
    void updateWithoutReplyLocksNothing()
    {
        OpenedLog log(record(41, QStringLiteral("01/03/2026 10:00:00: Κλήση")));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        FixtureServer::Reply dropped = FixtureServer::Reply::json("{}", 200);
        dropped.drop = true;
        log.b.server.on("PUT", "/screen/communication/update", dropped);
        log.page->lineController()->setText(QStringLiteral("Δεν απάντησε"));
        log.page->save();
        QTRY_COMPARE(log.b.dialogText().value_or(QString()), OVError::kOutcomeUnknownText);
        QVERIFY(FormsBackend::idle(log.page));
        QCOMPARE(log.page->lineController()->text(), QStringLiteral("Δεν απάντησε"));
        QVERIFY(!log.page->isSendLocked());
        log.b.closeDialogs();
        // The backend had stored it after all.
        const QString stored = QStringLiteral("01/03/2026 10:00:00: Κλήση\n05/03/2026 14:30:00: Δεν απάντησε");
        log.setStored(record(41, stored));
        log.onUpdate(true);
        log.page->lineController()->setText(QStringLiteral("Απάντησε αργότερα"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        const auto puts = log.b.requestsTo("/screen/communication/update");
        QCOMPARE(puts.size(), size_t(2));
        QCOMPARE(QString::fromStdString(bodyJson(puts[1])["report"].get<std::string>()),
                 stored + QStringLiteral("\n05/03/2026 14:30:00: Απάντησε αργότερα"));
        QCOMPARE(log.b.snackText(), QStringLiteral("Καταχωρήθηκε!"));
    }

    // A save reads the record again first: when it is gone, is another
    // record, or cannot be read, nothing is sent, the user is told that
    // nothing was stored and why, and what was typed stays.
    void saveWhenTheRecordCannotBeReadAgain_data()
    {
        QTest::addColumn<int>("status"); // 0: no such record now; -1: the connection dropped; -2: another record answers
        QTest::addColumn<QString>("dialog");
        const QString notRead = CommunicationFormPage::kNotReadAgain + QLatin1Char('\n');
        QTest::newRow("the record is gone") << 0 << CommunicationFormPage::kRecordGone;
        QTest::newRow("another record under its id") << -2 << CommunicationFormPage::kRecordGone;
        QTest::newRow("500") << 500 << notRead + OVError::kServerFailureText;
        QTest::newRow("connection dropped") << -1 << notRead + OVError::kCommunicationText;
        QTest::newRow("412") << 412 << Utils::kUpgradeText;
    }
    void saveWhenTheRecordCannotBeReadAgain()
    {
        QFETCH(int, status);
        QFETCH(QString, dialog);
        OpenedLog log(record(41));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        FixtureServer::Reply reread = status > 0 ? FixtureServer::Reply::json("{}", status)
                                      : status == -2 ? OpenedLog::reply(record(42, QStringLiteral("κείμενο 42")))
                                                     : OpenedLog::reply(Json(nullptr));
        reread.drop = status == -1;
        log.b.server.on("GET", "/screen/communication/41", reread);
        log.page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        log.page->save();
        QTRY_COMPARE(log.b.dialogText().value_or(QString()), dialog);
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        QVERIFY(log.b.requestsTo("/screen/communication/update").empty());
        QCOMPARE(log.page->state(), FormPage::State::Loaded);
        QCOMPARE(log.page->lineController()->text(), QStringLiteral("Ενημερώθηκε"));
        QCOMPARE(log.page->communication()->id, 41);
    }

    // A save whose account folder cannot be written at all cannot keep its
    // turn at the record, nor can any window: it goes once without it, and
    // the user reads that, with the folder named.
    void saveGoesOnceWhereTheFolderCannotBeWritten()
    {
        const QString old = QStringLiteral("01/03/2026 10:00:00: Κλήση");
        OpenedLog log(record(41, old));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        // A file where the folder should be; the fixture puts its own back.
        const QString notAFolder = log.b.writeFile(QStringLiteral("kept"), "not a folder");
        AccountStore::setFolder(notAFolder);
        log.page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        QCOMPARE(log.b.requestsTo("/screen/communication/update").size(), size_t(1));
        QCOMPARE(QString::fromStdString(log.storedRecord()["report"].get<std::string>()),
                 old + QStringLiteral("\n05/03/2026 14:30:00: Ενημερώθηκε"));
        const QString said = log.b.snackText();
        QVERIFY2(said.startsWith(QStringLiteral("Καταχωρήθηκε!")), qPrintable(said));
        QVERIFY2(said.contains(AccountStore::unguardedText(QStringLiteral("η αναφορά"))), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(notAFolder)), qPrintable(said));
        QVERIFY(!log.b.dialogText());
        QCOMPARE(log.page->lineController()->text(), QString());
    }

    // The account's file of turns cannot be read: it is set aside, the save
    // goes on with a new one, and the user is told once, with the copy's
    // path; the copy is then removed, and the next save tells nothing more.
    void aDamagedTurnsFileIsToldOnceAndRemoved()
    {
        const QString old = QStringLiteral("01/03/2026 10:00:00: Κλήση");
        OpenedLog log(record(41, old));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        const SessionKey key = Session::key();
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash((key.host + QLatin1Char('\n') + key.account).toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
        QVERIFY(QDir().mkpath(AccountStore::folder()));
        {
            QFile spoilt(AccountStore::folder() + QStringLiteral("/append-turns-") + hash + QStringLiteral(".json"));
            QVERIFY(spoilt.open(QIODevice::WriteOnly));
            spoilt.write("{\"host\": ");
        }
        const QStringList asideName{QStringLiteral("append-turns-*.unreadable-*")};
        log.page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        const QString said = log.b.snackText();
        QVERIFY2(said.startsWith(QStringLiteral("Καταχωρήθηκε!\n")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("δεν διαβάστηκε και αφαιρέθηκε")), qPrintable(said));
        QVERIFY(QDir(AccountStore::folder()).entryList(asideName, QDir::Files).isEmpty());

        log.page->lineController()->setText(QStringLiteral("Και πάλι"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        QTRY_COMPARE(log.b.snackText(), QStringLiteral("Καταχωρήθηκε!"));
    }

    // A line whose save lost its reply, or was answered with a failure
    // status, may have been stored: the next save looks for it in the report
    // it reads. Found and sent again, it is not appended twice (with nothing
    // else changed, nothing is sent, the user is told, the field emptied and
    // the stored report shown; a changed choice is sent over the stored
    // report); not found, it is appended; another line is appended after it.
    void lineOfUnknownOutcome_data()
    {
        QTest::addColumn<bool>("stored");   // the update that failed was stored
        QTest::addColumn<bool>("answered"); // it failed with a 500, not with its reply lost
        QTest::addColumn<QString>("next");  // the line saved next: "" the same one
        QTest::addColumn<QString>("climate"); // chosen before the next save: "" unchanged
        QTest::newRow("stored, saved again") << true << false << QString() << QString();
        QTest::newRow("stored, saved again with another climate") << true << false << QString() << QStringLiteral("NEG");
        QTest::newRow("not stored, saved again") << false << false << QString() << QString();
        QTest::newRow("stored, another line next") << true << false << QStringLiteral("Απάντησε αργότερα") << QString();
        QTest::newRow("stored, answered 500, saved again") << true << true << QString() << QString();
        QTest::newRow("stored, answered 500, saved again with another climate") << true << true << QString() << QStringLiteral("NEG");
        QTest::newRow("not stored, answered 500, saved again") << false << true << QString() << QString();
    }
    void lineOfUnknownOutcome()
    {
        QFETCH(bool, stored);
        QFETCH(bool, answered);
        QFETCH(QString, next);
        QFETCH(QString, climate);
        const QString old = QStringLiteral("01/03/2026 10:00:00: Κλήση");
        const QString line = QStringLiteral("Δεν απάντησε");
        OpenedLog log(record(41, old));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.onUpdate(stored, !answered, answered ? 500 : 200);
        log.page->lineController()->setText(line);
        log.page->save();
        QTRY_COMPARE(log.b.dialogText().value_or(QString()), answered ? refused500() : OVError::kOutcomeUnknownText);
        QVERIFY(FormsBackend::idle(log.page));
        QCOMPARE(log.page->lineController()->text(), line);
        log.b.closeDialogs();

        // A minute on: a line stamped again would not be the one sent.
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 31, 10)); });
        log.onUpdate(true);
        if (!next.isEmpty())
            log.page->lineController()->setText(next);
        if (!climate.isEmpty())
            log.page->climateController()->setText(climate);
        log.page->save();
        SteppedBootClock boot;
        if (!answered && !stored) {
            // Its reply lost and the report not showing it, the update may
            // still land over whatever goes now: this window waits too,
            // saying until when, until it can no longer land.
            QTRY_VERIFY2(veilText(log.page).startsWith(QStringLiteral("Μια προηγούμενη αποθήκευση")), qPrintable(veilText(log.page)));
            QTest::qWait(3 * forms::AppendTurn::kLookEveryMs);
            QCOMPARE(log.b.requestsTo("/screen/communication/update").size(), size_t(1));
            boot.pastLanding();
        }
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);

        const QString first = old + QStringLiteral("\n05/03/2026 14:30:00: ") + line;
        const QString afterFirst = stored ? first : old;
        const bool foundAgain = stored && next.isEmpty();
        const QString expected =
            foundAgain ? afterFirst : afterFirst + QStringLiteral("\n05/03/2026 14:31:10: ") + (next.isEmpty() ? line : next);
        const bool sendsAgain = !foundAgain || !climate.isEmpty();
        const auto puts = log.b.requestsTo("/screen/communication/update");
        QCOMPARE(puts.size(), size_t(sendsAgain ? 2 : 1));
        QCOMPARE(QString::fromStdString(bodyJson(puts.back())["report"].get<std::string>()), sendsAgain ? expected : first);
        QCOMPARE(QString::fromStdString(log.storedRecord()["report"].get<std::string>()), expected);
        QCOMPARE(QString::fromStdString(log.storedRecord()["docContactClimate"].get<std::string>()),
                 climate.isEmpty() ? QStringLiteral("POS") : climate);
        QCOMPARE(log.b.snackText(), sendsAgain ? QStringLiteral("Καταχωρήθηκε!") : CommunicationFormPage::kAlreadySaved);
        QCOMPARE(log.page->lineController()->text(), QString());
        QCOMPARE(log.page->historyController()->text(), expected);
        QVERIFY(!log.b.dialogText());
    }

    // A line of unknown outcome found stored stays stored for every later
    // save of it: the save that found it changed another choice and failed
    // in turn (refused, a gateway's 502 after the backend stored it, no
    // reply), and the next save still does not append the line again. Once
    // the record is shown with the line, the same words typed again are a
    // new line.
    void lineFoundStoredStaysFoundAcrossFailures_data()
    {
        QTest::addColumn<int>("status"); // of the second save; -1: no reply
        QTest::addColumn<bool>("stores"); // the second save's choice reached the backend
        QTest::newRow("refused with 500") << 500 << false;
        QTest::newRow("502 after the backend stored it") << 502 << true;
        QTest::newRow("502, nothing stored") << 502 << false;
        QTest::newRow("no reply after the backend stored it") << -1 << true;
    }
    void lineFoundStoredStaysFoundAcrossFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, stores);
        const QString old = QStringLiteral("01/03/2026 10:00:00: Κλήση");
        const QString line = QStringLiteral("Δεν απάντησε");
        const QString first = old + QStringLiteral("\n05/03/2026 14:30:00: ") + line;
        OpenedLog log(record(41, old));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.onUpdate(true, true);
        log.page->lineController()->setText(line);
        log.page->save();
        QTRY_COMPARE(log.b.dialogText().value_or(QString()), OVError::kOutcomeUnknownText);
        QVERIFY(FormsBackend::idle(log.page));
        log.b.closeDialogs();

        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 31, 10)); });
        log.onUpdate(stores, status < 0, status < 0 ? 200 : status);
        log.page->wayController()->setText(QStringLiteral("EMAIL"));
        log.page->save();
        QTRY_VERIFY(log.b.dialogText().has_value());
        QVERIFY(FormsBackend::idle(log.page));
        QCOMPARE(log.page->lineController()->text(), line);
        log.b.closeDialogs();

        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 32, 20)); });
        log.onUpdate(true);
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);

        for (const auto &put : log.b.requestsTo("/screen/communication/update"))
            QCOMPARE(QString::fromStdString(bodyJson(put)["report"].get<std::string>()), first);
        QCOMPARE(QString::fromStdString(log.storedRecord()["report"].get<std::string>()), first);
        QCOMPARE(QString::fromStdString(log.storedRecord()["communicationWay"].get<std::string>()), QStringLiteral("EMAIL"));
        QCOMPARE(log.b.snackText(), stores ? CommunicationFormPage::kAlreadySaved : QStringLiteral("Καταχωρήθηκε!"));
        QCOMPARE(log.page->historyController()->text(), first);
        QVERIFY(!log.b.dialogText());

        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 40, 0)); });
        log.page->lineController()->setText(line);
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        QCOMPARE(QString::fromStdString(log.storedRecord()["report"].get<std::string>()),
                 first + QStringLiteral("\n05/03/2026 14:40:00: ") + line);
        QCOMPARE(log.b.snackText(), QStringLiteral("Καταχωρήθηκε!"));
    }

    // A save belongs to the backend and the account its record was read
    // under: after the environment switched, or another account signed in
    // (before the save, or while it read the record again), nothing is sent
    // to either, the user is told, and what was typed stays.
    void saveStaysWithItsSession_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("whileRead");
        for (const QString &how : sessionEnds()) {
            QTest::addRow("%s before the save", sessionEndText(how)) << how << false;
            QTest::addRow("%s while the record is read again", sessionEndText(how)) << how << true;
        }
    }
    void saveStaysWithItsSession()
    {
        QFETCH(QString, how);
        QFETCH(bool, whileRead);
        OpenedLog log(record(41, QStringLiteral("01/03/2026 10:00:00: Κλήση")));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        FixtureServer other;
        const auto change = [&] { endSession(how, other.baseUrl()); };
        log.page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        ReplyGate gate;
        std::size_t before = 0;
        if (whileRead) {
            gate.hold(log.b.server, "GET", "/screen/communication/41", OpenedLog::reply(record(41, QStringLiteral("01/03/2026 10:00:00: Κλήση"))));
            log.page->save();
            QTRY_COMPARE(log.b.requestsTo("/screen/communication/41").size(), size_t(1));
            before = log.b.server.requests().size();
            change();
            gate.release();
        } else {
            change();
            before = log.b.server.requests().size();
            log.page->save();
        }
        QVERIFY(FormsBackend::idle(log.page));
        QVERIFY(networkSettled());
        QVERIFY(other.requests().empty());
        QCOMPARE(log.b.server.requests().size(), before);
        QVERIFY(log.b.requestsTo("/screen/communication/update").empty());
        QVERIFY(log.b.dialogText().value_or(QString()).endsWith(SessionScope::kChangedText));
        QCOMPARE(log.page->lineController()->text(), QStringLiteral("Ενημερώθηκε"));
    }

    void savedRecordIsReadAgain()
    {
        OpenedLog log(record(41));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        log.page->save();
        QVERIFY(FormsBackend::idle(log.page));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        QCOMPARE(log.b.snackText(), QStringLiteral("Καταχωρήθηκε!"));
        // Read before the save, to build on its report, and after it.
        const auto reads = log.recordReads();
        QCOMPARE(reads.size(), size_t(3));
        QCOMPARE(reads[1], QByteArray("/screen/communication/41"));
        QCOMPARE(reads[2], QByteArray("/screen/communication/41"));
        QCOMPARE(log.page->lineController()->text(), QString());
        QCOMPARE(log.page->historyController()->text(), QStringLiteral("05/03/2026 14:30:00: Ενημερώθηκε"));
        saveForGallery(log.b.win.window.get(), QStringLiteral("forms_n905_record"));
    }

    void emptyLineIsRequired()
    {
        OpenedLog log(record(41));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        log.page->save();
        QVERIFY(networkSettled());
        QVERIFY(log.b.requestsTo("/screen/communication/update").empty());
        bool marked = false;
        for (auto *t : log.page->findChildren<widgets::OVText *>())
            marked = marked || t->errorText() == QStringLiteral("Υποχρεωτικό πεδίο");
        QVERIFY(marked);
    }

    void noRecord()
    {
        OpenedLog log(Json(nullptr));
        QTRY_COMPARE(log.page->state(), FormPage::State::Loaded);
        auto *none = log.page->findChild<QLabel *>(QStringLiteral("noRecords"));
        QVERIFY(none && none->isVisible());
        QCOMPARE(none->text(), QStringLiteral("Δεν υπάρχουν επικοινωνίες"));
        QVERIFY(!log.page->saveButton()->isVisible());
        log.page->turnPage(-500);
        QVERIFY(networkSettled());
        QCOMPARE(log.recordReads().size(), size_t(1));
    }

    // The record is read by the same rule as the reference data: whatever
    // fails, the page tells it in the same words, on the view and in its panel.
    void recordReadFailsAsTheReferenceRead_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("connection dropped") << 0;
        QTest::newRow("a reply that is not JSON") << 1;
        QTest::newRow("500") << 2;
    }
    void recordReadFailsAsTheReferenceRead()
    {
        QFETCH(int, failure);
        FixtureServer::Reply failing = FixtureServer::Reply::text("<html>Bad gateway</html>", "text/html", failure == 2 ? 500 : 200);
        failing.drop = failure == 0;
        const auto shown = [&](bool referenceFails) {
            FormsBackend b;
            b.server.on("GET", "/screen/communication/data",
                        referenceFails ? failing : FixtureServer::Reply::json(FormsBackend::envelope(kN905Reference)));
            b.server.on("GET", "/screen/communication/0", failing);
            auto *page = b.open<CommunicationFormPage>();
            [&] { QTRY_COMPARE(page->state(), FormPage::State::Error); }();
            return QStringList{page->errorView()->hintLabel()->text(), page->errorView()->errorText()};
        };
        const QStringList reference = shown(true);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(shown(false), reference);
    }

    // Ids past 32 bits are kept whole: the record shown is the one saved, read
    // again and turned from, never one whose id is the low bits of it.
    void idsPastThirtyTwoBits_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::newRow("2^31") << qint64(2147483648);
        QTest::newRow("2^32 + 501") << qint64(4294967797);
        // Its neighbours' records name their own neighbours: the largest id stays in range.
        QTest::newRow("near the largest 64-bit") << qint64(9223372036854775805);
    }
    void idsPastThirtyTwoBits()
    {
        QFETCH(qint64, id);
        const QByteArray path = "/screen/communication/" + QByteArray::number(id);
        FormsBackend b;
        b.server.on("GET", "/screen/communication/data", FixtureServer::Reply::json(FormsBackend::envelope(kN905Reference)));
        b.server.on("GET", "/screen/communication/0", OpenedLog::reply(record(id, QStringLiteral("Κλήση"))));
        for (const qint64 other : {id - 1, id + 1})
            b.server.on("GET", "/screen/communication/" + QByteArray::number(other),
                        OpenedLog::reply(record(other, QStringLiteral("κείμενο %1").arg(other))));
        // The record under its own id keeps what an update sends.
        auto kept = std::make_shared<N905Stored>();
        kept->record.setSettled(record(id, QStringLiteral("κείμενο %1").arg(id)));
        b.server.on("GET", path, [kept](const FixtureServer::Request &) { return OpenedLog::reply(kept->record.read()); });
        b.server.on("PUT", "/screen/communication/update", [kept](const FixtureServer::Request &r) {
            kept->store(r);
            return FixtureServer::Reply::json("{\"responseEntity\": {}}");
        });
        auto *page = b.open<CommunicationFormPage>();
        QTRY_COMPARE(page->state(), FormPage::State::Loaded);
        QCOMPARE(qint64(page->communication()->id), id);
        QCOMPARE(qint64(page->communication()->previousId), id - 1);
        QCOMPARE(qint64(page->communication()->nextId), id + 1);

        page->lineController()->setText(QStringLiteral("Ενημερώθηκε"));
        page->save();
        QVERIFY(FormsBackend::idle(page));
        QTRY_COMPARE(page->state(), FormPage::State::Loaded);
        const auto puts = b.requestsTo("/screen/communication/update");
        QCOMPARE(puts.size(), size_t(1));
        QCOMPARE(QByteArray::fromStdString(bodyJson(puts[0])["id"].get<std::string>()), QByteArray::number(id));
        // Read again by that id before the report is built, and after it is saved.
        QCOMPARE(b.requestsTo(path).size(), size_t(2));
        QCOMPARE(qint64(page->communication()->id), id);
        QCOMPARE(page->historyController()->text(), QStringLiteral("κείμενο %1\n05/03/2026 14:30:00: Ενημερώθηκε").arg(id));

        for (const qreal velocity : {900.0, -900.0}) {
            page->turnPage(velocity);
            QVERIFY(FormsBackend::idle(page));
            QTRY_COMPARE(page->state(), FormPage::State::Loaded);
            QCOMPARE(qint64(page->communication()->id), velocity > 0 ? id - 1 : id + 1);
            page->turnPage(-velocity);
            QVERIFY(FormsBackend::idle(page));
            QTRY_COMPARE(qint64(page->communication()->id), id);
        }
    }

    void badRecordIsAFailedRead_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // as written in the reply
        QTest::newRow("id") << QByteArray("id") << QByteArray("\"41\"");
        QTest::newRow("previousId") << QByteArray("previousId") << QByteArray("\"41\"");
        QTest::newRow("nextId") << QByteArray("nextId") << QByteArray("\"41\"");
        // An id the client cannot hold exactly is refused, never cut into
        // another record's id.
        for (const char *key : {"id", "previousId", "nextId"}) {
            QTest::addRow("%s as a real", key) << QByteArray(key) << QByteArray("41.0");
            QTest::addRow("%s at 2^63", key) << QByteArray(key) << QByteArray("9223372036854775808");
            QTest::addRow("%s at 2^64-1", key) << QByteArray(key) << QByteArray("18446744073709551615");
            QTest::addRow("%s at 2^64", key) << QByteArray(key) << QByteArray("18446744073709551616");
        }
    }

    void badRecordIsAFailedRead()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        Json bad = record(41);
        bad[key.toStdString()] = Json::parse(value.constData());
        OpenedLog log(bad);
        QTRY_COMPARE(log.page->state(), FormPage::State::Error);
        QVERIFY(log.page->errorView()->isVisible());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc > 1 && qstrcmp(argv[1], kReportWriter) == 0)
        return reportWriter(app.arguments());
    TestN905Communication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_n905_communication.moc"

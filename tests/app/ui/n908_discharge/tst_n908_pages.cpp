#include "n908_fixture.h"
#include "../core/kit_test_util.h"

#include "ui/n908_discharge/view_model/n908_entry.h"

#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_dismissible.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/n908_discharge/widgets/n908_fields.h"
#include "ui/n908_discharge/widgets/n908_icd10.h"
#include "ui/n908_discharge/widgets/n908_print_sequence.h"
#include "ui/n908_discharge/widgets/n908_save_dialog.h"
#include "utils/clock.h"
#include "support/stepped_boot_clock.h"
#include "support/user_input.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/messenger.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QListView>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <atomic>
#include <memory>

namespace {

// Collects what a control reports.
struct N908Reports {
    QVariantList values;
    explicit N908Reports(QWidget *scope)
    {
        auto *l = new OVNotificationListener(scope);
        QObject::connect(l, &OVNotificationListener::update, l, [this](const OVUpdateNotification &n, bool *handled) {
            values << n.value;
            *handled = true;
        });
    }
};

// A page of A-1's note, shown and loaded, and what its loading asked (an
// active note's certificate lookup) answered.
N908DischargeScreen *n908OpenNote(N908Backend &b, const QString &code = "A-1")
{
    auto vm = b.viewModel();
    N908Backend::settle(*vm);
    auto *page = new N908DischargeScreen(N908Entry::open(vm, code));
    b.window.open(page);
    [[maybe_unused]] const bool held = QTest::qWaitFor([&] { return page->entry()->holdsNote(); }, 5000);
    [[maybe_unused]] const bool settled = networkSettled();
    return page;
}

// Holds the statuses and the attending doctors back until lists is released.
void n908HoldLists(N908Backend &b, ReplyGate &lists)
{
    lists.hold(b.server, "GET", "/enums/Gender,ExitirioStatus", FixtureServer::Reply::json(R"({
        "Gender": [{"description": "Άρρεν", "value": "1"}, {"description": "Θήλυ", "value": "2"}],
        "ExitirioStatus": [{"description": "Ενεργό", "value": "3"}]})"));
    lists.hold(b.server, "GET", "/staff/attending_doctors",
               FixtureServer::Reply::json(R"([{"pk":"7","name":"Γεώργιος Παπαδόπουλος"}])"));
}

// A page of A-1's note, shown at once, whatever the lists do.
N908DischargeScreen *n908OpenLoading(N908Backend &b)
{
    auto *page = new N908DischargeScreen(N908Entry::open(b.viewModel(), "A-1"));
    b.window.open(page);
    return page;
}

// B-2's page with its draft loaded; from now on the backend holds B-2 as
// stored active, as a reload after an active save finds it.
N908DischargeScreen *n908OpenDraftThatStoresActive(N908Backend &b)
{
    b.answerNote("B-2", "3052", "1");
    auto *page = n908OpenNote(b, "B-2");
    b.answerNote("B-2", "3052", "3");
    return page;
}

// Answers the open save dialog as a user would: the note made active, with
// an exit time, and "Αποθήκευση" pressed. False when no dialog is open.
bool n908SaveActive(N908Backend &b)
{
    auto *d = openDialog<SaveDialog>(b.window.window.get());
    if (!d)
        return false;
    d->chooseTarget(n908::kActive);
    d->exitText()->setText("05 Μαρ 2024 14:30:00");
    d->saveButton()->click();
    return true;
}

// The note's certificate replies, as the fixture gives them, by path.
FixtureServer::Reply n908CertificateReply(const QByteArray &path)
{
    if (path == "/printing")
        return FixtureServer::Reply::text(N908Backend::kPdf, "application/pdf");
    if (path == "/medImage/detail")
        return FixtureServer::Reply::json(N908Backend::imagesReply(true));
    return FixtureServer::Reply::json(N908Backend::imagesReply(true, "8801"));
}

// B-2's draft page that stores active, with its certificate's renders held
// back until renders is released.
N908DischargeScreen *n908OpenDraftWithRendersHeld(N908Backend &b, ReplyGate &renders)
{
    auto *page = n908OpenDraftThatStoresActive(b);
    renders.hold(b.server, "POST", "/printing", n908CertificateReply("/printing"));
    return page;
}

// The page's action that stores an active note's certificate, found as the
// user finds it: by its tip.
QToolButton *n908StoreAction(QWidget *page)
{
    for (auto *button : page->findChildren<QToolButton *>())
        if (button->toolTip() == QStringLiteral("Αποθήκευση ψηφιακού εκτυπωτικού") && button->isVisible())
            return button;
    return nullptr;
}

const QString kN908MissingLine = QStringLiteral("Το ψηφιακό εκτυπωτικό δεν έχει αποθηκευτεί.");
const QString kN908NewNotStoredLine =
    QStringLiteral("Το νέο ψηφιακό εκτυπωτικό δεν αποθηκεύτηκε· παραμένει αποθηκευμένο το προηγούμενο.");

// The line said while an upload of unknown outcome may still land, up to its time.
const QString kN908MayLandLead = n908::kCertificateMayLandLine.section(QStringLiteral("%1"), 0, 0);

// What page says of its note's certificate: one of its lines, or "".
QString n908CertificateLineShown(QWidget *page)
{
    for (auto *line : page->findChildren<QLabel *>())
        if ((line->text() == kN908MissingLine || line->text() == kN908NewNotStoredLine ||
             line->text().startsWith(kN908MayLandLead)) &&
            line->isVisible())
            return line->text();
    return QString();
}

// Whether page says that its note's certificate is not stored.
bool n908SaysCertificateMissing(QWidget *page)
{
    return n908CertificateLineShown(page) == kN908MissingLine;
}

// The NPS codes of the notes the requests to path carry, sorted: the
// certificates rendered ("/printing") or uploaded ("/medImage").
QStringList n908CodesSent(const N908Backend &b, const QByteArray &path)
{
    QStringList codes;
    for (const auto &r : b.requestsTo(path)) {
        if (path == "/printing")
            codes << QString::fromStdString(bodyJson(r)["Ασθενείς"][0]["Κωδικός ΝΠΣ"].get<std::string>());
        else
            for (const char *code : {"A-1", "B-2"})
                if (r.body.contains(QByteArray(R"("MedImageNPSOnCreation":")") + code + '"'))
                    codes << QString::fromLatin1(code);
    }
    codes.sort();
    return codes;
}

// A page of code's note pushed over what shows, once its note is held.
N908DischargeScreen *n908Reopen(N908Backend &b, const QString &code)
{
    auto *page = new N908DischargeScreen(N908Entry::open(b.viewModel(), code));
    b.window.nav->push(page);
    [[maybe_unused]] const bool held = QTest::qWaitFor([&] { return page->entry()->holdsNote() && page->tabs(); }, 5000);
    return page;
}

} // namespace

class TestN908Pages : public QObject {
    Q_OBJECT
    // "Today" is one fixed day while the tests run.
    PinnedClock _clock;
private Q_SLOTS:
    void statusLine_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("printable");
        QTest::newRow("1") << "1" << "Προσχέδιο" << QColor(0x1B, 0x5B, 0xBB) << false;
        QTest::newRow("2") << "2" << "Ακυρο" << QColor(0xE7, 0x4C, 0x3C) << false;
        QTest::newRow("3") << "3" << "Ενεργό" << QColor(0x16, 0xA0, 0x85) << true;
        QTest::newRow("4 missing from the statuses") << "4" << "Χωρίς εξιτήριο" << QColor(0x8E, 0x44, 0xAD) << false;
        QTest::newRow("unknown") << "7" << "Χωρίς εξιτήριο" << QColor(Qt::black) << false;
        QTest::newRow("empty") << "" << "Χωρίς εξιτήριο" << QColor(Qt::black) << false;
    }
    void statusLine()
    {
        QFETCH(QString, code);
        QFETCH(QString, description);
        QFETCH(QColor, color);
        QFETCH(bool, printable);
        N908Backend b;
        b.answerNote("A-1", "3051", code.toStdString());
        auto *page = n908OpenNote(b);
        QVERIFY(page->tabs());
        QCOMPARE(page->statusField()->valueLabel()->text(), description);
        QCOMPARE(N908DischargeScreen::statusColor(code), color);
        QCOMPARE(page->printButton() != nullptr, printable);
        QCOMPARE(page->tabs()->count(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(page->tabs()->tabText(i), N908DischargeScreen::kTabTitles.at(i));
        if (printable) {
            for (int i = 0; i < 8; ++i) {
                page->tabs()->setCurrentIndex(i);
                saveForGallery(b.window.window.get(), QStringLiteral("n908_tab_%1").arg(i));
            }
        }
    }

    void saveThenReload_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("printed");
        QTest::newRow("active: stored and printed") << "Ενεργό" << "3" << true;
        QTest::newRow("draft: only reloaded") << "Προσχέδιο" << "1" << false;
    }
    void saveThenReload()
    {
        QFETCH(QString, target);
        QFETCH(QString, stored);
        QFETCH(bool, printed);
        N908Backend b;
        b.answerNote("B-2", "3052", "1");
        auto *page = n908OpenNote(b, "B-2");
        QVERIFY(page->tabs());
        b.answerNote("B-2", "3052", stored.toStdString());
        b.server.clear();
        auto saving = page->save();
        auto *d = openDialog<SaveDialog>(b.window.window.get());
        QVERIFY(d);
        d->chooseTarget(target);
        if (d->exitField())
            d->exitText()->setText("05 Μαρ 2024 14:30:00");
        d->saveButton()->click();
        await(std::move(saving));
        QCOMPARE(bodyJson(*b.last("POST", "/discharge"))["Κατάσταση"], Json(target.toStdString()));
        QVERIFY(b.last("GET", "/discharge/B-2").has_value());
        QCOMPARE(b.last("POST", "/medImage").has_value(), printed);
        QCOMPARE(b.printer.jobs.size(), printed ? 1 : 0);
        if (!printed)
            QCOMPARE(b.window.host->messenger()->currentText(), QStringLiteral("Αποθηκεύτηκε"));
    }

    void certificateStoredWhenTheUserLeaves_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("opensAnother");
        QTest::newRow("during the reload") << QByteArray("GET") << QByteArray("/discharge/B-2") << false;
        QTest::newRow("during the reload, another note opened") << QByteArray("GET") << QByteArray("/discharge/B-2") << true;
        QTest::newRow("during the room lookup") << QByteArray("POST") << QByteArray("/room/detail") << false;
        QTest::newRow("during the render") << QByteArray("POST") << QByteArray("/printing") << true;
        QTest::newRow("during the upload") << QByteArray("POST") << QByteArray("/medImage") << true;
    }
    // B-2 is saved active; the user leaves while one step after the save is
    // in flight (and may open A-1 at once): B-2's certificate is still
    // uploaded, once, and nothing prints.
    void certificateStoredWhenTheUserLeaves()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(bool, opensAnother);
        N908Backend b;
        auto *page = n908OpenDraftThatStoresActive(b);
        QVERIFY(page->tabs());
        const std::map<QByteArray, FixtureServer::Reply> replies{
            {"/discharge/B-2", FixtureServer::Reply::json(QByteArray::fromStdString(N908Backend::note("B-2", "3052", "3").dump()))},
            {"/room/detail", FixtureServer::Reply::json(R"({"Data": []})")},
            {"/printing", FixtureServer::Reply::text(N908Backend::kPdf, "application/pdf")},
            {"/medImage", FixtureServer::Reply::json(N908Backend::imagesReply(true, "8801"))}};
        ReplyGate gate;
        gate.hold(b.server, method, path, replies.at(path));
        b.server.clear();
        auto saving = page->save();
        QVERIFY(n908SaveActive(b));
        QTRY_COMPARE(b.requestsTo(path).size(), size_t(1));
        b.window.nav->close(page);
        N908DischargeScreen *pageA = nullptr;
        if (opensAnother) {
            pageA = new N908DischargeScreen(N908Entry::open(b.viewModel(), "A-1"));
            b.window.nav->push(pageA);
        }
        gate.release();
        await(std::move(saving));
        QVERIFY(networkSettled());
        if (opensAnother) {
            QTRY_VERIFY(pageA->entry()->holdsNote());
            QVERIFY(networkSettled());
        }

        QCOMPARE(b.calls({"/medImage"}), QStringList{"POST /medImage"});
        const QByteArray upload = b.last("POST", "/medImage")->body;
        QVERIFY(upload.contains(R"("MedImageNPSOnCreation":"B-2")"));
        QCOMPARE(bodyJson(*b.last("POST", "/printing"))["Ασθενείς"][0]["Κωδικός ΝΠΣ"], Json("B-2"));
        // B-2's run looked once; A-1's page asks after its own.
        QStringList looked;
        for (const auto &r : b.requestsTo("/medImage/detail"))
            looked << QString::fromStdString(bodyJson(r)["Filter"]["Hosp"].get<std::string>());
        looked.sort();
        QCOMPARE(looked, opensAnother ? (QStringList{"3051", "3052"}) : QStringList{"3052"});
        QVERIFY(b.printer.jobs.isEmpty());
    }

    void certificateOnlyFromTheStoredNote_data()
    {
        QTest::addColumn<int>("failedReads"); // reads of the saved note that fail before one answers
        QTest::addColumn<bool>("dropped");    // a failed read's connection drops; else it answers 500
        QTest::addColumn<bool>("leaves");     // the user leaves while the first read runs
        QTest::newRow("read at once") << 0 << false << false;
        QTest::newRow("500 once, then read") << 1 << false << false;
        QTest::newRow("dropped twice, then read, the page is left") << 2 << true << true;
        QTest::newRow("500 every time, the page stays") << 1000 << false << false;
        QTest::newRow("dropped every time, the page is left") << 1000 << true << true;
    }
    // B-2 is saved active; the backend fills in its exit date and time as it
    // turns active. The certificate is rendered only from the note as read
    // back (tried again when a read fails): never from what the save sent,
    // which has no exit date. When it cannot be read, nothing is stored and
    // the user reads how to store it from the page.
    void certificateOnlyFromTheStoredNote()
    {
        QFETCH(int, failedReads);
        QFETCH(bool, dropped);
        QFETCH(bool, leaves);
        N908Backend b;
        auto *page = n908OpenDraftThatStoresActive(b);
        QVERIFY(page->tabs());
        Json stored = N908Backend::note("B-2", "3052", "3");
        stored["Ημ/νια εξόδου"] = "16/12/2026";
        stored["Ώρα εξόδου"] = "14:30";
        const QByteArray storedBody = QByteArray::fromStdString(stored.dump());
        auto reads = std::make_shared<std::atomic<int>>(0);
        ReplyGate firstRead;
        b.server.on("GET", "/discharge/B-2", firstRead.holding([=](const FixtureServer::Request &) {
            if (reads->fetch_add(1) >= failedReads)
                return FixtureServer::Reply::json(storedBody);
            FixtureServer::Reply failed = FixtureServer::Reply::withStatus(500);
            failed.drop = dropped;
            return failed;
        }));
        b.server.clear();
        auto saving = page->save();
        QVERIFY(n908SaveActive(b));
        QTRY_VERIFY(!b.requestsTo("/discharge/B-2").empty());
        if (leaves)
            b.window.nav->close(page);
        firstRead.release();
        await(std::move(saving));
        QVERIFY(networkSettled());

        if (failedReads > 10) {
            QVERIFY(b.requestsTo("/discharge/B-2").size() > 1);
            QVERIFY(b.requestsTo("/printing").empty());
            QVERIFY(b.requestsTo("/medImage").empty());
            QVERIFY(b.printer.jobs.isEmpty());
            const QString said =
                QStringLiteral("Το εξιτήριο αποθηκεύτηκε ως Ενεργό, αλλά το ψηφιακό εκτυπωτικό του δεν αποθηκεύτηκε. "
                               "Αποθηκεύστε το από τη σελίδα του εξιτηρίου με το κουμπί «Αποθήκευση ψηφιακού εκτυπωτικού».");
            // Said after its page was left, it names its note.
            QCOMPARE(b.window.host->messenger()->currentText(), leaves ? n908::kOfNoteText.arg("B-2", said) : said);
            return;
        }
        QCOMPARE(b.calls({"/printing", "/medImage"}), (QStringList{"POST /printing", "POST /medImage"}));
        const Json rendered = bodyJson(*b.last("POST", "/printing"))["Ασθενείς"][0];
        QCOMPARE(rendered["Κωδικός ΝΠΣ"], Json("B-2"));
        QCOMPARE(rendered["ExitirioStatus"], Json("3"));
        QCOMPARE(rendered["Ημ/νια εξόδου"], Json("16/12/2026"));
        QCOMPARE(rendered["Ώρα εξόδου"], Json("14:30"));
        QCOMPARE(n908CodesSent(b, "/medImage"), QStringList{"B-2"});
        QCOMPARE(b.printer.jobs.size(), leaves ? 0 : 1);
        if (!leaves)
            QTRY_COMPARE(page->body()->currentIndex(), 2);
    }

    // B-2 is saved active while its certificate's turn is held by a store of
    // it still running; the user leaves, opens A-1 and types into it. When
    // B-2's turn ends, its run reads B-2 back where only B-2's page looks:
    // A-1's page keeps what was typed, and B-2's late message, said over
    // A-1, names B-2.
    void lateRunOfALeftNoteKeepsTheOpenNote()
    {
        N908Backend b;
        ReplyGate render;
        auto *pageB = n908OpenDraftWithRendersHeld(b, render);
        QVERIFY(pageB->tabs());
        auto holding = n908::storeCertificate(pageB->entry(), pageB);
        QTRY_COMPARE(b.requestsTo("/printing").size(), size_t(1));
        auto saving = pageB->save();
        QVERIFY(n908SaveActive(b));
        QTRY_VERIFY(b.last("POST", "/discharge").has_value());
        b.window.nav->close(pageB);

        auto *pageA = n908Reopen(b, "A-1");
        QVERIFY(pageA->tabs());
        QPointer<QPlainTextEdit> history = pageA->tabs()->widget(5)->findChild<QPlainTextEdit *>();
        QVERIFY(history);
        history->setFocus();
        history->moveCursor(QTextCursor::End);
        typeText(history, " Καλά.");
        b.server.on("POST", "/medImage", FixtureServer::Reply::withStatus(500));
        render.release();
        await(std::move(holding));
        await(std::move(saving));
        QVERIFY(networkSettled());

        QCOMPARE(b.requestsTo("/printing").size(), size_t(2));
        // The field typed in is still the one on the page, with the typing.
        QVERIFY(history);
        QCOMPARE(pageA->tabs()->widget(5)->findChild<QPlainTextEdit *>(), history.data());
        QCOMPARE(history->toPlainText(), QStringLiteral("Εισήχθη λόγω πυρετού. Καλά."));
        QCOMPARE(pageA->entry()->discharge().history, QStringLiteral("Εισήχθη λόγω πυρετού. Καλά."));
        QCOMPARE(b.window.host->messenger()->currentText(), QStringLiteral("Εξιτήριο (ΝΠΣ B-2): ") + n908::kNotStoredAfterSaveText);
    }

    void certificateBesideAnotherNotesAction_data()
    {
        QTest::addColumn<bool>("aSaves"); // A-1 is saved active; else its print icon is pressed
        QTest::addColumn<bool>("bFirst"); // B-2's render leaves before A-1's; else after it
        QTest::newRow("A printed while B's certificate renders") << false << true;
        QTest::newRow("A saved active while B's certificate renders") << true << true;
        QTest::newRow("B's certificate made while A prints") << false << false;
    }
    // B-2 is saved active and left; while its certificate is made, the user
    // opens A-1 and prints it, or saves it active. Every run's render leaves
    // the client, and every stored certificate is its own note's, once.
    void certificateBesideAnotherNotesAction()
    {
        QFETCH(bool, aSaves);
        QFETCH(bool, bFirst);
        N908Backend b;
        if (aSaves)
            b.answerNote("A-1", "3051", "1");
        ReplyGate renders, reloadB;
        auto *pageB = n908OpenDraftWithRendersHeld(b, renders);
        QVERIFY(pageB->tabs());
        if (!bFirst)
            reloadB.hold(b.server, "GET", "/discharge/B-2",
                         FixtureServer::Reply::json(QByteArray::fromStdString(N908Backend::note("B-2", "3052", "3").dump())));
        b.server.clear();
        auto savingB = pageB->save();
        QVERIFY(n908SaveActive(b));
        QTRY_COMPARE(b.requestsTo(bFirst ? "/printing" : "/discharge/B-2").size(), size_t(1));
        b.window.nav->close(pageB);

        auto *pageA = n908Reopen(b, "A-1");
        QVERIFY(pageA->tabs());
        std::optional<QCoro::Task<>> savingA;
        if (aSaves) {
            b.answerNote("A-1", "3051", "3");
            savingA.emplace(pageA->save());
            QVERIFY(n908SaveActive(b));
        } else {
            QVERIFY(pageA->printButton());
            pageA->printButton()->click();
        }
        QTRY_COMPARE(b.requestsTo("/printing").size(), size_t(bFirst ? 2 : 1));
        if (!bFirst) {
            reloadB.release();
            QTRY_COMPARE(b.requestsTo("/printing").size(), size_t(2));
        }
        renders.release();
        await(std::move(savingB));
        if (savingA)
            await(std::move(*savingA));
        QTRY_COMPARE(b.printer.jobs.size(), 1);
        QVERIFY(networkSettled());

        QCOMPARE(n908CodesSent(b, "/printing"), (QStringList{"A-1", "B-2"}));
        QCOMPARE(n908CodesSent(b, "/medImage"), aSaves ? (QStringList{"A-1", "B-2"}) : QStringList{"B-2"});
        QCOMPARE(b.printer.jobs.first().name, QStringLiteral("Εξιτήριο - A-1"));
    }

    void certificateLeftToStoreAfterASave_data()
    {
        QTest::addColumn<QByteArray>("failing"); // the step of the certificate that fails
        QTest::addColumn<bool>("leaves");        // the user leaves, and comes back to the note
        QTest::addColumn<bool>("earlier");       // the backend still holds an earlier certificate
        QTest::addColumn<QString>("line");       // what the page then says of the certificate
        QTest::addColumn<QByteArray>("answer");  // the step answers 200 with this page; empty: 500
        QTest::newRow("the render fails, the page stays") << QByteArray("/printing") << false << false << kN908MissingLine
                                                          << QByteArray();
        QTest::newRow("the render fails, an earlier one stored")
            << QByteArray("/printing") << false << true << kN908NewNotStoredLine << QByteArray();
        QTest::newRow("the render is a sign-in page, an earlier one stored")
            << QByteArray("/printing") << false << true << kN908NewNotStoredLine
            << QByteArray("<html><body><form action=\"/login\">Σύνδεση</form></body></html>");
        QTest::newRow("the lookup fails, the page is left") << QByteArray("/medImage/detail") << true << false << kN908MissingLine
                                                            << QByteArray();
        QTest::newRow("the upload fails, the page stays") << QByteArray("/medImage") << false << false << kN908MissingLine
                                                          << QByteArray();
        QTest::newRow("the upload fails, an earlier one stored, the page is left")
            << QByteArray("/medImage") << true << true << kN908NewNotStoredLine << QByteArray();
    }
    // B-2 is saved active and a step of its certificate fails: the user reads
    // that the note is stored but its certificate is not, and how to store
    // it. B-2's page says so (that the new one is not, when an earlier one
    // still is) until its store action stores the certificate.
    void certificateLeftToStoreAfterASave()
    {
        QFETCH(QByteArray, failing);
        QFETCH(bool, leaves);
        QFETCH(bool, earlier);
        QFETCH(QString, line);
        QFETCH(QByteArray, answer);
        N908Backend b;
        auto *page = n908OpenDraftThatStoresActive(b);
        QVERIFY(page->tabs());
        const auto lookup = FixtureServer::Reply::json(N908Backend::imagesReply(earlier));
        b.server.on("POST", "/medImage/detail", lookup);
        b.server.on("POST", failing,
                    answer.isEmpty() ? FixtureServer::Reply::withStatus(500)
                                     : FixtureServer::Reply::text(answer, "text/html; charset=utf-8"));
        b.server.clear();
        auto saving = page->save();
        QVERIFY(n908SaveActive(b));
        if (leaves) {
            QTRY_VERIFY(!b.requestsTo("/discharge/B-2").empty());
            b.window.nav->close(page);
        }
        await(std::move(saving));
        QVERIFY(networkSettled());
        const QString said =
            QStringLiteral("Το εξιτήριο αποθηκεύτηκε ως Ενεργό, αλλά το ψηφιακό εκτυπωτικό του δεν αποθηκεύτηκε. "
                           "Αποθηκεύστε το από τη σελίδα του εξιτηρίου με το κουμπί «Αποθήκευση ψηφιακού εκτυπωτικού».");
        // Said after its page was left, it names its note.
        QCOMPARE(b.window.host->messenger()->currentText(), leaves ? n908::kOfNoteText.arg("B-2", said) : said);
        QVERIFY(b.printer.jobs.isEmpty());
        if (leaves)
            page = n908Reopen(b, "B-2");
        QTRY_COMPARE(page->body()->currentIndex(), 2);
        QVERIFY(networkSettled());
        QCOMPARE(n908CertificateLineShown(page), line);

        b.server.on("POST", failing, failing == "/medImage/detail" ? lookup : n908CertificateReply(failing));
        b.server.clear();
        QToolButton *store = n908StoreAction(page);
        QVERIFY(store);
        QVERIFY(store->isEnabled());
        store->click();
        QTRY_COMPARE(b.printer.jobs.size(), 1);
        QVERIFY(networkSettled());
        QCOMPARE(n908CodesSent(b, "/medImage"), QStringList{"B-2"});
        QCOMPARE(b.printer.jobs.first().name, QStringLiteral("Εξιτήριο - B-2"));
        QTRY_COMPARE(n908CertificateLineShown(page), QString());
        QTRY_VERIFY(store->isEnabled());
    }

    void certificateLineFollowsTheBackend_data()
    {
        QTest::addColumn<QString>("status"); // the note's status code
        QTest::addColumn<int>("lookup");     // the answer to the certificate lookup; 0: nothing asked
        QTest::addColumn<bool>("stored");    // the backend holds a certificate
        QTest::addColumn<QString>("line");
        QTest::newRow("active, none stored") << "3" << 200 << false << kN908MissingLine;
        QTest::newRow("active, one stored") << "3" << 200 << true << QString();
        QTest::newRow("active, the lookup fails: nothing claimed") << "3" << 500 << false << QString();
        QTest::newRow("a draft: nothing asked") << "1" << 0 << false << QString();
    }
    // Opened in a client that never stored anything (as after a restart), an
    // active note's page asks the backend whether its certificate is stored
    // and says so when it is not.
    void certificateLineFollowsTheBackend()
    {
        QFETCH(QString, status);
        QFETCH(int, lookup);
        QFETCH(bool, stored);
        QFETCH(QString, line);
        N908Backend b;
        b.answerNote("A-1", "3051", status.toStdString());
        b.server.on("POST", "/medImage/detail", lookup == 500 ? FixtureServer::Reply::withStatus(500)
                                                              : FixtureServer::Reply::json(N908Backend::imagesReply(stored)));
        auto *page = n908OpenNote(b);
        QVERIFY(page->tabs());
        QVERIFY(networkSettled());
        QCOMPARE(n908CertificateLineShown(page), line);
        QCOMPARE(b.requestsTo("/medImage/detail").size(), size_t(lookup ? 1 : 0));
        if (lookup)
            QCOMPARE(bodyJson(*b.last("POST", "/medImage/detail"))["Filter"]["Hosp"], Json("3051"));
    }

    // B-2 is saved active and the save's reply is lost after the backend
    // stored it: the note is active and has no certificate. Reloaded (F5),
    // and opened again by a client started afresh, its page says so and
    // stores it.
    void activeNoteWithoutCertificateAfterALostSaveReply()
    {
        N908Backend b;
        auto *page = n908OpenNote(b, "B-2");
        QVERIFY(page->tabs());
        b.server.on("POST", "/medImage/detail", FixtureServer::Reply::json(N908Backend::imagesReply(false)));
        FixtureServer::Reply lost;
        lost.drop = true;
        b.server.on("POST", "/discharge", lost);
        b.answerNote("B-2", "3052", "3");
        auto saving = page->save();
        QVERIFY(n908SaveActive(b));
        auto *d = openDialog<SaveDialog>(b.window.window.get());
        QVERIFY(d);
        QTRY_VERIFY(d->failureLine()->isVisible());
        QCOMPARE(d->failureLine()->text(), OVError::kOutcomeUnknownText);
        QTest::keyClick(OVModal::shownIn(b.window.window.get()).first(), Qt::Key_Escape);
        await(std::move(saving));
        QCOMPARE(b.requestsTo("/discharge").size(), size_t(1));
        QVERIFY(b.requestsTo("/printing").empty());

        QTest::keyClick(page, Qt::Key_F5);
        QTRY_VERIFY(page->printButton());
        QTRY_VERIFY(n908SaysCertificateMissing(page));

        b.window.nav->close(page);
        QVERIFY(networkSettled());
        registry() = Registry();
        registerAppObjects(registry());
        page = n908OpenNote(b, "B-2");
        QTRY_VERIFY(n908SaysCertificateMissing(page));
        b.server.on("POST", "/medImage/detail", FixtureServer::Reply::json(N908Backend::imagesReply(false)));
        b.server.clear();
        QToolButton *store = n908StoreAction(page);
        QVERIFY(store);
        store->click();
        QTRY_COMPARE(b.printer.jobs.size(), 1);
        QVERIFY(networkSettled());
        QCOMPARE(n908CodesSent(b, "/medImage"), QStringList{"B-2"});
        QCOMPARE(n908CertificateLineShown(page), QString());
    }

    void storeActionBuildsOnTheStoredNote_data()
    {
        QTest::addColumn<int>("readStatus");     // the answer to the read of the stored note
        QTest::addColumn<QString>("storedCode"); // the status code the stored note reads
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message"); // "" for none of the failures
        const QString read = "GET /discharge/A-1";
        QTest::newRow("active: stored and printed")
            << 200 << "3"
            << QStringList{read, "POST /room/detail", "POST /printing", "POST /medImage/detail", "POST /medImage", "POST /medImage/delete"}
            << QString();
        QTest::newRow("no longer active: nothing stored")
            << 200 << "4" << QStringList{read}
            << QStringLiteral("Το αποθηκευμένο εξιτήριο δεν είναι Ενεργό: δεν αποθηκεύεται ψηφιακό εκτυπωτικό.");
        QTest::newRow("the stored note cannot be read")
            << 500 << "3" << QStringList{read}
            << QStringLiteral("Παρουσιάστηκε πρόβλημα κατά την ανάγνωση του αποθηκευμένου εξιτηρίου. Δοκιμάστε πάλι.");
    }
    // The store action of an active note's page renders the note as stored,
    // read again: what is typed on the page and not saved is no part of the
    // stored certificate.
    void storeActionBuildsOnTheStoredNote()
    {
        QFETCH(int, readStatus);
        QFETCH(QString, storedCode);
        QFETCH(QStringList, calls);
        QFETCH(QString, message);
        N908Backend b;
        auto *page = n908OpenNote(b);
        QVERIFY(page->tabs());
        auto *history = page->tabs()->widget(5)->findChild<QPlainTextEdit *>();
        QVERIFY(history);
        history->setFocus();
        history->moveCursor(QTextCursor::End);
        typeText(history, " Καλά.");
        if (readStatus != 200)
            b.server.on("GET", "/discharge/A-1", FixtureServer::Reply::withStatus(readStatus));
        else
            b.answerNote("A-1", "3051", storedCode.toStdString());
        b.server.clear();
        QToolButton *store = n908StoreAction(page);
        QVERIFY(store);
        store->click();
        QVERIFY(networkSettled());
        QTRY_VERIFY(store->isEnabled());

        QCOMPARE(b.calls({"/discharge/A-1", "/room/detail", "/printing", "/medImage/detail", "/medImage", "/medImage/delete"}),
                 calls);
        QCOMPARE(b.printer.jobs.size(), message.isEmpty() ? 1 : 0);
        if (!message.isEmpty()) {
            QCOMPARE(b.window.host->messenger()->currentText(), message);
            return;
        }
        QCOMPARE(bodyJson(*b.last("POST", "/printing"))["Ασθενείς"][0]["Ιστορικό νοσηλείας"], Json("Εισήχθη λόγω πυρετού."));
        QCOMPARE(n908CodesSent(b, "/medImage"), QStringList{"A-1"});
        QCOMPARE(page->entry()->discharge().history, QStringLiteral("Εισήχθη λόγω πυρετού. Καλά."));
    }

    // B-2 is saved active and left while its certificate renders; reopened,
    // its page offers the store action only once that run has ended, so the
    // two never store side by side.
    void storeActionWaitsForTheRunningStore()
    {
        N908Backend b;
        ReplyGate renders;
        auto *page = n908OpenDraftWithRendersHeld(b, renders);
        QVERIFY(page->tabs());
        b.server.clear();
        auto saving = page->save();
        QVERIFY(n908SaveActive(b));
        QTRY_COMPARE(b.requestsTo("/printing").size(), size_t(1));
        b.window.nav->close(page);
        auto *again = n908Reopen(b, "B-2");
        QToolButton *store = n908StoreAction(again);
        QVERIFY(store);
        QVERIFY(!store->isEnabled());
        store->click();
        renders.release();
        await(std::move(saving));
        QTRY_VERIFY(store->isEnabled());
        QVERIFY(networkSettled());
        QCOMPARE(n908CodesSent(b, "/medImage"), QStringList{"B-2"});
        QCOMPARE(b.requestsTo("/printing").size(), size_t(1));
    }

    void certificateWriteWithoutReply_data()
    {
        QTest::addColumn<QByteArray>("path");   // the write whose connection drops once the request is read
        QTest::addColumn<QString>("message");   // what the snack bar says at the end; "" for no failure
        QTest::addColumn<QStringList>("calls"); // the certificate's requests at the fixture
        QTest::addColumn<bool>("printed");
        const QString lookup = "POST /medImage/detail", upload = "POST /medImage", retire = "POST /medImage/delete";
        // Whether it was stored is then read from the backend, not assumed;
        // the user reads that it is the certificate, not the note, whose
        // store is in doubt.
        QTest::newRow("the upload") << QByteArray("/medImage") << n908::kStoreUnknownText.arg(QStringLiteral("B-2"))
                                    << QStringList{lookup, upload, lookup} << false;
        QTest::newRow("the earlier one's retirement")
            << QByteArray("/medImage/delete")
            << QStringLiteral("Το νέο ψηφιακό εκτυπωτικό αποθηκεύτηκε, αλλά δεν ήρθε απάντηση για την αφαίρεση του προηγούμενου: ίσως υπάρχουν δύο.")
            << QStringList{lookup, upload, retire} << true;
    }
    // B-2 is saved active and a write of its certificate gets no reply: the
    // user reads that it may have been stored (not that it failed and should
    // be tried again), and nothing sends it a second time.
    void certificateWriteWithoutReply()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, message);
        QFETCH(QStringList, calls);
        QFETCH(bool, printed);
        N908Backend b;
        auto *page = n908OpenDraftThatStoresActive(b);
        QVERIFY(page->tabs());
        FixtureServer::Reply dropped;
        dropped.drop = true;
        b.server.on("POST", path, dropped);
        b.server.clear();
        auto saving = page->save();
        QVERIFY(n908SaveActive(b));
        await(std::move(saving));
        QVERIFY(networkSettled());

        QCOMPARE(b.calls({"/medImage/detail", "/medImage", "/medImage/delete"}), calls);
        QCOMPARE(b.printer.jobs.size(), printed ? 1 : 0);
        const QString shown = b.window.host->messenger()->currentText();
        if (message.isEmpty())
            QVERIFY2(shown != OVError::kOutcomeUnknownText && shown != n908::kStoreFailedText, qPrintable(shown));
        else
            QCOMPARE(shown, message);
        QVERIFY(page->saveButton()->isEnabled());
    }

    void certificateOfUnknownOutcome_data()
    {
        QTest::addColumn<int>("answer");       // the upload's answer: a status, or -1 for a dropped connection
        QTest::addColumn<bool>("earlier");     // an earlier certificate (7700) is stored
        QTest::addColumn<bool>("lands");       // the upload reaches the backend (8801)
        QTest::addColumn<bool>("timePasses");  // the longest a request takes passes, and F5
        QTest::addColumn<QString>("line");     // the page's line then; "may land" for that one
        QTest::addColumn<bool>("secondGoes");  // a press of the store action then uploads
        const QString mayLand = QStringLiteral("may land");
        QTest::newRow("502, only the earlier one shown") << 502 << true << false << false << mayLand << false;
        QTest::newRow("no reply, none shown") << -1 << false << false << false << mayLand << false;
        QTest::newRow("502, the new one shown beside the earlier") << 502 << true << true << false << "" << true;
        QTest::newRow("no reply, the new one shown") << -1 << false << true << false << "" << true;
        QTest::newRow("502, only the earlier one shown once its time has passed")
            << 502 << true << false << true << kN908NewNotStoredLine << true;
        QTest::newRow("no reply, none shown once its time has passed") << -1 << false << false << true << kN908MissingLine
                                                                       << true;
    }
    // B-2 is saved active and its certificate's upload gets no answer (a
    // gateway's 502, a dropped connection): it may have been stored. Only a
    // certificate the backend did not hold before shows that it was; the one
    // that was there before proves nothing. Until the upload's time has
    // passed the page says it may still land and the store action sends no
    // second one beside it; after that a lookup that shows nothing new says
    // that it never did, and the store action stores it.
    void certificateOfUnknownOutcome()
    {
        QFETCH(int, answer);
        QFETCH(bool, earlier);
        QFETCH(bool, lands);
        QFETCH(bool, timePasses);
        QFETCH(QString, line);
        QFETCH(bool, secondGoes);
        SteppedBootClock boot;
        N908Backend b;
        auto *page = n908OpenDraftThatStoresActive(b);
        QVERIFY(page->tabs());
        auto landed = std::make_shared<std::atomic_bool>(false);
        b.server.on("POST", "/medImage/detail", [landed, earlier](const FixtureServer::Request &) {
            const char *before = earlier ? "7700" : nullptr;
            if (landed->load())
                return FixtureServer::Reply::json(N908Backend::imagesReply(true, "8801", before));
            return FixtureServer::Reply::json(N908Backend::imagesReply(earlier));
        });
        b.server.on("POST", "/medImage", [landed, lands, answer](const FixtureServer::Request &) {
            if (lands)
                landed->store(true);
            FixtureServer::Reply failed = FixtureServer::Reply::withStatus(answer > 0 ? answer : 200);
            failed.drop = answer < 0;
            return failed;
        });
        b.server.clear();
        auto saving = page->save();
        QVERIFY(n908SaveActive(b));
        await(std::move(saving));
        QVERIFY(networkSettled());
        QCOMPARE(b.window.host->messenger()->currentText(), n908::kStoreUnknownText.arg(QStringLiteral("B-2")));
        QCOMPARE(b.requestsTo("/medImage/detail").size(), size_t(2));
        if (timePasses) {
            QTRY_VERIFY(n908CertificateLineShown(page).startsWith(kN908MayLandLead));
            boot.pastLanding();
            QTest::keyClick(page, Qt::Key_F5);
            QTRY_COMPARE(b.requestsTo("/medImage/detail").size(), size_t(3));
            QVERIFY(networkSettled());
        }
        const QString shown = n908CertificateLineShown(page);
        if (line == u"may land")
            QVERIFY2(shown.startsWith(kN908MayLandLead), qPrintable(shown));
        else
            QCOMPARE(shown, line);

        b.server.on("POST", "/medImage", FixtureServer::Reply::json(N908Backend::imagesReply(true, "8802")));
        b.window.host->messenger()->clearSnackBars();
        const size_t uploads = b.requestsTo("/medImage").size();
        QToolButton *store = n908StoreAction(page);
        QVERIFY(store);
        QVERIFY(store->isEnabled());
        store->click();
        QTRY_VERIFY(store->isEnabled());
        QVERIFY(networkSettled());
        if (secondGoes) {
            QTRY_COMPARE(b.printer.jobs.size(), 1);
            QCOMPARE(b.requestsTo("/medImage").size(), uploads + 1);
            QTRY_COMPARE(n908CertificateLineShown(page), QString());
            return;
        }
        QCOMPARE(b.requestsTo("/medImage").size(), uploads);
        QVERIFY(b.printer.jobs.isEmpty());
        const QString heldLead = n908::kStoreHeldText.section(QStringLiteral("%2"), 0, 0).arg(QStringLiteral("B-2"));
        QTRY_VERIFY2(b.window.host->messenger()->currentText().startsWith(heldLead),
                     qPrintable(b.window.host->messenger()->currentText()));
        QVERIFY(n908CertificateLineShown(page).startsWith(kN908MayLandLead));
    }

    void doubleClickOnSaveSavesOnce_data()
    {
        QTest::addColumn<bool>("replyBetween"); // the store answers between the two clicks
        QTest::newRow("the reply between the clicks") << true;
        QTest::newRow("the reply after both clicks") << false;
    }
    // A user's double-click on the dialog's "Αποθήκευση": one store, the
    // dialog closed, the note reloaded and "Αποθηκεύτηκε" said.
    void doubleClickOnSaveSavesOnce()
    {
        QFETCH(bool, replyBetween);
        N908Backend b;
        b.answerNote("B-2", "3052", "1");
        auto *page = n908OpenNote(b, "B-2");
        QVERIFY(page->tabs());
        b.server.clear();
        auto saving = page->save();
        auto *d = openDialog<SaveDialog>(b.window.window.get());
        QVERIFY(d);
        d->chooseTarget(n908::kDraft);
        QPointer<SaveDialog> dialog(d);
        userDoubleClick(d->saveButton(), [&] {
            if (replyBetween)
                QTRY_VERIFY(!dialog);
        });
        await(std::move(saving));
        QVERIFY(networkSettled());
        QCOMPARE(b.requestsTo("/discharge").size(), size_t(1));
        QVERIFY(!dialog);
        QVERIFY(OVModal::shownIn(b.window.window.get()).isEmpty());
        QCOMPARE(b.window.host->messenger()->currentText(), QStringLiteral("Αποθηκεύτηκε"));
        QCOMPARE(b.requestsTo("/discharge/B-2").size(), size_t(1));
        QTRY_COMPARE(page->body()->currentIndex(), 2);
        QVERIFY(page->saveButton()->isEnabled());
    }

    // A double-click on the page's save icon opens the dialog once, and its
    // second click does not close it again.
    void doubleClickOnTheSaveIconOpensTheDialog()
    {
        N908Backend b;
        auto *page = n908OpenNote(b);
        QVERIFY(page->tabs());
        userDoubleClick(page->saveButton());
        QTRY_VERIFY(b.window.window->findChild<SaveDialog *>());
        QCoreApplication::processEvents();
        QCOMPARE(OVModal::shownIn(b.window.window.get()).size(), 1);
        QVERIFY(b.window.window->findChild<SaveDialog *>()->isVisible());
        QTest::keyClick(OVModal::shownIn(b.window.window.get()).first(), Qt::Key_Escape);
        QTRY_VERIFY(!b.window.window->findChild<SaveDialog *>());
        QVERIFY(!b.last("POST", "/discharge"));
    }

    void failedReloadPrintsNothing()
    {
        N908Backend b;
        auto *page = n908OpenNote(b);
        QVERIFY(page->tabs());
        b.server.on("GET", "/discharge/A-1", FixtureServer::Reply::withStatus(500));
        auto saving = page->save();
        auto *d = openDialog<SaveDialog>(b.window.window.get());
        QVERIFY(d);
        d->saveButton()->click();
        await(std::move(saving));
        QCOMPARE(page->body()->currentIndex(), 1);
        QVERIFY(!page->saveButton()->isEnabled());
        QVERIFY(!b.last("POST", "/printing"));
        QVERIFY(b.printer.jobs.isEmpty());
    }

    void swipedDiagnosisIsNotSaved()
    {
        N908Backend b;
        Json note = N908Backend::note("A-1", "3051", "1");
        note["Διαγνώσεις εξόδου (ICD-10)"].push_back(Json{{"Κωδικός", "J45"}, {"Περιγραφή", "Άσθμα (δεύτερη)"}});
        b.server.on("GET", "/discharge/A-1", FixtureServer::Reply::json(QByteArray::fromStdString(note.dump())));
        auto *page = n908OpenNote(b);
        QVERIFY(page->tabs());
        page->tabs()->setCurrentIndex(3);
        auto rows = page->tabs()->widget(3)->findChildren<OVDismissible *>();
        QCOMPARE(rows.size(), 3);
        OVNotifications::dispatch(rows.at(1), OVDismissNotification{rows.at(1)->id()});
        QTRY_COMPARE(page->tabs()->widget(3)->findChildren<OVDismissible *>().size(), 1);
        auto saving = page->save();
        auto *d = openDialog<SaveDialog>(b.window.window.get());
        QVERIFY(d);
        d->saveButton()->click();
        await(std::move(saving));
        const auto sent = bodyJson(*b.last("POST", "/discharge"))["Διαγνώσεις εξόδου (ICD-10)"];
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0]["Κωδικός"], Json("J18.9"));
    }

    void editsReachTheNoteWithoutRebuildingTabs()
    {
        N908Backend b;
        auto *page = n908OpenNote(b);
        QVERIFY(page->tabs());
        auto *history = page->tabs()->widget(5)->findChild<QPlainTextEdit *>();
        QVERIFY(history);
        history->setFocus();
        history->moveCursor(QTextCursor::End);
        typeText(history, " Καλά.");
        QCOMPARE(page->entry()->discharge().history, QStringLiteral("Εισήχθη λόγω πυρετού. Καλά."));
        QCOMPARE(page->tabs()->widget(5)->findChild<QPlainTextEdit *>(), history);
        auto *father = page->tabs()->widget(0)->findChildren<n908::OVTextField *>().at(2);
        typeText(father->lineEdit(), "Υ");
        QCOMPARE(page->entry()->discharge().patient->fatherName, QStringLiteral("ΝΙΚΟΛΑΟΣΥ"));
        page->tabs()->setCurrentIndex(2);
        auto *outcome = qobject_cast<OutcomeSelector *>(page->tabs()->widget(2));
        QVERIFY(outcome);
        outcome->row(n908::Outcome::death)->click();
        QCOMPARE(page->entry()->discharge().outcome->description, QStringLiteral("ΘΑΝΑΤΟΣ"));
        auto *inNps = page->tabs()->widget(1)->findChildren<n908::OVSelect *>().at(1);
        QCOMPARE(inNps->dropdown()->selectedText(), QStringLiteral("Γεώργιος Παπαδόπουλος"));
        Q_EMIT inNps->dropdown()->chosen(1);
        QCOMPARE(page->entry()->discharge().hosp->attendingDoctorInNps->pk, std::optional<qint64>(12));
        QCOMPARE(page->entry()->discharge().hosp->attendingDoctorInNps->name, QStringLiteral("Γεώργιος Παπαδόπουλος"));
    }

    // F5 reads the note again as stored: at once over no edit, over an edit
    // only once the user agreed, and never while a save runs.
    void f5AsksBeforeDroppingEditsAndWaitsForASave()
    {
        N908Backend b;
        auto *page = n908OpenNote(b);
        QVERIFY(page->tabs());
        const auto loads = [&b] { return b.requestsTo("/discharge/A-1").size(); };
        const auto history = [page] { return page->entry()->discharge().history.value_or(QString()); };
        const QString stored = history();

        size_t before = loads();
        QTest::keyClick(page, Qt::Key_F5);
        QVERIFY(OVModal::shownIn(b.window.window.get()).isEmpty());
        QTRY_COMPARE(loads(), before + 1);
        QTRY_VERIFY(page->entry()->holdsNote());
        QVERIFY(networkSettled());

        auto *edit = page->tabs()->widget(5)->findChild<QPlainTextEdit *>();
        QVERIFY(edit);
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        typeText(edit, " Καλά.");
        const QString typed = history();
        QCOMPARE(typed, stored + " Καλά.");

        before = loads();
        QTest::keyClick(page, Qt::Key_F5);
        QVERIFY(answerQuestion(b.window.window.get(), false));
        QVERIFY(networkSettled());
        QCOMPARE(loads(), before);
        QCOMPARE(history(), typed);

        // The save's dialog stands: F5 neither asks nor reads.
        auto saving = page->save();
        QTRY_COMPARE(OVModal::shownIn(b.window.window.get()).size(), qsizetype(1));
        QTest::keyClick(page, Qt::Key_F5);
        QCOMPARE(OVModal::shownIn(b.window.window.get()).size(), qsizetype(1));
        QVERIFY(networkSettled());
        QCOMPARE(loads(), before);
        QTest::keyClick(OVModal::shownIn(b.window.window.get()).first(), Qt::Key_Escape);
        await(std::move(saving));
        QCOMPARE(history(), typed);

        QTest::keyClick(page, Qt::Key_F5);
        QVERIFY(answerQuestion(b.window.window.get(), true));
        QTRY_COMPARE(loads(), before + 1);
        QTRY_VERIFY(page->entry()->holdsNote());
        QCOMPARE(history(), stored);
    }

    // The lookup lists land while the note is being edited: the drop-downs
    // and the status take them, and the field being typed in keeps its focus
    // and caret.
    void lateListsKeepTheCaret()
    {
        N908Backend b;
        ReplyGate lists;
        n908HoldLists(b, lists);
        auto *page = n908OpenLoading(b);
        QTRY_VERIFY(page->entry()->holdsNote() && page->tabs());
        QCOMPARE(page->statusField()->valueLabel()->text(), QStringLiteral("Χωρίς εξιτήριο"));
        QCOMPARE(page->tabs()->widget(1)->findChildren<n908::OVSelect *>().at(1)->dropdown()->selectedText(), QString());
        QPointer<QLineEdit> lastName = page->tabs()->widget(0)->findChildren<n908::OVTextField *>().at(0)->lineEdit();
        QApplication::setActiveWindow(b.window.window.get());
        lastName->setFocus();
        lastName->setCursorPosition(3);
        QTRY_VERIFY(lastName->hasFocus());

        lists.release();
        QTRY_COMPARE(page->statusField()->valueLabel()->text(), QStringLiteral("Ενεργό"));
        QVERIFY(lastName);
        QVERIFY(lastName->hasFocus());
        QCOMPARE(lastName->cursorPosition(), 3);
        auto *inNps = page->tabs()->widget(1)->findChildren<n908::OVSelect *>().at(1);
        QTRY_COMPARE(inNps->dropdown()->selectedText(), QStringLiteral("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(page->tabs()->widget(0)->findChildren<n908::OVSelect *>().at(0)->dropdown()->selectedText(), QStringLiteral("Άρρεν"));
        typeText(lastName, "Χ");
        QCOMPARE(page->entry()->discharge().patient->lastName, lastName->text());
        QCOMPARE(lastName->text().mid(3, 1), QStringLiteral("Χ"));
    }

    // The lists land while the ICD-10 picker is open: what the user then
    // confirms reaches the note and the tab.
    void lateListsKeepAPendingPick()
    {
        N908Backend b;
        ReplyGate lists;
        n908HoldLists(b, lists);
        b.server.on("GET", "/icd10", FixtureServer::Reply::json(R"([{"Κωδικός": "J18.9", "Περιγραφή": "Πνευμονία"},
            {"Κωδικός": "J45", "Περιγραφή": "Άσθμα"}, {"Κωδικός": "R50", "Περιγραφή": "Πυρετός"}])"));
        auto *page = n908OpenLoading(b);
        QTRY_VERIFY(page->entry()->holdsNote() && page->tabs());
        page->tabs()->setCurrentIndex(3);
        auto *tab = page->tabs()->widget(3)->findChild<n908::ICD10 *>();
        QVERIFY(tab);
        tab->addButton()->click();
        auto *picker = openDialog<ICD10Dialog>(b.window.window.get());
        QVERIFY(picker);
        QTRY_VERIFY(picker->checkButton()->isEnabled());
        auto *model = picker->listView()->model();
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("R50 Πυρετός"));
        model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole);

        lists.release();
        QTRY_COMPARE(page->statusField()->valueLabel()->text(), QStringLiteral("Ενεργό"));
        picker->checkButton()->click();
        QStringList codes;
        QTRY_COMPARE(page->entry()->discharge().mdiagnosis.value_or(QList<MDiagnosis>()).size(), 3);
        for (const MDiagnosis &d : *page->entry()->discharge().mdiagnosis)
            codes << d.pk.value_or(QString());
        QCOMPARE(codes, (QStringList{"J18.9", "J45", "R50"}));
        QTRY_COMPARE(page->tabs()->widget(3)->findChildren<OVDismissible *>().size(), 3);
    }

    // ---- the controls ------------------------------------------------------------

    void selectMatches_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("by description") << "Θήλυ" << "Θήλυ";
        QTest::newRow("by value") << "12" << "Μαρία";
        QTest::newRow("no match") << "99" << "";
        QTest::newRow("empty") << "" << "";
    }
    void selectMatches()
    {
        QFETCH(QString, selected);
        QFETCH(QString, shown);
        QWidget scope;
        const QList<Enum> items{Enum("Άρρεν", json::fromText("1")), Enum("Θήλυ", json::fromText("2")),
                                Enum("Μαρία", json::fromText("12"))};
        auto *select = new n908::OVSelect("Φύλο", items, selected, true, &scope);
        N908Reports reports(select);
        QCOMPARE(select->dropdown()->selectedText(), shown);
        QVERIFY(reports.values.isEmpty());
        Q_EMIT select->dropdown()->chosen(0);
        QCOMPARE(reports.values.size(), 1);
        QCOMPARE(reports.values.first().value<Enum>().description, QStringLiteral("Άρρεν"));
        Q_EMIT select->dropdown()->chosen(-1);
        QCOMPARE(reports.values.size(), 1);
    }

    void emptyDateOpensAtToday()
    {
        const QDate today(2023, 6, 15);
        Clock::setOverride([today] { return QDateTime(today, QTime(23, 59, 30)); });
        const auto restore = qScopeGuard([] { Clock::setOverride({}); });
        TestWindow w;
        auto *field = new n908::OVDatePicker("Ημ/νια γέννησης", "");
        w.open(field);
        N908Reports reports(field);
        auto pick = field->pick();
        auto *d = openDialog<OVDateDialog>(w.window.get());
        QVERIFY(d);
        QCOMPARE(d->date(), today);
        QCOMPARE(d->calendar()->minimumDate(), today.addDays(-7200));
        QCOMPARE(d->calendar()->maximumDate(), today);
        d->calendar()->setSelectedDate(today.addDays(-10));
        d->accept();
        QCoro::waitFor(std::move(pick));
        QCOMPARE(reports.values.size(), 1);
        QCOMPARE(reports.values.first().toString(), QStringLiteral("05/06/2023"));
    }

    void textFieldReportsEachKeystroke()
    {
        QWidget scope;
        auto *field = new n908::OVTextField("Επώνυμο", "Πα", &scope);
        N908Reports reports(field);
        typeText(field->lineEdit(), "πα");
        QCOMPARE(reports.values, (QVariantList{"Παπ", "Παπα"}));
    }

    // The hint of an empty field is italic, 14 pixels, black at an alpha of
    // 0x32; what the user types is not italic, and emptying the field brings
    // the italic hint back.
    void hintIsItalicTypedTextIsNot_data()
    {
        QTest::addColumn<bool>("area"); // else a one-line field
        QTest::addColumn<QString>("text");
        QTest::newRow("empty field") << false << "";
        QTest::newRow("filled field") << false << "Πα";
        QTest::newRow("empty area") << true << "";
        QTest::newRow("filled area") << true << "Πα";
    }
    void hintIsItalicTypedTextIsNot()
    {
        QFETCH(bool, area);
        QFETCH(QString, text);
        QWidget scope;
        auto *lay = new QVBoxLayout(&scope);
        auto *textArea = area ? new n908::OVTextArea(text) : nullptr;
        auto *textField = area ? nullptr : new n908::OVTextField("Επώνυμο", text);
        lay->addWidget(area ? static_cast<QWidget *>(textArea) : textField);
        QWidget *editor = area ? static_cast<QWidget *>(textArea->editor()) : textField->lineEdit();
        const auto shown = [editor, area] {
            return area ? static_cast<QPlainTextEdit *>(editor)->toPlainText() : static_cast<QLineEdit *>(editor)->text();
        };
        QCOMPARE(editor->palette().color(QPalette::PlaceholderText), QColor(0, 0, 0, 0x32));
        QCOMPARE(editor->font().pixelSize(), 14);
        QCOMPARE(editor->font().italic(), text.isEmpty());
        scope.resize(400, area ? 160 : 80);
        saveForGallery(&scope, QStringLiteral("n908_hint_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        typeText(editor, "x");
        QVERIFY(!editor->font().italic());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(shown(), QString());
        QVERIFY(editor->font().italic());
        QCOMPARE(editor->font().pixelSize(), 14);
    }

    void outcomeRows_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("marked"); // -1: none
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("recovery") << "ΙΑΣΗ - ΒΕΛΤΙΩΣΗ" << 0;
        QTest::newRow("stable") << "ΣΤΑΣΙΜΗ" << 1;
        QTest::newRow("aggravation") << "ΕΠΙΔΕΙΝΩΣΗ" << 2;
        QTest::newRow("death") << "ΘΑΝΑΤΟΣ" << 3;
        QTest::newRow("unknown") << "ΑΛΛΟ" << -1;
    }
    void outcomeRows()
    {
        QFETCH(QString, stored);
        QFETCH(int, marked);
        QWidget scope;
        auto *selector = new OutcomeSelector(stored, &scope);
        N908Reports reports(selector);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(selector->row(n908::Outcome(i))->isChecked(), i == marked);
        QVERIFY(reports.values.isEmpty());
        selector->row(n908::Outcome::stable)->click();
        selector->row(n908::Outcome::stable)->click();
        QCOMPARE(reports.values, (QVariantList{"ΣΤΑΣΙΜΗ", "ΣΤΑΣΙΜΗ"}));
        QVERIFY(selector->row(n908::Outcome::stable)->isChecked());
        QCOMPARE(n908::outcomeName(n908::Outcome::stable), QStringLiteral("Outcome.stable"));
    }
};

QTEST_MAIN(TestN908Pages)
#include "tst_n908_pages.moc"

/*
 * Drives the discharge note's page, its print-and-store run and the list of open cases against a
 * fixture server, then checks the requests that arrived, the messages shown and the jobs handed to
 * the printer. Each test builds an N908Backend of its own, sets the replies that differ from the
 * fixture's defaults, and takes its view model from that backend. Clearing the server between
 * opening a page and acting on it drops the recorded requests but keeps the replies, so the order
 * checks see just the action under test. Where timing matters, a reply is delayed or held at a
 * gate while the test moves to another page.
 */
#include "n908_fixture.h"

#include "ui/n908_discharge/view_model/n908_entry.h"

#include "ui/n908_discharge/widgets/n908_discharge_list.h"
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"
#include "ui/n908_discharge/widgets/n908_print_sequence.h"
#include "ui/screens/n314/n314_actions.h"
#include "ui/screens/n314/n314_case.h"
#include "ui/screens/dataset_card_parts.h"
#include "utils/whole_pdf.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include "ui/core/widgets/ov_error.h"
#include <QStackedWidget>
#include <QToolButton>

namespace {

// One run of the print sequence: what the server answers, and what follows.
struct N908PrintCase {
    // The defaults describe a run in which every request answers 200 and an earlier certificate
    // exists, so a row sets just what differs. The expected calls have no default and must be
    // given for each row.
    int printingStatus = 200;
    QByteArray printingPage; // a 200 of the template that carries this page instead of the PDF
    bool printingCut = false; // the template's PDF cut short, without a length
    int lookupStatus = 200;
    // False makes the lookup answer without certificate 7700, which leaves the run nothing to
    // retire.
    bool earlierCertificate = true;
    int uploadStatus = 200;
    // False keeps the upload at 200 but leaves its reply without a row. The run has to treat that
    // as a failed store, the same as a 500.
    bool uploadRow = true;
    const char *earlierBefore = nullptr; // a second earlier certificate, found first
    int retireStatus = 200;
    // Compared just when the expected calls include a delete, so the default does no harm in rows
    // that retire nothing.
    QStringList retired{"7700"};         // the ids retired, in order
    // The hosp written into A-1's note. The lookup filters by it, so an empty one also means no
    // lookup and no delete.
    std::string exitirioHosp = "3051";
    bool reprint = false;
    // The requests expected, as method and path, in the order they must arrive.
    QStringList calls;
    QString message; // empty: nothing went wrong
    bool printed = true;
};

// The order checks look at these paths alone, so other traffic, such as a note being loaded,
// cannot disturb them. Requests come back in order of arrival, not grouped by path.
const QList<QByteArray> kN908PrintPaths{"/room/detail", "/printing", "/medImage/detail", "/medImage", "/medImage/delete"};

// A-1's page, its note loaded before it is shown, and its certificate lookup answered.
N908DischargeScreen *n908ShownA1(N908Backend &b, const std::shared_ptr<N908DischargeViewModel> &vm)
{
    N908Backend::settle(*vm);
    const auto entry = N908Entry::open(vm, "A-1");
    await(entry->load());
    auto *page = new N908DischargeScreen(entry);
    b.window.nav->push(page);
    // QVERIFY contains a bare return and cannot stand in a function that returns a pointer, so the
    // result is kept in a variable that nothing reads. The wait still matters: the lookup's
    // requests must be over before a test clears the server.
    [[maybe_unused]] const bool settled = networkSettled();
    return page;
}

} // namespace

// Lets the struct travel through a QVariant, which is how addColumn and QFETCH pass it from the
// row to the test. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(N908PrintCase)

class TestN908Discharge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookupsLoadAtConstruction()
    {
        N908Backend b;
        // The reply leaves ExitirioStatus out altogether. It is set before the view model is made
        // because making it is what starts the lookups.
        b.server.on("GET", "/enums/Gender,ExitirioStatus",
                    FixtureServer::Reply::json(R"({"Gender": [{"description": "Θήλυ", "value": "2"}]})"));
        auto vm = b.viewModel();
        N908Backend::settle(*vm);
        QTRY_COMPARE(vm->genders().size(), 1);
        // Genders and statuses come in one reply. Once the gender is there, an empty status list
        // is a result and not a reply still on its way.
        QVERIFY(vm->dischargeStatuses().isEmpty());
        QCOMPARE(vm->attendingDoctors().size(), 2);
        QCOMPARE(vm->attendingDoctors().first().valueText(), QStringLiteral("7"));
        // The value has to stay the JSON string "7" and not become the number 7.
        QVERIFY(vm->attendingDoctors().first().value->is_string());
        QCOMPARE(vm->attendingDoctors().first().description, QStringLiteral("Γεώργιος Παπαδόπουλος"));
        QTRY_COMPARE(vm->doctors().size(), 1);
        QCOMPARE(vm->doctors().first().valueText(), QStringLiteral("31"));
        // A status missing from the list reads as having no note.
        QCOMPARE(N908DischargeScreen::statusDescription(vm->dischargeStatuses(), "3"), QStringLiteral("Χωρίς εξιτήριο"));
    }

    void roomTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("floor");
        QTest::newRow("a row") << 200 << true << "12 B" << "1";
        QTest::newRow("no row") << 200 << false << "" << "";
        // The row flag stays true here: the 500 set afterwards takes the place of the reply with
        // the row, so the texts must be empty because of the status.
        QTest::newRow("failed") << 500 << true << "" << "";
    }
    void roomTexts()
    {
        QFETCH(int, status);
        QFETCH(bool, row);
        QFETCH(QString, room);
        QFETCH(QString, floor);
        N908Backend b;
        auto vm = b.viewModel();
        N908Backend::settle(*vm);
        const auto entry = std::make_shared<N908Entry>(vm, "A-1");
        // A first run with the fixture's default reply fills in the room, 12 B. The "no row" and
        // "failed" cases then show that a second run clears the old texts instead of leaving them
        // standing.
        await(entry->loadRoom->execute("3051"));
        b.answerRoom(row);
        if (status != 200)
            b.server.on("POST", "/room/detail", FixtureServer::Reply::withStatus(status));
        await(entry->loadRoom->execute("3051"));
        QCOMPARE(entry->roomText(), room);
        QCOMPARE(entry->floorText(), floor);
        // The command ends as Ok even when the server answers 500. The failure is kept in the
        // entry's lastError instead, so a caller that looks at the result alone will not notice
        // it.
        QVERIFY(entry->loadRoom->result()->isOk());
        QCOMPARE(entry->lastError().has_value(), status != 200);
        const auto body = bodyJson(*b.last("POST", "/room/detail"));
        QCOMPARE(body["Filter"]["Hosp"], Json("3051"));
        // One row is enough for the room, and the page size is sent as a string, not as a number.
        QCOMPARE(body["Paging"]["PageMaxSize"], Json("1"));
    }

    void printSequence_data()
    {
        QTest::addColumn<N908PrintCase>("c");
        const QString room = "POST /room/detail", printing = "POST /printing", lookup = "POST /medImage/detail",
                      upload = "POST /medImage", retire = "POST /medImage/delete";
        // The base of most rows. The others are copies of it or of a later row, so a change here
        // travels into each copy that does not set that field again.
        N908PrintCase replace;
        replace.calls = {room, printing, lookup, upload, retire};
        QTest::newRow("replacement: upload before delete") << replace;
        N908PrintCase first = replace;
        first.earlierCertificate = false;
        first.calls = {room, printing, lookup, upload};
        QTest::newRow("no earlier certificate") << first;
        // Begins from the defaults, not from the replacement row: the run stops at the template,
        // so neither the lookup nor the upload may be sent.
        N908PrintCase templ;
        templ.printingStatus = 500;
        templ.calls = {room, printing};
        templ.message = n908::kPrepareFailedText;
        templ.printed = false;
        QTest::newRow("template fails") << templ;
        N908PrintCase lookupFails = replace;
        lookupFails.lookupStatus = 500;
        lookupFails.calls = {room, printing, lookup};
        lookupFails.message = n908::kLookupFailedText;
        lookupFails.printed = false;
        QTest::newRow("image lookup fails") << lookupFails;
        // The upload comes before the delete for this case: when it fails, the earlier certificate
        // is still on the backend and the patient is not left without one.
        N908PrintCase uploadFails = replace;
        uploadFails.uploadStatus = 500;
        uploadFails.calls = {room, printing, lookup, upload};
        uploadFails.message = n908::kStoreFailedText;
        uploadFails.printed = false;
        QTest::newRow("upload fails: nothing deleted") << uploadFails;
        N908PrintCase noRow = uploadFails;
        noRow.uploadStatus = 200;
        noRow.uploadRow = false;
        QTest::newRow("a reply without a row") << noRow;
        N908PrintCase noHosp = replace;
        noHosp.exitirioHosp = "";
        // With no hosp there is nothing to look up by, so the run goes from the template straight
        // to the upload. The room is still asked for.
        noHosp.calls = {room, printing, upload};
        QTest::newRow("empty exitirioHosp: no lookup, no delete") << noHosp;
        N908PrintCase retireFails = replace;
        // The printed flag stays true from the copied row. By now the new certificate is stored,
        // so a failed retirement brings a message but does not stop the print.
        retireFails.retireStatus = 500;
        retireFails.message = "Το νέο ψηφιακό εκτυπωτικό αποθηκεύτηκε, αλλά το προηγούμενο δεν ήταν δυνατό να αφαιρεθεί: υπάρχουν πλέον δύο.";
        QTest::newRow("the earlier one's retirement fails: said, the new one prints") << retireFails;
        N908PrintCase twoEarlier = replace;
        // The lookup then lists 7600 ahead of 7700. Each id gets a delete of its own, in the order
        // found, hence two retire calls.
        twoEarlier.earlierBefore = "7600";
        twoEarlier.calls = {room, printing, lookup, upload, retire, retire};
        twoEarlier.retired = {"7600", "7700"};
        QTest::newRow("two earlier certificates: both retired") << twoEarlier;
        N908PrintCase reprint = replace;
        // An earlier certificate still exists in this row, so the missing image calls come from
        // the reprint flag and not from an empty lookup.
        reprint.reprint = true;
        reprint.calls = {room, printing};
        QTest::newRow("reprint: no image calls") << reprint;
        N908PrintCase reprintFails = templ;
        reprintFails.reprint = true;
        QTest::newRow("reprint with the template failing") << reprintFails;
        // A 200 whose body is no whole PDF is no certificate: nothing is
        // stored or retired, the earlier one stays, nothing prints.
        N908PrintCase signIn = templ;
        // Back to 200, so the body is the one thing wrong with the reply. The expected calls,
        // message and missing print are those of the failing template.
        signIn.printingStatus = 200;
        signIn.printingPage = "<!DOCTYPE html><html><body><form action=\"/login\">Σύνδεση</form></body></html>";
        QTest::newRow("the template answers a sign-in page: nothing stored, nothing retired") << signIn;
        N908PrintCase gateway = signIn;
        gateway.printingPage = "<html><body><h1>502 Bad Gateway</h1></body></html>";
        QTest::newRow("the template answers a gateway's page") << gateway;
        N908PrintCase cut = signIn;
        // Drops the page copied from the sign-in row, which leaves the cut PDF as the template's
        // reply.
        cut.printingPage.clear();
        cut.printingCut = true;
        QTest::newRow("the template's PDF cut short without a length") << cut;
        N908PrintCase reprintPage = signIn;
        reprintPage.reprint = true;
        QTest::newRow("reprint with the template answering a page") << reprintPage;
    }
    void printSequence()
    {
        QFETCH(N908PrintCase, c);
        N908Backend b;
        b.answerNote("A-1", c.exitirioHosp, "3");
        // The fixture's own PDF reply stands unless one of the next three blocks sets another one
        // for the same path.
        if (c.printingStatus != 200)
            b.server.on("POST", "/printing", FixtureServer::Reply::text("no", "text/plain", c.printingStatus));
        if (!c.printingPage.isEmpty())
            b.server.on("POST", "/printing", FixtureServer::Reply::text(c.printingPage, "text/html; charset=utf-8"));
        if (c.printingCut) {
            FixtureServer::Reply cut = FixtureServer::Reply::text(N908Backend::kPdf, "application/pdf");
            // With no length given, the end of the connection looks like the normal end of the
            // body. The client sees a 200, and just the bytes themselves can show that the PDF is
            // incomplete.
            cut.truncate = cut.withoutLength = true;
            b.server.on("POST", "/printing", cut);
        }
        b.server.on("POST", "/medImage/detail", c.lookupStatus != 200 ? FixtureServer::Reply::withStatus(c.lookupStatus)
                                                                       : FixtureServer::Reply::json(N908Backend::imagesReply(c.earlierCertificate, "7700", c.earlierBefore)));
        if (c.retireStatus != 200)
            b.server.on("POST", "/medImage/delete", FixtureServer::Reply::withStatus(c.retireStatus));
        // The new certificate gets the id 8801, different from 7700 and 7600, so retiring the new
        // one by mistake would show up in the id check below.
        b.server.on("POST", "/medImage", c.uploadStatus != 200 ? FixtureServer::Reply::withStatus(c.uploadStatus)
                                                               : FixtureServer::Reply::json(N908Backend::imagesReply(c.uploadRow, "8801")));
        auto vm = b.viewModel();
        auto *page = n908ShownA1(b, vm);
        // Taken before the run and compared at the end: the doctor's name and the room go into the
        // printed copy and must not leak into the note being edited.
        const Json before = page->entry()->discharge().toJson();
        // Forgets the requests sent while the page was opened. The replies set above stay in
        // force.
        b.server.clear();
        await(n908::printCertificate(page->entry(), page, c.reprint));

        QCOMPARE(b.calls(kN908PrintPaths), c.calls);
        // With no message expected, some other text may still be showing, so that branch rules out
        // the three failure texts instead of asking for an empty messenger.
        const QString shown = b.window.host->messenger()->currentText();
        if (!c.message.isEmpty())
            QCOMPARE(shown, c.message);
        else
            QVERIFY(shown != n908::kPrepareFailedText && shown != n908::kLookupFailedText && shown != n908::kStoreFailedText);
        // Counts the jobs even when nothing should print, so a stray print after a failure is
        // caught as well as a missing or doubled one.
        QCOMPARE(b.printer.jobs.size(), c.printed ? 1 : 0);
        if (c.printed) {
            QCOMPARE(b.printer.jobs.first().pdf, N908Backend::kPdf);
            QCOMPARE(b.printer.jobs.first().name, QStringLiteral("Εξιτήριο - A-1"));
        }
        // Goes by the expected calls, which were compared with the real ones above, so the delete
        // requests read here are known to exist.
        if (c.calls.contains("POST /medImage/delete")) {
            QStringList ids;
            for (const auto &r : b.requestsTo("/medImage/delete")) {
                const auto retired = bodyJson(r);
                ids << QString::fromStdString(retired["MedImage"].get<std::string>());
                // Retiring is a post that marks the image as deleted, so the body has to carry the
                // flag and the type besides the id.
                QCOMPARE(retired["Deleted"], Json("ΝΑΙ"));
                QCOMPARE(retired["MedImageType"], Json("41"));
            }
            QCOMPARE(ids, c.retired);
        }
        if (c.calls.contains("POST /medImage/detail")) {
            const auto query = bodyJson(*b.last("POST", "/medImage/detail"));
            QCOMPARE(query["Filter"]["Hosp"], Json(c.exitirioHosp));
            // The lookup filters by the word, while the retirement sends "41" in the field of the
            // same name. The two bodies cannot share one value.
            QCOMPARE(query["Filter"]["MedImageType"], Json("Εξιτήριο"));
        }
        // The printed copy names the NPS attending doctor and the room; the note on screen is unchanged.
        const auto printedBody = bodyJson(*b.last("POST", "/printing"));
        const Json &printedNote = printedBody["Ασθενείς"][0];
        QCOMPARE(printedNote["Θεράπων"], Json("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(printedNote["Κλίνη"], Json("12 B"));
        QCOMPARE(page->entry()->discharge().toJson(), before);
    }

    // Only a whole PDF is stored as a patient's certificate: whatever else
    // reaches the store leaves nothing on the backend, and says why.
    void onlyAWholeCertificateIsStored_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<bool>("stored");
        QTest::newRow("whole") << N908Backend::kPdf << true;
        QTest::newRow("a sign-in page") << QByteArray("<html><body>Σύνδεση</body></html>") << false;
        // Keeps the head of the PDF and loses its end, so a check of the opening bytes alone would
        // let it through.
        QTest::newRow("cut short") << N908Backend::kPdf.first(24) << false;
        QTest::newRow("nothing") << QByteArray() << false;
    }
    void onlyAWholeCertificateIsStored()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(bool, stored);
        N908Backend b;
        auto vm = b.viewModel();
        N908Backend::settle(*vm);
        b.server.clear();
        // Calls the store directly, without printCertificate and the checks on its way. This shows
        // that the store itself refuses such bytes, whoever calls it.
        const Result<QString> r = await(vm->uploadCertificate(N908Certificate{QStringLiteral("A-1"), pdf}, SessionScope()));
        // Waits for the traffic to end before counting. Otherwise a request sent late could be
        // missed and the count of zero would prove nothing.
        QVERIFY(networkSettled());
        QCOMPARE(r.isOk(), stored);
        QCOMPARE(b.requestsTo("/medImage").size(), std::size_t(stored ? 1 : 0));
        if (!stored)
            QCOMPARE(r.errorText(), kNotWholePdfText);
    }

    void closedPageMidPrintPrintsNothing_data()
    {
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<QString>("message");
        // An empty message stands for the run that succeeds. The test also uses it to decide
        // whether a delete is expected.
        QTest::newRow("stored") << 200 << QString();
        // Said on whatever page shows: nothing else would tell the user.
        QTest::newRow("the upload fails") << 500 << n908::kStoreFailedText;
    }
    // The user leaves while the certificate renders and opens another note
    // before it arrives: the first note's certificate is still stored under
    // its own code (the earlier one retired once it is), and nothing prints.
    void closedPageMidPrintPrintsNothing()
    {
        QFETCH(int, uploadStatus);
        QFETCH(QString, message);
        N908Backend b;
        if (uploadStatus != 200)
            b.server.on("POST", "/medImage", FixtureServer::Reply::withStatus(uploadStatus));
        // Holds the template's reply until release() is called, so the page is closed at a known
        // point of the run and not after a guessed delay.
        ReplyGate printing;
        printing.hold(b.server, "POST", "/printing", FixtureServer::Reply::text(N908Backend::kPdf, "application/pdf"));
        auto vm = b.viewModel();
        auto *page = n908ShownA1(b, vm);
        b.server.clear();
        // Not awaited yet: the run has to be under way while the page is closed and another one
        // opened.
        auto run = n908::printCertificate(page->entry(), page, false);
        // The request must have reached the server before the page closes. Closing sooner would
        // test a run that had not got as far as the template.
        QTRY_COMPARE(b.calls({"/printing"}).size(), 1);
        // The page may be gone after this, so nothing below uses its pointer.
        b.window.nav->close(page);
        auto *pageB = new N908DischargeScreen(N908Entry::open(vm, "B-2"));
        b.window.nav->push(pageB);
        // B-2's note is in place before A-1's certificate arrives. If the run read from the page
        // now showing, B-2's data would turn up in the requests checked below.
        QTRY_VERIFY(pageB->entry()->holdsNote());
        printing.release();
        await(std::move(run));

        QVERIFY(b.printer.jobs.isEmpty());
        // The full replacement is expected although the page is closed. When the upload fails, the
        // last call, the delete, drops out.
        QStringList calls{"POST /room/detail", "POST /printing", "POST /medImage/detail", "POST /medImage", "POST /medImage/delete"};
        if (!message.isEmpty())
            calls.removeLast();
        QCOMPARE(b.calls(kN908PrintPaths), calls);
        const QString shown = b.window.host->messenger()->currentText();
        // Said over B-2's page: it names A-1.
        if (message.isEmpty())
            QVERIFY(!shown.contains(n908::kLookupFailedText) && !shown.contains(n908::kStoreFailedText));
        else
            QCOMPARE(shown, n908::kOfNoteText.arg("A-1", message));
        // Both requests carry A-1's hosp. The lookup is sent after B-2's page has opened, so its
        // value must come from the note the run began with.
        QCOMPARE(bodyJson(*b.last("POST", "/room/detail"))["Filter"]["Hosp"], Json("3051"));
        QCOMPARE(bodyJson(*b.last("POST", "/medImage/detail"))["Filter"]["Hosp"], Json("3051"));
        const QByteArray upload = b.last("POST", "/medImage")->body;
        // The upload is checked as raw bytes: the file name, the note's code and the PDF all have
        // to be in the one body.
        QVERIFY(upload.contains("filename=\"" + QStringLiteral("Εξιτήριο - A-1").toUtf8() + "\""));
        QVERIFY(upload.contains(R"("MedImageNPSOnCreation":"A-1")"));
        QVERIFY(upload.contains(N908Backend::kPdf));
        // Asked just in the stored case: after a failed upload no delete was sent, and there would
        // be no request to read.
        if (message.isEmpty())
            QCOMPARE(bodyJson(*b.last("POST", "/medImage/delete"))["MedImage"], Json("7700"));
        QCOMPARE(bodyJson(*b.last("POST", "/printing"))["Ασθενείς"][0]["Κωδικός ΝΠΣ"], Json("A-1"));
    }

    // Two stores of one note's certificate (a second save, the page's store
    // action) run one after the other: neither is dropped as the second
    // start of a command the other runs, and the second finds what the first
    // left.
    void storesOfOneNoteTakeTurns()
    {
        N908Backend b;
        auto vm = b.viewModel();
        auto *page = n908ShownA1(b, vm);
        b.server.clear();
        auto first = n908::printCertificate(page->entry(), page, false);
        // Started before the first is awaited, so both are pending together and something has to
        // put them in order.
        auto second = n908::printCertificate(page->entry(), page, false);
        await(std::move(first));
        await(std::move(second));
        QVERIFY(networkSettled());
        const QStringList one{"POST /room/detail", "POST /printing", "POST /medImage/detail", "POST /medImage",
                              "POST /medImage/delete"};
        // All five requests of one run must come before the first of the other. Overlapping runs
        // would show, for example, two room requests in a row.
        QCOMPARE(b.calls(kN908PrintPaths), one + one);
        QCOMPARE(b.printer.jobs.size(), 2);
    }

    // A's page is opened with a slow reply, then B's at once: B's page never
    // shows A's note, asks for its own, and offers no save until it lands;
    // A's reply, when it comes, lands in A's own opening.
    void pageShowsOnlyItsOwnNote()
    {
        N908Backend b;
        // The last argument makes A-1's reply slow, so B-2's page is pushed while A-1's request is
        // still open.
        b.answerNote("A-1", "3051", "3", 400);
        b.window.window->show();
        auto vm = b.viewModel();
        N908Backend::settle(*vm);
        const auto entryA = N908Entry::open(vm, "A-1");
        b.window.nav->push(new N908DischargeScreen(entryA));
        auto *pageB = new N908DischargeScreen(N908Entry::open(vm, "B-2"));
        const auto &entryB = pageB->entry();
        b.window.nav->push(pageB);
        // The body's index is 0 while loading, 1 for the error view and 2 for the note.
        QCOMPARE(pageB->body()->currentIndex(), 0);
        QVERIFY(!pageB->saveButton()->isEnabled());
        // Looked at after every change of B's entry or of B's body.
        bool sawANoteOnB = false;
        // Sets a flag instead of checking on the spot, since a failed QVERIFY inside a lambda
        // returns from the lambda alone and the test would run on. It looks for two faults: the
        // note pane showing before B's entry holds a note, and A-1's code inside B's entry.
        const auto look = [&] {
            if (pageB->body()->currentIndex() == 2 && !entryB->holdsNote())
                sawANoteOnB = true;
            if (entryB->discharge().hosp && entryB->discharge().hosp->npsCode == QStringLiteral("A-1"))
                sawANoteOnB = true;
        };
        {
            // The context object of the three connections. They end with this block, so a signal
            // sent during teardown cannot call the lambda after its captured locals are gone.
            QObject watching;
            connect(entryB.get(), &N908Entry::changed, &watching, look);
            connect(entryB->loadDischarge(), &CommandBase::changed, &watching, look);
            connect(pageB->body(), &QStackedWidget::currentChanged, &watching, look);
            QTRY_VERIFY_WITH_TIMEOUT(entryB->holdsNote(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(entryA->holdsNote(), 5000);
        }
        QVERIFY(!sawANoteOnB);
        QTRY_COMPARE(pageB->body()->currentIndex(), 2);
        QVERIFY(pageB->saveButton()->isEnabled());
        // Both leave at once, on connections of their own: either may arrive first.
        QStringList calls = b.calls({"/discharge/A-1", "/discharge/B-2"});
        calls.sort();
        QCOMPARE(calls, (QStringList{"GET /discharge/A-1", "GET /discharge/B-2"}));
        QCOMPARE(entryB->discharge().hosp->npsCode, QStringLiteral("B-2"));
        QCOMPARE(entryA->discharge().hosp->npsCode, QStringLiteral("A-1"));
        // Neither page asks again for a note the other one loaded.
        QVERIFY(networkSettled());
        // Counted again once the network is quiet: two requests in all, so a late reload by either
        // page would show.
        QCOMPARE(b.calls({"/discharge/A-1", "/discharge/B-2"}).size(), 2);
        QVERIFY(entryB->holdsNote());
    }

    void secondCaseDoesNotWaitForTheFirst_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("the case search") << "search";
        QTest::newRow("a case card's button") << "card";
        QTest::newRow("the discharge list") << "list";
    }
    // A-1's note is opened while its reply is slow; the user goes back and
    // opens B-2. B-2's request leaves at once, its note shows, and A-1's
    // late reply changes nothing.
    void secondCaseDoesNotWaitForTheFirst()
    {
        QFETCH(QString, opener);
        N908Backend b;
        // A gate and not a delay: A-1's reply cannot slip in early on a slow machine and hide a
        // B-2 that was waiting for it.
        ReplyGate slow;
        slow.hold(b.server, "GET", "/discharge/A-1",
                  FixtureServer::Reply::json(QByteArray::fromStdString(N908Backend::note("A-1", "3051", "3").dump())));
        auto vm = b.viewModel();
        N908Backend::settle(*vm);
        // Gives the three ways of opening a case one signature, so the steps below are the same
        // for each. The list and card openers have no use for the hosp.
        std::function<void(const QString &hosp, const QString &code)> open;
        if (opener == u"list") {
            auto *list = b.window.open(new N908DischargeList(vm));
            vm->loadHospCases->execute();
            QTRY_COMPARE(list->cases()->count(), 2);
            // The list opens by row number, so the codes are mapped to the fixture's order: A-1 in
            // row 0, B-2 in row 1.
            open = [list](const QString &, const QString &code) { list->openCase(code == u"A-1" ? 0 : 1); };
        } else if (opener == u"card") {
            auto *cards = b.window.open(new QWidget);
            open = [cards](const QString &, const QString &code) {
                QPushButton *button = legacy::caseDischargeButton(code);
                // The parent owns the button from here on and deletes it with itself.
                button->setParent(cards);
                button->click();
            };
        } else {
            auto *search = b.window.open(new QWidget);
            open = [search](const QString &hosp, const QString &code) {
                n314OpenAction(search, N314Action::discharge,
                               N314Case(GetHospResponseData{}, HospCase{hosp, code, QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ")}));
            };
        }
        open("3051", "A-1");
        // A-1's request must be at the server before the user goes back, or there would be no open
        // request for B-2 to wait behind.
        QTRY_COMPARE(b.requestsTo("/discharge/A-1").size(), size_t(1));
        QVERIFY(qobject_cast<N908DischargeScreen *>(b.window.nav->current()));
        QVERIFY(b.window.nav->pop());
        open("3052", "B-2");
        // Read at once, without waiting: the page has to be there as soon as the case is opened,
        // whatever its note's load is doing.
        auto *pageB = qobject_cast<N908DischargeScreen *>(b.window.nav->current());
        QVERIFY(pageB);
        QCOMPARE(pageB->npsCode(), QStringLiteral("B-2"));
        // A-1's reply is still held here: B-2 did not wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(pageB->entry()->holdsNote(), 5000);
        QTRY_COMPARE(pageB->body()->currentIndex(), 2);
        QVERIFY(pageB->saveButton()->isEnabled());

        slow.release();
        // Lets A-1's late reply be delivered before the checks are repeated. Without this wait
        // they could pass merely because it had not arrived yet.
        QVERIFY(networkSettled());
        QVERIFY(pageB->entry()->holdsNote());
        QCOMPARE(pageB->entry()->discharge().hosp->npsCode, QStringLiteral("B-2"));
        QCOMPARE(pageB->body()->currentIndex(), 2);
        QVERIFY(pageB->saveButton()->isEnabled());
        // The order is fixed here, so it is compared unsorted: A-1's request was seen at the
        // server before B-2 was opened.
        QCOMPARE(b.calls({"/discharge/A-1", "/discharge/B-2"}), (QStringList{"GET /discharge/A-1", "GET /discharge/B-2"}));
    }

    void loadFailuresShowTheirOwnError_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("upgrade");
        // Status 0 means that no reply is set, since the empty code must fail before anything is
        // sent.
        QTest::newRow("empty code refused before sending") << "" << 0 << false << false;
        QTest::newRow("outdated client") << "A-1" << 412 << true << true;
        QTest::newRow("server failure") << "A-1" << 500 << true << false;
    }
    void loadFailuresShowTheirOwnError()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(bool, sent);
        QFETCH(bool, upgrade);
        N908Backend b;
        if (status)
            b.server.on("GET", "/discharge/A-1", FixtureServer::Reply::withStatus(status));
        auto vm = b.viewModel();
        N908Backend::settle(*vm);
        b.server.clear();
        auto *page = new N908DischargeScreen(N908Entry::open(vm, code));
        b.window.nav->push(page);
        QTRY_COMPARE(page->body()->currentIndex(), 1);
        QVERIFY(!page->saveButton()->isEnabled());
        QCOMPARE(page->errorView()->showsUpgradeNotice(), upgrade);
        // The page has to show the message of its own entry's load, not a general text or an error
        // from some other command.
        QCOMPARE(page->errorView()->errorText(), page->entry()->loadDischarge()->result()->error().message());
        bool asked = false;
        // Compares the start of the path, so a request sent with the empty code would be found
        // too. Looking for A-1's full path would miss it.
        for (const auto &r : b.server.requests())
            asked = asked || r.path.startsWith("/discharge");
        QCOMPARE(asked, sent);
    }

    void listShowsTheOpenCases()
    {
        N908Backend b;
        auto vm = b.viewModel();
        auto *list = new N908DischargeList(vm);
        b.window.nav->push(list);
        vm->loadHospCases->execute();
        QTRY_COMPARE(list->cases()->count(), 2);
        QCOMPARE(list->countLine()->text(), QStringLiteral("Σύνολο ασθενών: 2"));
        QVERIFY(list->cases()->item(1)->text().contains("B-2"));
        list->openCase(1);
        auto *page = qobject_cast<N908DischargeScreen *>(b.window.nav->current());
        QVERIFY(page);
        QCOMPARE(page->npsCode(), QStringLiteral("B-2"));
        QTRY_VERIFY(page->entry()->holdsNote());
        b.window.window->show();
        saveForGallery(list, "n908_list");
        // The list has loaded once by now. The failed refresh must replace the two old cases with
        // the error view and a count of 0, not leave the stale count standing.
        b.server.on("GET", "/patients/no_discharge", FixtureServer::Reply::withStatus(503));
        b.window.nav->pop();
        list->refresh();
        QTRY_COMPARE(list->body()->currentIndex(), 1);
        QCOMPARE(list->countLine()->text(), QStringLiteral("Σύνολο ασθενών: 0"));
    }

    // Coming back from a note, the list is where it was left: the same cards
    // at the same scroll position, though the view model changed meanwhile.
    void listKeepsItsCardsAndPlaceAcrossTheEditor()
    {
        N908Backend b;
        Json rows = Json::array();
        // Forty rows are meant to be more than the list can show at once, so that there is a
        // position to lose. Row 25 gets hosp 4025 and code C-25, the pair answered below.
        for (int i = 0; i < 40; ++i)
            rows.push_back(Json{{"hosp", std::to_string(4000 + i)}, {"npsCode", "C-" + std::to_string(i)},
                                {"patientName", "ΑΣΘΕΝΗΣ " + std::to_string(i)}});
        b.server.on("GET", "/patients/no_discharge", FixtureServer::Reply::json(QByteArray::fromStdString(rows.dump())));
        b.answerNote("C-25", "4025", "1");
        auto vm = b.viewModel();
        N908Backend::settle(*vm);
        auto *list = b.window.open(new N908DischargeList(vm));
        vm->loadHospCases->execute();
        QTRY_COMPARE(list->cases()->count(), 40);
        QScrollBar *bar = list->cases()->verticalScrollBar();
        // The scroll range is there only after the list has been laid out, so it is waited for.
        QTRY_VERIFY(bar->maximum() > 0);
        // Cards are made as their rows come into view: bring the case's row there.
        list->cases()->scrollToItem(list->cases()->item(25), QAbstractItemView::PositionAtCenter);
        const int place = bar->value();
        // A position of 0 would make the last check pass even if the list had jumped back to the
        // top.
        QVERIFY(place > 0);
        QTRY_VERIFY(list->cases()->itemWidget(list->cases()->item(25)));
        // The guarded pointer turns null when the card is destroyed. A rebuilt card is then
        // noticed even if the new one happens to get the same address.
        const QPointer<QWidget> card = list->cases()->itemWidget(list->cases()->item(25));

        list->openCase(25);
        auto *page = qobject_cast<N908DischargeScreen *>(b.window.nav->current());
        QVERIFY(page);
        QTRY_VERIFY(page->entry()->holdsNote());
        b.window.nav->pop();
        QTRY_COMPARE(b.window.nav->current(), static_cast<QWidget *>(list));
        // Sent by hand so that the change surely reaches the list after the return. A list that
        // rebuilt itself on each change would lose its cards here.
        Q_EMIT vm->changed();

        QVERIFY(card);
        QCOMPARE(list->cases()->itemWidget(list->cases()->item(25)), card.data());
        QCOMPARE(bar->value(), place);
    }
};

// Supplies main() for this test program. The moc output is included below it because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestN908Discharge)
#include "tst_n908_discharge.moc"

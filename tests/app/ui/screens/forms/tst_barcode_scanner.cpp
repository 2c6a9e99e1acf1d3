// The barcode pages N901 and N902: the reference query, the entity, manual
// entry after an unreadable scan, defaults, and the development backend's
// reading of real Code 128 scans written by ZXing.

#include "forms_fixture.h"

#include "support/dev_backend.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/barcode_scanner/barcode_scanner.h"
#include "services/core/multipart.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/n907_quorix/n907_results.h"

#include <map>

#include <QBuffer>
#include <QCalendarWidget>
#include <QTimeEdit>
#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace {

// Opens the two barcode pages against a local fixture server, drives them as a user would, then
// compares what the server received with what the page shows. A test goes through OpenedScanner:
// wait for the reference load, fill the controllers, pick an image, set the server's answer, save
// and wait until the page is idle. That order counts, because the route must hold its answer
// before the save sends the request. The last two tests talk to the development backend instead
// and are skipped in a build that has none. scan() draws the coded and blank images that the
// backend has to read.
const QByteArray kBarcodeReference = R"({
    "enums": {"BarcodeScannerTypes": [{"description": "Έγγραφα ΤΕΠ", "value": "TEP"}, {"description": "Χρεωστικά", "value": "Xreostika"}],
              "EROutcome": [{"description": "Εξιτήριο", "value": "1"}, {"description": "Εισαγωγή", "value": "2"}]},
    "relations": {"Doctor": ["Δρ. Λαμπρόπουλος", "Δρ. Σωτηρίου"], "Staff": ["Μαρία Νικολάου"]}
})";

// A white page with a Code 128 of code (or none), as PNG bytes.
QByteArray scan(const std::string &code)
{
    QImage page(700, 500, QImage::Format_RGB32);
    // A QImage made from a size starts with undefined pixels. The fill gives the bars their light
    // background and makes the page of an empty code really blank.
    page.fill(Qt::white);
    if (!code.empty()) {
        // The margin keeps a quiet zone beside the bars, which a Code 128 reader needs to find the
        // start and the end.
        const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(10).encode(code, 480, 120);
        QPainter p(&page);
        // One page pixel is painted for a set bit, without scaling, so the bar widths stay exact.
        // A matrix of 480 × 120 covers x 60 to 539 and y 80 to 199, well inside the 700 × 500
        // page.
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                if (bits.get(x, y))
                    p.fillRect(60 + x, 80 + y, 1, 1, Qt::black);
    }
    QByteArray bytes;
    // The buffer writes straight into bytes, so the array is complete when save returns and no
    // close is needed.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    page.save(&buf, "PNG");
    return bytes;
}

// Holds a fixture and one open page of the given type, so tests reach the page's own methods
// without casts. Both pages use the same two routes, which is why the paths can be fixed here. The
// page pointer is not owned by this struct.
template <typename Page>
struct OpenedScanner {
    FormsBackend b;
    Page *page;
    // By default the page gets the full reference reply. A test that needs other enums or
    // relations passes its own envelope.
    explicit OpenedScanner(const QByteArray &reference = FormsBackend::envelope(kBarcodeReference))
    {
        // Opening the page sends the reference query, so its route has to be registered before
        // open.
        b.server.on("GET", "/screen/barcodeScanner/data", FixtureServer::Reply::json(reference));
        page = b.open<Page>();
    }
    void pick(const QString &name = QStringLiteral("scan.png"))
    {
        // The file is written and named as the next pick first, because pickThrough then works the
        // page's own image field, which asks for that path. A failed QVERIFY in such a helper
        // leaves the helper alone: the test counts as failed, but its caller runs on.
        b.nextPick = b.writeFile(name, makePng());
        QVERIFY(FormsBackend::pickThrough(page->imageField()));
    }
    // Parses the "entity" part of the newest create request. Of the pair stored for a part, first
    // holds its headers and second its content.
    Json lastEntity() const
    {
        // With no request sent the result is a null Json, so a comparison in the test fails
        // instead of back() reading an empty list.
        const auto sent = b.requestsTo("/screen/barcodeScanner/create");
        if (sent.empty())
            return Json();
        return json::parse(multipartParts(sent.back())["entity"].second);
    }
    // Sets the reply of the create route. Calling it again changes what the next save gets, which
    // is how a test plays a refusal followed by a success.
    void answer(int status, const QByteArray &body = {})
    {
        b.server.on("POST", "/screen/barcodeScanner/create", FixtureServer::Reply::json(body, status));
    }
    // The save runs on after the call returns, so the page has to be idle before its state or the
    // sent request is read.
    void saveAndWait()
    {
        page->save();
        QVERIFY(FormsBackend::idle(page));
    }
};

// Finds a select by the caption shown to the user and gives nullptr when the page has none.
// Callers use the result at once, so the caption must be one that the page shows.
widgets::OVSelect *selectNamed(QWidget *page, const QString &caption)
{
    for (auto *select : page->findChildren<widgets::OVSelect *>())
        if (select->caption() == caption)
            return select;
    return nullptr;
}

// The grouped lines of an N907 reply: "H:title" for headers, the titles of the others.
QStringList n907Lines(const HttpResponse &reply)
{
    QStringList out;
    // The "H:" mark lets a test pick out the headers with filter and count or compare them apart
    // from the rows below them.
    for (const N907Line &l : n907::group(n907::readRows(reply)))
        out << (l.kind == N907Line::Kind::Header ? QStringLiteral("H:") : QString()) + l.title;
    return out;
}

// Walks the object in its stored order, so comparing the list with an expected one checks the
// order of the keys as well as their names.
QStringList keysOf(const Json &obj)
{
    QStringList out;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out.append(json::qs(it.key()));
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table for the
// slot of the same name without that ending, which then runs once per row and reads the row with
// QFETCH.
class TestBarcodeScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The TEP page asks for an enum and two relations, while the Xreostika page sends the e-mail
    // alone. The comparison is on the raw query, so the escapes count too: the comma must arrive
    // as %2C and the @ as %40.
    void queryKeys()
    {
        {
            // The inner block ends the first fixture before the second one starts, so
            // requests().at(0) is the reference query of the page under test in both cases.
            OpenedScanner<TepBarcodeScanner> s;
            QVERIFY(FormsBackend::loaded(s.page));
            QCOMPARE(s.b.server.requests().at(0).query,
                     QByteArray("enums=EROutcome&relations=Doctor%2CStaff&staffEmail=g.papadopoulos%40orvanta.test"));
        }
        OpenedScanner<XreostikaBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        QCOMPARE(s.b.server.requests().at(0).query, QByteArray("staffEmail=g.papadopoulos%40orvanta.test"));
    }

    // Fills the TEP form by hand and checks the uploaded entity key by key, in order.
    void tepEntityInOrder()
    {
        OpenedScanner<TepBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        // The signed-in doctor is the default though the "Staff" relation lacks him.
        QCOMPARE(s.page->fieldController(QStringLiteral("Εκτελέσας ιατρός"))->text(), QStringLiteral("Γεώργιος Παπαδόπουλος"));
        // The category is not typed: the page took it from the offered BarcodeScannerTypes.
        QCOMPARE(s.page->categoryController()->text(), QStringLiteral("TEP"));
        QVERIFY(tapDropdownItem(selectNamed(s.page, QStringLiteral("Συστήσας παιδίατρος"))->dropdown(), QStringLiteral("Δρ. Σωτηρίου")));
        // The controller holds the enum's value, not its description: "2" is what the select shows
        // as Εισαγωγή, and "2" is what the entity carries.
        s.page->fieldController(QStringLiteral("Έκβαση"))->setText(QStringLiteral("2"));
        s.page->notesController()->setText(QStringLiteral("Σημείωση"));
        s.pick();
        s.answer(201, "{}");
        s.saveAndWait();
        const Json e = s.lastEntity();
        QCOMPARE(keysOf(e), (QStringList{"barcode", "category", "notes", "date", "doctor", "familyDoctor", "outcome"}));
        // The expected text is parsed and dumped again, which drops its line break and spaces but
        // keeps its key order. The date is the fixture's clock, and the barcode stays empty
        // because nobody typed one.
        QCOMPARE(e.dump(), Json::parse(R"({"barcode":"","category":"TEP","notes":"Σημείωση","date":"05 Mar 2026 14:30:00",
            "doctor":"Γεώργιος Παπαδόπουλος","familyDoctor":"Δρ. Σωτηρίου","outcome":"2"})").dump());
    }

    // The sent text is compared with a literal, so an extra key, another order or a missing empty
    // note would fail the test. Empty values are sent as "" and not left out.
    void xreostikaEntityHasThreeKeys()
    {
        OpenedScanner<XreostikaBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        s.pick();
        s.answer(201, "{}");
        s.saveAndWait();
        QCOMPARE(s.lastEntity().dump(), std::string(R"({"barcode":"","category":"Xreostika","notes":""})"));
    }

    // Both replies mean the same to these pages: a 599 without a body, or a 400 whose envelope
    // carries -920001. The rows share one expected course.
    void unreadableThenTyped_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("599") << 599 << QByteArray();
        QTest::newRow("400 -920001") << 400 << FormsBackend::errorEnvelope("-920001");
    }

    // Follows one document through a refusal, a save stopped for lack of a code and a save with a
    // typed code. Two requests reach the server: the first with an empty barcode, the last with
    // XR-2026-0042.
    void unreadableThenTyped()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        OpenedScanner<XreostikaBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        s.pick();
        s.answer(status, body);
        s.saveAndWait();
        QVERIFY(s.page->isManualBarcode());
        QVERIFY(s.page->barcodeField()->isVisible());
        QCOMPARE(s.b.snackText(), BarcodeScanner::kUnreadable);
        saveForGallery(s.b.win.window.get(), QStringLiteral("forms_n902_manual_barcode"));
        // A second save without a typed code is stopped by the required field.
        s.page->save();
        // Waiting for the network first gives a wrongly sent request time to arrive; counting
        // right after save could miss it.
        QVERIFY(networkSettled());
        QCOMPARE(s.b.requestsTo("/screen/barcodeScanner/create").size(), size_t(1));
        QCOMPARE(s.page->barcodeField()->errorText(), QStringLiteral("Υποχρεωτικό πεδίο"));
        s.page->barcodeController()->setText(QStringLiteral("XR-2026-0042"));
        s.answer(201, "{}");
        s.saveAndWait();
        QCOMPARE(s.lastEntity()["barcode"], Json("XR-2026-0042"));
        // Success ends manual entry and empties the code, so it cannot slip into the entity of the
        // next document.
        QVERIFY(!s.page->isManualBarcode());
        QCOMPARE(s.page->barcodeController()->text(), QString());
    }

    // Success puts the date and the doctor back to their defaults and drops the image, while the
    // family doctor, outcome, notes and category stay for the next document.
    void defaultsAfterSuccess()
    {
        OpenedScanner<TepBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        TextController *doctor = s.page->fieldController(QStringLiteral("Εκτελέσας ιατρός"));
        TextController *date = s.page->fieldController(QStringLiteral("Ημερομηνία περιστατικού"));
        doctor->setText(QStringLiteral("Μαρία Νικολάου"));
        date->setText(QStringLiteral("01 Mar 2026 09:00:00"));
        s.page->fieldController(QStringLiteral("Συστήσας παιδίατρος"))->setText(QStringLiteral("Δρ. Λαμπρόπουλος"));
        s.page->fieldController(QStringLiteral("Έκβαση"))->setText(QStringLiteral("1"));
        s.page->notesController()->setText(QStringLiteral("Σημείωση"));
        // Picking an image keeps the changed doctor.
        s.pick();
        QCOMPARE(doctor->text(), QStringLiteral("Μαρία Νικολάου"));
        // The clock moves between the typing and the save. The expected 16:05:09 can then come
        // neither from the load at 14:30:00 nor from the typed 01 Mar, so it proves that the
        // default was worked out anew.
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 5), QTime(16, 5, 9)); });
        s.answer(201, "{}");
        s.saveAndWait();
        QCOMPARE(s.b.snackText(), QStringLiteral("Αποθηκεύτηκε."));
        QCOMPARE(date->text(), QStringLiteral("05 Mar 2026 16:05:09"));
        QCOMPARE(doctor->text(), QStringLiteral("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(s.page->fieldController(QStringLiteral("Συστήσας παιδίατρος"))->text(), QStringLiteral("Δρ. Λαμπρόπουλος"));
        QCOMPARE(s.page->fieldController(QStringLiteral("Έκβαση"))->text(), QStringLiteral("1"));
        QCOMPARE(s.page->notesController()->text(), QStringLiteral("Σημείωση"));
        QCOMPARE(s.page->categoryController()->text(), QStringLiteral("TEP"));
        QVERIFY(!s.page->imageField()->pickedFile());
    }

    // A form left open past midnight: the defaults applied again say the new
    // day, and the picker offers it, up to the current minute (the range is
    // worked out when the picker opens, from the clock).
    void dateRangeFollowsTheClock()
    {
        OpenedScanner<TepBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        TextController *date = s.page->fieldController(QStringLiteral("Ημερομηνία περιστατικού"));
        // kNow is on 5 March 2026, so this is 6 March at 00:10, a day whose allowed times end ten
        // minutes after midnight.
        const QDateTime later(FormsBackend::kNow.date().addDays(1), QTime(0, 10, 0));
        // The lambda copies the time, so the override does not depend on this function's local
        // variable.
        Clock::setOverride([later] { return later; });
        s.page->clear();
        QCOMPARE(date->text(), QStringLiteral("06 Mar 2026 00:10:00"));
        auto *picker = s.page->findChild<OVDateTimePicker *>();
        QVERIFY(picker);
        // pick() is a coroutine that waits on its dialogs. Its task is kept so that the test can
        // answer them one after the other and then wait for the end.
        auto task = picker->pick();
        auto *d = openDialog<OVDateDialog>(s.b.win.window.get());
        QVERIFY(d);
        QCOMPARE(d->calendar()->maximumDate(), later.date());
        // 31536000 seconds are 365 days, so from 6 March 2026 the calendar reaches back to 6 March
        // 2025.
        QCOMPARE(d->calendar()->minimumDate(), later.addSecs(-31536000).date());
        QCOMPARE(d->date(), later.date());
        // Accepting the date lets the waiting coroutine go on to the time dialog, which the next
        // line looks for.
        d->accept();
        auto *t = openDialog<OVTimeDialog>(s.b.win.window.get());
        QVERIFY(t);
        QCOMPARE(t->time(), QTime(0, 10));
        // The chosen day is today, so the time stops at the current minute. On an earlier day this
        // limit would not follow from the clock.
        QCOMPARE(t->timeEdit()->maximumTime(), QTime(0, 10));
        t->timeEdit()->setTime(QTime(9, 0)); // after now: the clock keeps it at now
        QCOMPARE(t->time(), QTime(0, 10));
        t->timeEdit()->setTime(QTime(0, 5));
        t->accept();
        // The picked value is read after the coroutine has finished; the controller's text then
        // has 00:05 with the seconds at zero.
        QCoro::waitFor(std::move(task));
        QCOMPARE(date->text(), QStringLiteral("06 Mar 2026 00:05:00"));
    }

    // A typed code belongs to one document: a new image empties it, a
    // cancelled pick does not.
    void newImageClearsTheTypedBarcode_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("a new image") << false;
        QTest::newRow("a cancelled pick") << true;
    }

    // Both rows start in manual entry with XR-1 typed and differ in what happens at the picker.
    // The last upload shows the effect: the cancelled pick sends XR-1, the new image an empty
    // barcode for the backend to read.
    void newImageClearsTheTypedBarcode()
    {
        QFETCH(bool, cancel);
        OpenedScanner<XreostikaBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        s.pick();
        // The 599 brings the page into manual entry, the state in which a typed code counts.
        s.answer(599);
        s.saveAndWait();
        s.page->barcodeController()->setText(QStringLiteral("XR-1"));
        if (cancel) {
            // An empty nextPick makes the picker answer with nothing, as when the user closes it.
            s.b.nextPick.reset();
            QTest::mouseClick(s.page->imageField()->folderButton(), Qt::LeftButton);
            // Lets the pending work of the cancelled pick run before the state is compared.
            QCoreApplication::processEvents();
        } else {
            s.pick(QStringLiteral("next.png"));
        }
        QCOMPARE(s.page->isManualBarcode(), cancel);
        QCOMPARE(s.page->barcodeController()->text(), cancel ? QStringLiteral("XR-1") : QString());
        s.answer(201, "{}");
        s.saveAndWait();
        QCOMPARE(s.lastEntity()["barcode"], Json(cancel ? "XR-1" : ""));
    }

    // Clearing is not the same as emptying: the doctor returns to the signed-in user and the
    // category keeps the page's own value, while notes, outcome and image go.
    void clearKeepsTheCategory()
    {
        OpenedScanner<TepBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        s.pick();
        s.page->notesController()->setText(QStringLiteral("x"));
        s.page->fieldController(QStringLiteral("Έκβαση"))->setText(QStringLiteral("1"));
        s.page->fieldController(QStringLiteral("Εκτελέσας ιατρός"))->setText(QStringLiteral("Μαρία Νικολάου"));
        QTest::mouseClick(s.page->clearButton(), Qt::LeftButton);
        QVERIFY(!s.page->imageField()->pickedFile());
        QCOMPARE(s.page->notesController()->text(), QString());
        QCOMPARE(s.page->fieldController(QStringLiteral("Έκβαση"))->text(), QString());
        QCOMPARE(s.page->fieldController(QStringLiteral("Εκτελέσας ιατρός"))->text(), QStringLiteral("Γεώργιος Παπαδόπουλος"));
        QCOMPARE(s.page->categoryController()->text(), QStringLiteral("TEP"));
    }

    // The reply offers a category that is not this page's, so the field stays empty. An image is
    // picked all the same, so that the missing image is not what stops the save.
    void unknownCategoryCannotBeSaved()
    {
        OpenedScanner<TepBarcodeScanner> s(FormsBackend::envelope(R"({"enums": {"BarcodeScannerTypes": [{"description": "Άλλο", "value": "X"}]}, "relations": {}})"));
        QVERIFY(FormsBackend::loaded(s.page));
        QCOMPARE(s.page->categoryController()->text(), QString());
        s.pick();
        s.page->save();
        QVERIFY(networkSettled());
        QVERIFY(s.b.requestsTo("/screen/barcodeScanner/create").empty());
    }

    // The text is compared straight after the click, without waiting for a reply, because the page
    // decides this before it sends anything.
    void noImageIsSaid()
    {
        OpenedScanner<XreostikaBarcodeScanner> s;
        QVERIFY(FormsBackend::loaded(s.page));
        QTest::mouseClick(s.page->saveButton(), Qt::LeftButton);
        QCOMPARE(s.b.snackText(), QStringLiteral("Δεν έχετε επιλέξει εικόνα."));
        QVERIFY(s.b.requestsTo("/screen/barcodeScanner/create").empty());
    }

    // The development backend's other form endpoints hold what the pages need
    // to be tried: a shared name, a patient with two codes on a day, a chain of
    // records whose ends point at themselves.
    void developmentBackendSamples()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("this build has no development backend");
        DevBackend backend;
        // The backend's own output becomes the failure text, so a start that fails says why.
        QVERIFY2(backend.start(), backend.output().constData());
        Config::overrideHost(backend.baseUrl());
        const auto getJson = [](const QString &path) {
            const HttpResponse reply = await(httpClient().get(QUrl(Config::host() + path)));
            return json::parse(reply.body);
        };
        const Json capture = getJson(QStringLiteral("/screen/captureImage/data"))["responseEntity"];
        // Counts how many patients carry a name. The reply maps codes to names, so a shared name
        // appears as a value more than once.
        std::map<std::string, int> names;
        for (auto it = capture["patients"].begin(); it != capture["patients"].end(); ++it)
            ++names[it.value().get<std::string>()];
        QVERIFY(std::any_of(names.begin(), names.end(), [](const auto &n) { return n.second > 1; }));

        // Posts the criteria as JSON and returns the grouped lines, so the checks below compare
        // what a user would see and not raw rows.
        const auto search = [](const Json &criteria) {
            const HttpResponse reply = await(httpClient().post(SessionScope(), QUrl(Config::host() + QStringLiteral("/screen/n907")),
                                                               {{"Content-Type", "application/json; charset=UTF-8"}},
                                                               QByteArray::fromStdString(criteria.dump())));
            return n907Lines(reply);
        };
        // The three keys stay in the request and null means no restriction; the searches below
        // copy this object and fill in what they need.
        const Json none = Json::parse(R"({"Κωδικός ΝΠΣ":null,"Ονοματεπώνυμο":null,"Ημερομηνία έναρξης":null})");
        const QStringList all = search(none);
        QVERIFY(all.contains(QStringLiteral("H:05/12/2026 - NPS-24-0101")));
        QVERIFY(all.contains(QStringLiteral("H:05/12/2026 - NPS-24-0106")));
        Json byCode = none;
        byCode["Κωδικός ΝΠΣ"] = "NPS-24-0102";
        QCOMPARE(search(byCode).filter(QStringLiteral("H:")), QStringList{"H:02/12/2026 - NPS-24-0102"});
        Json byName = none;
        byName["Ονοματεπώνυμο"] = "Αλεξάνδρα Ιωάννου";
        Json byDate = byName;
        // The criterion is written year first, while the headers show the same day as 05/12/2026.
        // The name alone gives three headers, and the date narrows them to the two codes of that
        // day.
        byDate["Ημερομηνία έναρξης"] = "2026-12-05";
        QCOMPARE(search(byDate).filter(QStringLiteral("H:")),
                 (QStringList{"H:05/12/2026 - NPS-24-0101", "H:05/12/2026 - NPS-24-0106"}));
        QCOMPARE(search(byName).filter(QStringLiteral("H:")).size(), 3);

        // The log: from the start, next until the end points at itself.
        int id = 0, steps = 0;
        for (;;) {
            const Json c = getJson(QStringLiteral("/screen/communication/%1?user=x").arg(id))["responseEntity"]["communication"];
            QVERIFY(c.is_object());
            // The record's own id is compared, not the requested one, since 0 is used to ask for
            // the start.
            if (c["nextId"] == c["id"])
                break;
            id = c["nextId"].get<int>();
            // The limit turns a chain that never reaches its end into a failure instead of an
            // endless loop.
            QVERIFY(++steps < 20);
        }
        // A log whose first record is also its last would leave the loop at once and prove nothing
        // about following nextId.
        QVERIFY(steps > 0);
    }

    void developmentBackendReadsTheScan_data()
    {
        QTest::addColumn<bool>("tep");
        QTest::newRow("N901") << true;
        QTest::newRow("N902") << false;
    }

    // Sends a drawn barcode to the backend twice, once directly and once through the page, then a
    // blank image that has to end in manual entry.
    void developmentBackendReadsTheScan()
    {
        QFETCH(bool, tep);
        if (DevBackend::program().isEmpty())
            QSKIP("this build has no development backend");
        DevBackend backend;
        QVERIFY2(backend.start(), backend.output().constData());
        FormsBackend b;
        Config::overrideHost(backend.baseUrl());
        // The sign-in comes after the host is changed, so it is answered by the development
        // backend and not by the fixture server.
        QVERIFY(signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test")));
        // The backend names the code it read.
        const QString coded = b.writeFile(QStringLiteral("coded.png"), scan("TEP2026030501"));
        Json entity = {{"barcode", ""}, {"category", tep ? "TEP" : "Xreostika"}, {"notes", ""}};
        // The direct upload is needed because the page shows a fixed message on success; only the
        // reply's body tells which code was read.
        const forms::FormReply direct =
            await(forms::sendUpload(SessionScope(), forms::addressWithUser(SessionScope(), QStringLiteral("/screen/barcodeScanner/create"), "currentUser"), entity,
                                    service::readUploadFile(coded), forms::SuccessStatus::Created));
        QCOMPARE(direct.status, 201);
        QVERIFY(direct.body.contains("TEP2026030501"));

        // The cast gives both branches of the conditional one pointer type; the compiler would not
        // find the common base by itself.
        BarcodeScanner *page = tep ? static_cast<BarcodeScanner *>(b.open<TepBarcodeScanner>()) : b.open<XreostikaBarcodeScanner>();
        QVERIFY(FormsBackend::loaded(page));
        QCOMPARE(page->state(), FormPage::State::Loaded);
        if (tep) {
            page->fieldController(QStringLiteral("Συστήσας παιδίατρος"))->setText(QStringLiteral("Δρ. Σπυρίδων Λαμπρόπουλος"));
            page->fieldController(QStringLiteral("Έκβαση"))->setText(QStringLiteral("1"));
        }
        // Hands the file to the field without the picker, and waits until it has been taken, since
        // save needs the image in place.
        QVERIFY(await(page->imageField()->setPicked(coded)));
        page->save();
        QVERIFY(FormsBackend::idle(page));
        QCOMPARE(b.snackText(), QStringLiteral("Αποθηκεύτηκε."));
        // A blank scan goes to manual entry; the typed code is then filed.
        QVERIFY(await(page->imageField()->setPicked(b.writeFile(QStringLiteral("blank.png"), scan("")))));
        page->save();
        QVERIFY(FormsBackend::idle(page));
        QVERIFY(page->isManualBarcode());
        QCOMPARE(b.snackText(), BarcodeScanner::kUnreadable);
        page->barcodeController()->setText(QStringLiteral("TEP-TYPED-7"));
        // Removes the message of the refused save, so the next comparison sees what the new save
        // says.
        b.clearSnack();
        page->save();
        QVERIFY(FormsBackend::idle(page));
        QCOMPARE(b.snackText(), QStringLiteral("Αποθηκεύτηκε."));
        QVERIFY(!b.dialogText());
    }
};

// Supplies main with a Qt application. The class with Q_OBJECT sits in a .cpp file, so its
// generated moc code has to be included after it.
QTEST_MAIN(TestBarcodeScanner)
#include "tst_barcode_scanner.moc"

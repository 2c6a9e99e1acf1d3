// The form frame through the image page (N903) and the ER barcode page (N901):
// reference loads, submissions and their replies, uploads, identity in the
// address, the access token, and pages closed while a request runs.

#include "forms_fixture.h"
#include "support/closed_port.h"
#include "support/picture_files.h"
#include "support/spoiled_reply.h"

#include "auth/auth_service.h"
#include "services/core/multipart.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/barcode_scanner/barcode_scanner.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/screens/n903_capture_image/capture_image.h"
#include "utils/http_client.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Runs the image page and the ER barcode page through the same steps, to check what their common
// frame does with loads, saves, picks and closing. OpenedForm hides which page is open: it answers
// the reference query, fills the required fields, saves and knows the upload's path. The usual
// course is load, fill, set the POST reply, save, wait for idle, then compare the messages, the
// kept entries and the requests the server recorded. The inactivity timeout and the AuthService
// instance are shared by the whole process, so the tests that change them put them back before
// they check the outcome.
const QByteArray kLongHtml = "<html><body><h1>Proxy Error</h1><p>" + QByteArray(2000, 'x') + "</p></body></html>";
// A 401: how to sign in again, and that doing so loses what was typed.
const QString kSignInAgain = QStringLiteral(
    "Ο server δεν δέχτηκε τη σύνδεσή σας και η αποστολή δεν έγινε. Δοκιμάστε ξανά την αποστολή. Αν αποτύχει πάλι, "
    "χρειάζεται αποσύνδεση («Αποσύνδεση» στην αρχική σελίδα) και νέα σύνδεση με τον λογαριασμό Google σας: η φόρμα "
    "τότε κλείνει και όσα συμπληρώσατε χάνονται, γι' αυτό σημειώστε τα πριν.");

// NPS-1 and NPS-3 share a name and the other two are unique, so four codes give three names. The
// patient picker tests rest on this.
const QByteArray kCaptureData = R"({
    "enums": {"MedImageType": [{"description": "Ακτινογραφία", "value": "XRAY"}, {"description": "Άλλο", "value": "OTHER"}]},
    "patients": {"NPS-1": "Άννα Ιωάννου", "NPS-2": "Δημήτρης Καραγιάννης", "NPS-3": "Άννα Ιωάννου", "NPS-4": "Νίκος Παππάς"}
})";
// The enums pair a description with a value, and the tests set the value: "1" for Εξιτήριο. The
// relations are plain names, where the shown text is itself the value.
const QByteArray kBarcodeData = R"({
    "enums": {"BarcodeScannerTypes": [{"description": "Έγγραφα ΤΕΠ", "value": "TEP"}, {"description": "Χρεωστικά", "value": "Xreostika"}],
              "EROutcome": [{"description": "Εξιτήριο", "value": "1"}, {"description": "Εισαγωγή", "value": "2"}]},
    "relations": {"Doctor": ["Δρ. Λαμπρόπουλος", "Δρ. Σωτηρίου"], "Staff": ["Μαρία Νικολάου"]}
})";

// The page a test row is about. It is a test column, so it needs the metatype declared below.
enum class Which { N903, N901 };

// Owns the fixture and points to the page opened in it. The page's concrete type is found again
// through capture() and barcode(), so one test body can serve both pages.
struct OpenedForm {
    FormsBackend b;
    // Not owned here. Once a test closes the page this pointer is stale, which is why those tests
    // watch the page through a QPointer.
    FormPage *page = nullptr;

    explicit OpenedForm(Which which, const FixtureServer::Reply &reference)
    {
        // Both reference routes get the reply, so the same constructor works for either page; the
        // one that is opened asks its own route.
        b.server.on("GET", "/screen/captureImage/data", reference);
        b.server.on("GET", "/screen/barcodeScanner/data", reference);
        // The cast gives the two branches a common type, FormPage.
        page = which == Which::N903 ? static_cast<FormPage *>(b.open<CaptureImage>()) : b.open<TepBarcodeScanner>();
    }
    // Gives nullptr when the other page is open. The helpers below and the tests branch on that
    // result.
    CaptureImage *capture() const { return qobject_cast<CaptureImage *>(page); }
    BarcodeScanner *barcode() const { return qobject_cast<BarcodeScanner *>(page); }

    // Every required field filled and an image picked, as a user would.
    void fill()
    {
        // The Greek letters and the space in the name are there for the tests that look at the
        // file name in the upload.
        const QString image = b.writeFile(QStringLiteral("σάρωση 1.png"), makePng());
        if (CaptureImage *c = capture()) {
            // The code is chosen in the dropdown and not set as text, so the picker's own rule
            // fills in the patient's name.
            QVERIFY(tapDropdownItem(c->patientPicker()->codeSelect()->dropdown(), QStringLiteral("NPS-2")));
            c->categoryController()->setText(QStringLiteral("XRAY"));
            c->notesController()->setText(QStringLiteral("Κάταγμα"));
            // Taking a picture is asynchronous, so it is awaited: a save started earlier would
            // find no image.
            QVERIFY(await(c->imageField()->setPicked(image)));
        } else {
            BarcodeScanner *s = barcode();
            s->fieldController(QStringLiteral("Συστήσας παιδίατρος"))->setText(QStringLiteral("Δρ. Σωτηρίου"));
            s->fieldController(QStringLiteral("Έκβαση"))->setText(QStringLiteral("1"));
            QVERIFY(await(s->imageField()->setPicked(image)));
        }
    }
    void save()
    {
        // Save is called on the concrete page, so the cast decides which one runs.
        if (CaptureImage *c = capture())
            c->save();
        else
            barcode()->save();
    }
    // Gives the route the open page posts to. Tests use it both to set the reply and to find the
    // recorded request, so the two cannot differ.
    QByteArray createPath() const
    {
        return capture() ? QByteArray("/screen/captureImage/create") : QByteArray("/screen/barcodeScanner/create");
    }
};

} // namespace

// Must stand outside the unnamed namespace, because the macro specialises a Qt template at global
// scope. addColumn and QFETCH need it to store a Which.
Q_DECLARE_METATYPE(Which)

class TestFormFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Describes what the server answers and which view must follow. An empty text does not mean an
    // empty error: the test then asks that some text is shown.
    void referenceLoad_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("form");
        QTest::addColumn<QString>("text"); // the error view's text
        QTest::addColumn<bool>("upgrade");
        const QString tryLater = QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");
        // The same replies are tried on both pages, since the loading belongs to the frame and not
        // to one page.
        for (Which w : {Which::N903, Which::N901}) {
            // The trailing space joins the page's name to the case, as in "N903 412"; a failing
            // row is known by that tag.
            const char *n = w == Which::N903 ? "N903 " : "N901 ";
            const QByteArray data = w == Which::N903 ? kCaptureData : kBarcodeData;
            QTest::newRow(QByteArray(n + QByteArray("200 with entity"))) << w << 200 << FormsBackend::envelope(data) << true << QString() << false;
            // A 200 alone is not a success. Without an entity the backend's own message becomes
            // the error text.
            QTest::newRow(QByteArray(n + QByteArray("200 without entity")))
                << w << 200 << FormsBackend::errorEnvelope("Δεν βρέθηκε η φόρμα") << false << QStringLiteral("Δεν βρέθηκε η φόρμα") << false;
            // This status is the one among these rows that turns on the upgrade notice.
            QTest::newRow(QByteArray(n + QByteArray("412"))) << w << 412 << QByteArray("{}") << false << QStringLiteral("API response: 412") << true;
            QTest::newRow(QByteArray(n + QByteArray("500"))) << w << 500 << QByteArray("") << false << tryLater << false;
            QTest::newRow(QByteArray(n + QByteArray("not JSON"))) << w << 200 << QByteArray("<html>οκ</html>") << false << QString() << false;
            // Well-formed JSON that lacks what the page needs ends in the error view, not in a
            // half-built form.
            QTest::newRow(QByteArray(n + QByteArray("a missing key")))
                << w << 200 << FormsBackend::envelope(R"({"enums": {}})") << false << QString() << false;
        }
        // The patients key is there but one name is the number 7, so the load has to check the
        // type of the values too.
        QTest::newRow("N903 a name that is no text")
            << Which::N903 << 200 << FormsBackend::envelope(R"({"enums": {}, "patients": {"NPS-1": 7}})") << false << QString() << false;
    }

    // Checks that form and error view exclude each other: the form's scroll area and the save
    // button show together or not at all.
    void referenceLoad()
    {
        QFETCH(Which, which);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, form);
        QFETCH(QString, text);
        QFETCH(bool, upgrade);
        OpenedForm f(which, FixtureServer::Reply::json(body, status));
        // Waits for the load to end whichever way it ends; the state compared next tells success
        // from failure.
        QVERIFY(FormsBackend::loaded(f.page));
        QCOMPARE(f.page->state(), form ? FormPage::State::Loaded : FormPage::State::Error);
        QCOMPARE(f.page->formScroll()->isVisible(), form);
        // The save button is looked up by its icon property among the tool buttons, and its
        // visibility counts, because a hidden one may still exist.
        const auto fabs = f.page->findChildren<QToolButton *>();
        const bool saveShown = std::any_of(fabs.begin(), fabs.end(), [](QToolButton *t) {
            return t->property("ovIcon").toString() == QStringLiteral("save") && t->isVisible();
        });
        QCOMPARE(saveShown, form);
        if (!form) {
            QCOMPARE(f.page->errorView()->showsUpgradeNotice(), upgrade);
            if (!text.isEmpty())
                QCOMPARE(f.page->errorView()->errorText(), text);
            else
                QVERIFY(!f.page->errorView()->errorText().isEmpty());
        }
        // A failed load is not tried again without the user: one request is the whole traffic.
        QCOMPARE(f.b.server.requests().size(), size_t(1));
    }

    // One reply per row, with the snack bar or the dialog it must lead to. A row expects one of
    // the two, and the empty column asserts that the other stayed away.
    void submission_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack");  // empty: none
        QTest::addColumn<QString>("dialog"); // empty: none
        QTest::addColumn<bool>("manual");
        // The dialog is this prefix, then the status, a slash, the detail and a closing bracket. A
        // 500 without a body gives "500 / Internal Server Error]" after it.
        const QString prefix = QStringLiteral("Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [");
        const QByteArray code = FormsBackend::errorEnvelope("-920001");
        const QByteArray other = FormsBackend::errorEnvelope("-1001");
        const QByteArray html = kLongHtml;
        QTest::newRow("N903 201") << Which::N903 << 201 << QByteArray("{}") << QStringLiteral("Αποθηκεύτηκε") << QString() << false;
        QTest::newRow("N901 201") << Which::N901 << 201 << QByteArray("{}") << QStringLiteral("Αποθηκεύτηκε.") << QString() << false;
        // On N901 a 599 starts manual entry. On N903, which has no barcode to type, the same
        // status in the next row is a plain failure.
        QTest::newRow("N901 599") << Which::N901 << 599 << QByteArray() << BarcodeScanner::kUnreadable << QString() << true;
        QTest::newRow("N903 599") << Which::N903 << 599 << QByteArray() << QString() << prefix + "599 / Status]" << false;
        // The code inside a 400 has the same effect as the 599 on N901, while N903 shows the
        // envelope as the detail of the failure.
        QTest::newRow("N901 400 -920001") << Which::N901 << 400 << code << BarcodeScanner::kUnreadable << QString() << true;
        QTest::newRow("N903 400 -920001") << Which::N903 << 400 << code << QString() << prefix + "400 / " + code + "]" << false;
        // Manual entry depends on the particular code: with -1001 the same status is an ordinary
        // failure and the page stays as it was.
        QTest::newRow("N901 another code") << Which::N901 << 400 << other << QString() << prefix + "400 / " + other + "]" << false;
        QTest::newRow("N903 500 empty") << Which::N903 << 500 << QByteArray() << QString() << prefix + "500 / Internal Server Error]" << false;
        QTest::newRow("N901 500 empty") << Which::N901 << 500 << QByteArray() << QString() << prefix + "500 / Internal Server Error]" << false;
        // The backend's message under the label its framework gives it is shown.
        const QString message = QStringLiteral("Η κατηγορία δεν επιτρέπεται για αυτόν τον ασθενή.");
        QTest::newRow("N903 400 message") << Which::N903 << 400 << message.toUtf8() << QString()
                                          << prefix + "400 / " + message + "]" << false;
        // A page's markup is never the message: what failed is said in Greek.
        QTest::newRow("N903 HTML") << Which::N903 << 500 << html << QString() << prefix + "500 / " + OVError::kServerFailureText + "]"
                                   << false;
        // A 503 counts as a failure and keeps the prefix and the status; the 502 and 504 rows
        // below get a text of their own without either, because there the outcome is open.
        QTest::newRow("N901 503 gateway page") << Which::N901 << 503 << gatewayPage(503, "503 Service Temporarily Unavailable").body
                                               << QString() << prefix + "503 / " + OVError::kServerFailureText + "]" << false;
        // The sign-in text replaces the whole message, prefix included. It does not depend on the
        // body: the next row sends markup with the 401 and expects the same words.
        QTest::newRow("N903 401") << Which::N903 << 401 << QByteArray() << QString() << kSignInAgain << false;
        QTest::newRow("N901 401") << Which::N901 << 401 << html << QString() << kSignInAgain << false;
        // A gateway that lost the backend says nothing of the upload, which
        // may have been stored: never its page.
        QTest::newRow("N903 502 gateway") << Which::N903 << 502 << html << QString() << OVError::kOutcomeUnknownText << false;
        QTest::newRow("N901 504 gateway") << Which::N901 << 504 << html << QString() << OVError::kOutcomeUnknownText << false;
    }

    // Takes a filled form through one save and checks three moments: busy right after the call,
    // the message once idle, and what the form still holds.
    void submission()
    {
        QFETCH(Which, which);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        QFETCH(QString, dialog);
        QFETCH(bool, manual);
        OpenedForm f(which, FixtureServer::Reply::json(FormsBackend::envelope(which == Which::N903 ? kCaptureData : kBarcodeData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        // The body goes out as text/html in all rows, the JSON envelopes too, so the page has to
        // judge a reply by its content and not by its declared type.
        f.b.server.on("POST", f.createPath(), FixtureServer::Reply::text(body, "text/html", status));
        f.save();
        // Checked before any waiting: the page has to be busy as soon as save returns, or a second
        // press could start another upload.
        QVERIFY(f.page->isBusy());
        // The veil: black at 0.8 over the whole page, bar included.
        auto *veil = qobject_cast<OVVeil *>(f.page->busyVeil());
        QVERIFY(veil);
        QCOMPARE(veil->opacity(), 0.8);
        // The veil's geometry is in the page's coordinates, so being equal to rect() means that it
        // starts at 0,0 and leaves no part of the page uncovered.
        QCOMPARE(veil->geometry(), f.page->rect());
        QVERIFY(FormsBackend::idle(f.page));
        // The veil has to be gone, not just transparent, or it would go on taking the clicks.
        QVERIFY(!f.page->busyVeil());
        QCOMPARE(f.b.snackText(), snack);
        // No dialog reads as an empty string, which matches the rows that expect none.
        QCOMPARE(f.b.dialogText().value_or(QString()), dialog);
        if (f.barcode())
            QCOMPARE(f.barcode()->isManualBarcode(), manual);
        // For a refusal the entries are what lets the user try again without typing. Success has
        // its own rules, tested in successDropsOnlyTheImage.
        if (status != 201) {
            // A refused save keeps every entry and the image.
            if (CaptureImage *c = f.capture()) {
                QCOMPARE(c->patientPicker()->codeController()->text(), QStringLiteral("NPS-2"));
                QCOMPARE(c->categoryController()->text(), QStringLiteral("XRAY"));
                QCOMPARE(c->notesController()->text(), QStringLiteral("Κάταγμα"));
                QVERIFY(c->imageField()->pickedFile().has_value());
            } else {
                QCOMPARE(f.barcode()->fieldController(QStringLiteral("Έκβαση"))->text(), QStringLiteral("1"));
                QVERIFY(f.barcode()->imageField()->pickedFile().has_value());
            }
        }
        if (dialog.contains(QString::fromLatin1(kLongHtml.left(20)))) {
            // The long body scrolls inside the dialog and can be selected.
            saveForGallery(f.b.win.window.get(), QStringLiteral("forms_failure_dialog"));
            auto *text = f.b.win.window->findChild<QPlainTextEdit *>(QStringLiteral("ovDialogText"));
            QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
            QVERIFY(text->isReadOnly());
            QVERIFY(text->verticalScrollBar()->maximum() > 0 || text->height() >= 100);
        }
    }

    void refusedConnection_data()
    {
        QTest::addColumn<Which>("which");
        QTest::newRow("N901 snack bar") << Which::N901;
        QTest::newRow("N903 dialog") << Which::N903;
    }

    // The two pages report the same failure in different places: N901 in the snack bar with its
    // own text and no dialog, N903 in the dialog with the common communication text.
    void refusedConnection()
    {
        QFETCH(Which, which);
        OpenedForm f(which, FixtureServer::Reply::json(FormsBackend::envelope(which == Which::N903 ? kCaptureData : kBarcodeData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        const ClosedPort closed;
        // The host is changed after the load and the filling, so the upload is the request that
        // finds nobody listening.
        Config::overrideHost(closed.url());
        f.save();
        QVERIFY(FormsBackend::idle(f.page));
        if (which == Which::N901) {
            QCOMPARE(f.b.snackText(), BarcodeScanner::kNoConnection);
            QVERIFY(!f.b.dialogText());
        } else {
            QCOMPARE(f.b.dialogText().value_or(QString()), OVError::kCommunicationText);
        }
        // The veil must also go when no reply came at all, or the form would stay locked.
        QVERIFY(!f.page->busyVeil());
    }

    // The backend took the upload and went silent: the document may be stored,
    // so the page never says that there is no connection.
    void timeOutAfterUploadIsNoConnectionMessage()
    {
        const int saved = OVHttpClient::inactivityTimeoutMs();
        // 300 ms against a reply delayed by 2000 ms: the request is given up long before the
        // answer, while the server has already received the upload.
        OVHttpClient::setInactivityTimeoutMs(300);
        OpenedForm f(Which::N901, FixtureServer::Reply::json(FormsBackend::envelope(kBarcodeData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        FixtureServer::Reply slow = FixtureServer::Reply::json("{}", 201);
        slow.delayMs = 2000;
        f.b.server.on("POST", "/screen/barcodeScanner/create", slow);
        f.save();
        // The result is kept and checked later, because a failing QVERIFY would leave the function
        // before the timeout is put back for the tests that follow.
        const bool idle = FormsBackend::idle(f.page);
        OVHttpClient::setInactivityTimeoutMs(saved);
        QVERIFY(idle);
        QVERIFY(f.b.snackText() != BarcodeScanner::kNoConnection);
        QVERIFY(f.b.dialogText().has_value());
        // The image stays, so the user can send again after finding out whether the document was
        // stored.
        QVERIFY(f.barcode()->imageField()->pickedFile().has_value());
    }

    // What is sent is what was shown: the bytes read at the pick, whatever
    // the file holds at the save (a scanner that writes each scan under one
    // name, a file moved away meanwhile).
    void theUploadSendsTheBytesShown_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("removed"); // the file is gone at the save; otherwise another scan took its name
        for (Which w : {Which::N903, Which::N901}) {
            const char *n = w == Which::N903 ? "N903" : "N901";
            // addRow formats its tag like printf, so the page's name becomes part of the row's
            // name.
            QTest::addRow("%s, another scan under the same name", n) << w << false;
            QTest::addRow("%s, the file removed", n) << w << true;
        }
    }
    void theUploadSendsTheBytesShown()
    {
        QFETCH(Which, which);
        QFETCH(bool, removed);
        OpenedForm f(which, FixtureServer::Reply::json(FormsBackend::envelope(which == Which::N903 ? kCaptureData : kBarcodeData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        // fill() picked a file of this name in the same fixture; writing it again with a 200 × 300
        // dark red picture changes the file behind the page's back.
        const QString path = f.b.writeFile(QStringLiteral("σάρωση 1.png"), makePng(QSize(200, 300), Qt::darkRed));
        if (removed)
            QVERIFY(QFile::remove(path));
        // The reply is set after the file was changed or removed, and the save comes last, so a
        // page that read the file again would send the wrong bytes or fail.
        f.b.server.on("POST", f.createPath(), FixtureServer::Reply::json("{}", 201));
        f.save();
        QVERIFY(FormsBackend::idle(f.page));
        QVERIFY(!f.b.dialogText());
        const auto sent = f.b.requestsTo(f.createPath());
        QCOMPARE(sent.size(), size_t(1));
        const auto parts = multipartParts(sent[0]);
        QVERIFY(parts["file"].first.contains("filename=\"σάρωση 1.png\""));
        // makePng() without arguments gives the same bytes as the call in fill(), so equality
        // shows that the first picture was sent.
        QCOMPARE(parts["file"].second, makePng());
    }

    // A picked file past the upload bound is refused where it is picked,
    // before it is read, with its size and the way on; one at the bound is
    // taken.
    void oversizedFileIsRefusedAtThePick_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("snack"); // empty: taken
        // With what to do about it.
        const QString over = QStringLiteral("Το αρχείο «σάρωση 1.png» (32,1 MB) είναι μεγαλύτερο από 32 MB και δεν μπορεί να σταλεί. "
                                            "Σαρώστε το σε μικρότερη ανάλυση ή αποθηκεύστε το ως JPEG.");
        QTest::newRow("N903 at the bound") << Which::N903 << service::kUploadMaxBytes << QString();
        // One byte past the bound is shown as 32,1 MB and not as 32,0: the size is rounded up, so
        // the message does not call 32 MB larger than 32 MB.
        QTest::newRow("N903 a byte over") << Which::N903 << service::kUploadMaxBytes + 1 << over;
        QTest::newRow("N901 a byte over") << Which::N901 << service::kUploadMaxBytes + 1 << over;
    }
    void oversizedFileIsRefusedAtThePick()
    {
        QFETCH(Which, which);
        QFETCH(qint64, size);
        QFETCH(QString, snack);
        OpenedForm f(which, FixtureServer::Reply::json(FormsBackend::envelope(which == Which::N903 ? kCaptureData : kBarcodeData)));
        QVERIFY(FormsBackend::loaded(f.page));
        // A scan with more bytes after it (a sparse file).
        const QString path = f.b.writeFile(QStringLiteral("σάρωση 1.png"), makePng());
        QFile file(path);
        // Resizing appends zeros and leaves the PNG at the front intact, so the size is the one
        // thing that can get the file refused. No large file has to be written for it.
        QVERIFY(file.resize(size));
        f.b.nextPick = path;
        // The field is found as a child because the common FormPage type is what this test holds.
        QVERIFY(FormsBackend::pickThrough(f.page->findChild<ImagePickField *>()));
        QCOMPARE(f.b.snackText(), snack);
        if (!snack.isEmpty())
            saveForGallery(f.b.win.window.get(), QStringLiteral("forms_refused_over_the_upload_bound"));
        // A refused file leaves the field without a picture, so it cannot be sent by a later save.
        QCOMPARE(f.page->findChild<ImagePickField *>()->pickedFile().has_value(), snack.isEmpty());
    }

    // Checks the upload as it arrives on the wire: method, headers, the two parts and their exact
    // contents.
    void multipartAsReceived()
    {
        OpenedForm f(Which::N903, FixtureServer::Reply::json(FormsBackend::envelope(kCaptureData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        f.b.server.on("POST", "/screen/captureImage/create", FixtureServer::Reply::json("{}", 201));
        f.save();
        QVERIFY(FormsBackend::idle(f.page));
        const auto sent = f.b.requestsTo("/screen/captureImage/create");
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QVERIFY(sent[0].header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(sent[0].header("X-USER-EMAIL"), QByteArray("g.papadopoulos@orvanta.test"));
        const auto parts = multipartParts(sent[0]);
        QCOMPARE(parts.keys(), (QList<QByteArray>{"entity", "file"}));
        // The entity is compared as text, so key order and compact form count. It names the
        // patient by code; the name shown beside it is not sent.
        QCOMPARE(parts["entity"].second, QByteArray(R"({"hosp":"NPS-2","category":"XRAY","notes":"Κάταγμα"})"));
        QVERIFY(parts["file"].first.contains("filename=\"σάρωση 1.png\""));
        // The part is declared as plain bytes although the file is a PNG.
        QVERIFY(parts["file"].first.contains("Content-Type: application/octet-stream"));
        QCOMPARE(parts["file"].second, makePng());
    }

    void currentUserIsEncoded_data()
    {
        QTest::addColumn<Which>("which");
        QTest::newRow("N903") << Which::N903;
        QTest::newRow("N901") << Which::N901;
    }

    // The address is changed after the load and the filling, so the query shows that the user is
    // read when the form is saved.
    void currentUserIsEncoded()
    {
        QFETCH(Which, which);
        OpenedForm f(which, FixtureServer::Reply::json(FormsBackend::envelope(which == Which::N903 ? kCaptureData : kBarcodeData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        f.b.signInWithEmail(QStringLiteral("a+b&c#ή@x.gr"));
        f.b.server.on("POST", f.createPath(), FixtureServer::Reply::json("{}", 201));
        f.save();
        QVERIFY(FormsBackend::idle(f.page));
        const auto sent = f.b.requestsTo(f.createPath());
        QCOMPARE(sent.size(), size_t(1));
        // Sent raw, + could be read as a space, & would end the value and # would start a
        // fragment. They become %2B, %26 and %23, and the @ becomes %40. The Greek ή is two bytes
        // in UTF-8, hence %CE%AE.
        QCOMPARE(sent[0].query, QByteArray("currentUser=a%2Bb%26c%23%CE%AE%40x.gr"));
    }

    // Three different failures to get a token are told apart here: no value, an empty value and a
    // failed call that would have had one. They share one outcome, a request without the header.
    void tokenHeader_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QByteArray>("header"); // empty: no header
        QTest::newRow("token") << std::optional<QString>(QStringLiteral("ya29.tok")) << false << QByteArray("Bearer ya29.tok");
        QTest::newRow("no account") << std::optional<QString>() << false << QByteArray();
        QTest::newRow("empty token") << std::optional<QString>(QString()) << false << QByteArray();
        QTest::newRow("silent sign-in fails") << std::optional<QString>(QStringLiteral("x")) << true << QByteArray();
    }

    // Sends JSON without a page, to look at the headers alone. A missing token must not stop the
    // request: the status is 200 in all rows.
    void tokenHeader()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, fails);
        QFETCH(QByteArray, header);
        FormsBackend b;
        ScriptedAuth auth;
        auth.token = token;
        auth.tokenFails = fails;
        // The instance is a pointer to a local object, so it has to be reset before this function
        // ends; that is done right after the reply and ahead of the comparisons, which may return
        // early.
        AuthService::setInstance(&auth);
        b.server.on("PUT", "/screen/n81/update", FixtureServer::Reply::json("{}"));
        const QUrl url = forms::addressWithUser(SessionScope(), QStringLiteral("/screen/n81/update"), "currentUser");
        const forms::FormReply reply = await(forms::sendJson(SessionScope(), "PUT", url, Json{{"a", "1"}}, forms::SuccessStatus::Ok, true));
        AuthService::setInstance(nullptr);
        QCOMPARE(reply.status, 200);
        const auto sent = b.requestsTo("/screen/n81/update");
        QCOMPARE(sent.size(), size_t(1));
        // An empty header and a missing one would read the same by value, so its presence is
        // checked separately.
        QCOMPARE(sent[0].hasHeader("Authorization"), !header.isEmpty());
        QCOMPARE(sent[0].header("Authorization"), header);
        QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(sent[0].body, QByteArray(R"({"a":"1"})"));
    }

    void closedDuringLoad_data()
    {
        QTest::addColumn<Which>("which");
        QTest::newRow("N903") << Which::N903;
        QTest::newRow("N901") << Which::N901;
    }

    // Closes the page while its reference query is under way and checks that the late reply
    // neither revives the page nor shows a message.
    void closedDuringLoad()
    {
        QFETCH(Which, which);
        FixtureServer::Reply slow = FixtureServer::Reply::json("{}", 500);
        // The delay keeps the request open past the close. The 500 is chosen so that a reply still
        // handled would have something to complain about.
        slow.delayMs = 400;
        OpenedForm f(which, slow);
        // The QPointer turns null when the page is deleted, which a plain pointer could not show.
        QPointer<FormPage> page = f.page;
        f.b.win.nav->close(f.page);
        // The late reply has to come in before the checks; without this wait the test would pass
        // before the risky moment.
        QVERIFY(networkSettled());
        // Deletion may wait for the event loop, so the test polls for it.
        QTRY_VERIFY(!page);
        QVERIFY(!f.b.dialogText());
        QCOMPARE(f.b.snackText(), QString());
    }

    // The rows cover the three ways a save can speak: a success message, a failure dialog and the
    // turn to manual entry. With the page gone, none may appear.
    void closedDuringSubmission_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<int>("status");
        QTest::newRow("N903 201") << Which::N903 << 201;
        QTest::newRow("N903 500") << Which::N903 << 500;
        QTest::newRow("N901 599") << Which::N901 << 599;
    }

    // Same course as closing during the load, but with an upload in flight. The delay of 400 ms
    // leaves time to close the page before the reply.
    void closedDuringSubmission()
    {
        QFETCH(Which, which);
        QFETCH(int, status);
        OpenedForm f(which, FixtureServer::Reply::json(FormsBackend::envelope(which == Which::N903 ? kCaptureData : kBarcodeData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        FixtureServer::Reply slow = FixtureServer::Reply::json("", status);
        slow.delayMs = 400;
        f.b.server.on("POST", f.createPath(), slow);
        f.save();
        QPointer<FormPage> page = f.page;
        f.b.win.nav->close(f.page);
        QVERIFY(networkSettled());
        QTRY_VERIFY(!page);
        QVERIFY(!f.b.dialogText());
        QCOMPARE(f.b.snackText(), QString());
    }

    // N903's patient selects: rows are steps on the two selects.
    void patientPicker_data()
    {
        QTest::addColumn<QStringList>("steps"); // "code:X", "name:X", "code:", "name:"
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        const QString shared = PatientPicker::kSharedNameNote;
        QTest::newRow("code fills the name") << QStringList{"code:NPS-2"} << "NPS-2" << "Δημήτρης Καραγιάννης" << QString();
        QTest::newRow("a unique name fills the code") << QStringList{"name:Νίκος Παππάς"} << "NPS-4" << "Νίκος Παππάς" << QString();
        // The name belongs to NPS-1 and NPS-3, so the picker cannot choose a code. It drops NPS-2,
        // which belongs to another patient, and the note asks the user to choose.
        QTest::newRow("a shared name empties the code")
            << QStringList{"code:NPS-2", "name:Άννα Ιωάννου"} << "" << "Άννα Ιωάννου" << shared;
        // Here the code is known and the name follows from it. Filling in the shared name must not
        // work backwards and empty the code or change it to NPS-1.
        QTest::newRow("the second code of a shared name stays")
            << QStringList{"code:NPS-3"} << "NPS-3" << "Άννα Ιωάννου" << QString();
        QTest::newRow("a code after the note clears it")
            << QStringList{"name:Άννα Ιωάννου", "code:NPS-3"} << "NPS-3" << "Άννα Ιωάννου" << QString();
        // An emptied select takes its partner with it, so a code is not left beside the name of
        // nobody.
        QTest::newRow("emptying the code empties the name") << QStringList{"code:NPS-2", "code:"} << "" << "" << QString();
        QTest::newRow("emptying the name empties the code") << QStringList{"code:NPS-4", "name:"} << "" << "" << QString();
    }

    // Plays the row's steps on the two linked selects and compares the final code, name and note.
    // Intermediate states are not checked.
    void patientPicker()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, note);
        OpenedForm f(Which::N903, FixtureServer::Reply::json(FormsBackend::envelope(kCaptureData)));
        QVERIFY(FormsBackend::loaded(f.page));
        PatientPicker *p = f.capture()->patientPicker();
        for (const QString &step : steps) {
            // Takes what follows the first colon, so "code:NPS-2" gives NPS-2 and "code:" gives an
            // empty value.
            const QString value = step.section(QLatin1Char(':'), 1);
            const bool isCode = step.startsWith(QStringLiteral("code:"));
            widgets::OVSelect *select = isCode ? p->codeSelect() : p->nameSelect();
            // Emptying goes through the controller because the dropdown has no row to tap for it;
            // choosing goes through the dropdown as a user would.
            if (value.isEmpty())
                (isCode ? p->codeController() : p->nameController())->clear();
            else
                QVERIFY(tapDropdownItem(select->dropdown(), value));
        }
        QCOMPARE(p->codeController()->text(), code);
        QCOMPARE(p->nameController()->text(), name);
        QCOMPARE(p->codeSelect()->note(), note);
        // The names are offered once each, in the reply's order.
        QCOMPARE(p->nameSelect()->dropdown()->model()->rowCount(), 3);
        // Rows with a note end without a code. The category and the image are supplied here, so
        // the missing code is what stops the save.
        if (!note.isEmpty()) {
            // The required check stops the save.
            f.capture()->categoryController()->setText(QStringLiteral("XRAY"));
            QVERIFY(await(f.capture()->imageField()->setPicked(f.b.writeFile(QStringLiteral("a.png"), makePng()))));
            f.capture()->save();
            // Gives a wrongly sent upload time to arrive before the requests are looked at.
            QVERIFY(networkSettled());
            QVERIFY(f.b.requestsTo("/screen/captureImage/create").empty());
        }
    }

    // After a success the patient, category and notes stay, so a further picture of the same
    // patient needs one pick. The emptied image keeps the same picture from being sent twice.
    void successDropsOnlyTheImage()
    {
        OpenedForm f(Which::N903, FixtureServer::Reply::json(FormsBackend::envelope(kCaptureData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        saveForGallery(f.b.win.window.get(), QStringLiteral("forms_n903_picked_image"));
        f.b.server.on("POST", "/screen/captureImage/create", FixtureServer::Reply::json("{}", 201));
        f.save();
        QVERIFY(FormsBackend::idle(f.page));
        CaptureImage *c = f.capture();
        QVERIFY(!c->imageField()->pickedFile());
        // isHidden asks whether the preview itself was hidden; isVisible would also be false
        // because of a hidden parent.
        QVERIFY(c->imageField()->preview()->isHidden());
        QCOMPARE(c->patientPicker()->codeController()->text(), QStringLiteral("NPS-2"));
        QCOMPARE(c->patientPicker()->nameController()->text(), QStringLiteral("Δημήτρης Καραγιάννης"));
        QCOMPARE(c->categoryController()->text(), QStringLiteral("XRAY"));
        QCOMPARE(c->notesController()->text(), QStringLiteral("Κάταγμα"));
        // Clears the success message, so the text compared after the second save is the new one.
        f.b.clearSnack();
        c->save();
        QCOMPARE(f.b.snackText(), ImagePickField::kNoImage);
        // The count is still one: the second save was stopped before it sent anything.
        QCOMPARE(f.b.requestsTo("/screen/captureImage/create").size(), size_t(1));
    }

    // Without an override the picker asks the plug-in; with no engine that is
    // a cancel. The shipped picker ignores ORVANTA_DEV_PICK_FILE: only the
    // development build's driver answers with it.
    void pickerWithoutEngine_data()
    {
        QTest::addColumn<QByteArray>("devFile");
        QTest::addColumn<std::optional<QString>>("picked");
        QTest::newRow("no engine: a cancel") << QByteArray() << std::optional<QString>();
        QTest::newRow("the development file is ignored") << QByteArray("/tmp/scan.png") << std::optional<QString>();
    }

    void pickerWithoutEngine()
    {
        QFETCH(QByteArray, devFile);
        QFETCH(std::optional<QString>, picked);
        // Takes away the override that the fixture may have set, so the call reaches the real
        // picker.
        FilePicker::setOverride({});
        // The variable may be set in the environment the test was started from, so the first row
        // removes it explicitly.
        if (devFile.isEmpty())
            qunsetenv("ORVANTA_DEV_PICK_FILE");
        else
            qputenv("ORVANTA_DEV_PICK_FILE", devFile);
        const std::optional<QString> got = await(FilePicker::pickImage());
        // Removed before the comparison, so a failing row does not leave it behind for the
        // following tests.
        qunsetenv("ORVANTA_DEV_PICK_FILE");
        QCOMPARE(got, picked);
    }

    // A picked picture, wide or tall, fits the form's width: the form scrolls
    // down only.
    void pickedImageFitsTheWidth_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QSize>("size");
        QTest::newRow("N903 a wide scan") << Which::N903 << QSize(2400, 900);
        QTest::newRow("N903 a tall photo") << Which::N903 << QSize(1200, 2400);
        QTest::newRow("N901 a wide scan") << Which::N901 << QSize(2400, 900);
    }
    // Picks a picture wider than the window and checks that the preview is scaled to the form and
    // not the form to the preview.
    void pickedImageFitsTheWidth()
    {
        QFETCH(Which, which);
        QFETCH(QSize, size);
        OpenedForm f(which, FixtureServer::Reply::json(FormsBackend::envelope(which == Which::N903 ? kCaptureData : kBarcodeData)));
        QVERIFY(FormsBackend::loaded(f.page));
        // A fixed width of 1024 is narrower than the three pictures, at 2400 and 1200 pixels, so
        // scaling has to happen in all the rows.
        f.b.win.window->resize(1024, 600);
        QTRY_COMPARE(f.b.win.window->width(), 1024);
        ImagePickField *field = f.page->findChild<ImagePickField *>();
        QVERIFY(field);
        QVERIFY(await(field->setPicked(f.b.writeFile(QStringLiteral("wide.png"), makePng(size)))));
        // A vertical range appears once the picture takes part in the layout; measuring the width
        // before that would test an empty field.
        QTRY_VERIFY(f.page->formScroll()->verticalScrollBar()->maximum() > 0);
        QCoreApplication::processEvents();
        // The picture is decoded in the background, so the pixmap is read after that has ended.
        QTRY_VERIFY(!field->decoding());
        // A scroll bar can be hidden and still have a range, so the range and the visibility are
        // both checked.
        QCOMPARE(f.page->formScroll()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!f.page->formScroll()->horizontalScrollBar()->isVisible());
        QVERIFY(field->preview()->pixmap().width() <= f.page->formScroll()->viewport()->width());
    }

    // Uses the real button. N903 has no default values, so the code, name, category and notes end
    // empty and the image is dropped.
    void clearEmptiesTheForm()
    {
        OpenedForm f(Which::N903, FixtureServer::Reply::json(FormsBackend::envelope(kCaptureData)));
        QVERIFY(FormsBackend::loaded(f.page));
        f.fill();
        QTest::mouseClick(f.capture()->clearButton(), Qt::LeftButton);
        CaptureImage *c = f.capture();
        QVERIFY(!c->imageField()->pickedFile());
        QCOMPARE(c->patientPicker()->codeController()->text(), QString());
        QCOMPARE(c->patientPicker()->nameController()->text(), QString());
        QCOMPARE(c->categoryController()->text(), QString());
        QCOMPARE(c->notesController()->text(), QString());
    }

    // One file per row, with one of three outcomes: kept with a preview, kept with a note instead
    // of a preview, or refused with a message. The columns kept and note together say which. The
    // texts are fragments to be found, so the wording around them may change.
    void pickingThroughThePicker_data()
    {
        QTest::addColumn<QString>("file"); // "" cancels
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QStringList>("snack"); // what the snack bar says; empty: nothing
        QTest::addColumn<QStringList>("note");  // kept without a preview: what the note says; empty: no note
        const QStringList nothing;
        // The three fragments common to files that need too much memory to preview; the row that
        // uses them adds the picture's size.
        const QStringList memory{QStringLiteral("Χωρίς προεπισκόπηση"), QStringLiteral("μνήμη"), QStringLiteral("Θα σταλεί όπως είναι")};
        QTest::newRow("an image") << "x.png" << makePng() << true << nothing << nothing;
        QTest::newRow("a cancel") << "" << QByteArray() << false << nothing << nothing;
        // The name says JPEG and the bytes are plain text, so a check of the extension alone would
        // let it through.
        QTest::newRow("not an image") << "x.jpg" << QByteArray("Γνωμάτευση: καμία εικόνα εδώ.\n") << false
                                      << QStringList{ImagePickField::kNotAnImage} << nothing;
        // A scanner's other usual format: told what to do instead.
        QTest::newRow("a scan saved as PDF") << "scan.jpg" << QByteArray("%PDF-1.4\n%âãÏÓ\n1 0 obj\n") << false
                                             << QStringList{QStringLiteral("PDF"), QStringLiteral("JPEG ή PNG")} << nothing;
        // A scanner's black and white BMP of an A4 page at 400 dpi, under the
        // name the picker lets through.
        QTest::newRow("a black and white A4 scan")
            << "scan.png" << pictures::written(pictures::scannedPage(pictures::a4At(400), QImage::Format_Mono), "bmp") << true
            << nothing << nothing;
        QTest::newRow("a black and white A4 scan at 600 dpi")
            << "scan.png" << pictures::written(pictures::scannedPage(pictures::a4At(600), QImage::Format_Mono), "png") << true
            << nothing << nothing;
        // A camera's photo, whatever way its JPEG was written.
        QTest::newRow("a camera photo of 12 MP, 4:4:4, progressive")
            << "photo.jpg"
            << pictures::jpegOf(pictures::cameraPhoto(QSize(4000, 3000)), pictures::JpegSampling::S444, true) << true << nothing
            << nothing;
        // An interlaced PNG is held whole at its own depth, three bytes a
        // pixel (75 MB here), a progressive JPEG's coefficients (104 MB for a
        // colour A4 page at 600 dpi) until its picture is built: both within
        // the bound, both shown.
        QTest::newRow("an interlaced colour PNG of 5000 × 5000")
            << "big.png" << pictures::interlacedPng(QSize(5000, 5000), [](int, int) { return qRgb(0x1B, 0x5B, 0xBB); }) << true
            << nothing << nothing;
        QTest::newRow("a colour A4 scan at 600 dpi, progressive JPEG")
            << "scan.jpg"
            << pictures::written(pictures::scannedPage(pictures::a4At(600), QImage::Format_RGB32, 600), "jpeg", true) << true
            << nothing << nothing;
        // 12 MB at one bit, but 400 MB as the preview's pixmap at its own
        // size: shown smaller, within the bound.
        QImage strip(QSize(100, 1000000), QImage::Format_Mono);
        // A QImage made from a size has undefined pixels; filling it gives the same file in each
        // run and lets the PNG shrink to almost nothing.
        strip.fill(0);
        QTest::newRow("a black and white strip of 100 × 1000000") << "strip.png" << pictures::written(strip, "png") << true
                                                                 << nothing << nothing;
        // Too costly to preview at any size (a progressive JPEG's coefficients,
        // 288 MB), but the page sends the file as it is.
        QTest::newRow("a progressive grey JPEG of 12000 × 12000")
            << "big.jpg" << pictures::manyScanJpeg(QSize(12000, 12000), 1) << true << nothing
            << (QStringList(memory) << QStringLiteral("12000 × 12000 pixel"));
        // Too slow to preview, and said so.
        QTest::newRow("a colour PNG of 40000 × 40000 in 4.7 MB")
            << "big.png" << pictures::plainPngOf(QSize(40000, 40000)) << true << nothing
            << QStringList{QStringLiteral("Χωρίς προεπισκόπηση"), QStringLiteral("40000 × 40000 pixel"), QStringLiteral("χρόνο"),
                           QStringLiteral("Θα σταλεί όπως είναι")};
        // The content decides, never the name.
        QTest::newRow("an icon under a PNG's name")
            << "scan.png" << pictures::icoAround(makePng(QSize(64, 64)), QSize(64, 64)) << false << QStringList{QStringLiteral("ICO")}
            << nothing;
        // The counterpart of the row above: the wrong name does no harm when the bytes are a PNG.
        QTest::newRow("a PNG under an icon's name") << "scan.ico" << makePng() << true << nothing << nothing;
        const QByteArray whole = pictures::written(pictures::scannedPage(pictures::a4At(400), QImage::Format_RGB32), "png");
        // Half of the file keeps the header, so the size can still be named: A4 at 400 dpi is 210
        // / 25.4 × 400 = 3307 by 297 / 25.4 × 400 = 4677 pixels. The missing rows are what gets it
        // refused.
        QTest::newRow("a scan cut short") << "scan.png" << whole.left(whole.size() / 2) << false
                                          << QStringList{QStringLiteral("3307 × 4677 pixel")} << nothing;
        // A header that claims a picture its bytes cannot hold is a damaged
        // file, not one too large to preview.
        QTest::newRow("a JPEG saying 60000 × 60000 in 619 bytes")
            << "scan.jpg" << pictures::jpegHeaderAlone(QSize(60000, 60000)) << false
            << QStringList{QStringLiteral("60000 × 60000 pixel"), QStringLiteral("κατεστραμμένο")} << nothing;
        // 30000 × 30000 pixels at one bit would already need over 100 MB, so 118 bytes cannot hold
        // them and the file counts as damaged.
        QTest::newRow("a BMP saying 30000 × 30000 in 118 bytes")
            << "scan.png" << pictures::bmpHeaderAlone(QSize(30000, 30000)) << false
            << QStringList{QStringLiteral("30000 × 30000 pixel"), QStringLiteral("κατεστραμμένο")} << nothing;
        // Nor is one kept without a preview to be sent: without its end
        // chunk, with data past its rows, a frame in a handful of codes, a
        // header padded with segments that hold no picture.
        QTest::newRow("a PNG saying 60000 × 60000 in 200 bytes, without its end")
            << "scan.png" << pictures::pngHeaderAlone(QSize(60000, 60000)) << false
            << QStringList{QStringLiteral("60000 × 60000 pixel"), QStringLiteral("κατεστραμμένο")} << nothing;
        // The frame is small, so a limit on its size would not catch this one. The shift is done
        // in qint64 because 2 << 30 does not fit a 32-bit int.
        QTest::newRow("a PNG of 16 × 16 whose compressed data go on for 2 GB")
            << "scan.png" << pictures::pngWithDataPastRows(QSize(16, 16), qint64(2) << 30) << false
            << QStringList{QStringLiteral("16 × 16 pixel"), QStringLiteral("κατεστραμμένο")} << nothing;
        // The reverse case: the claimed size is moderate, but 14 bytes of codes cannot fill it.
        QTest::newRow("a GIF whose frame says 4000 × 4000 in 14 bytes")
            << "scan.png" << pictures::gifClaiming(QSize(4000, 4000), 14) << false
            << QStringList{QStringLiteral("4000 × 4000 pixel"), QStringLiteral("κατεστραμμένο")} << nothing;
        // The padding makes the file 3 × 1048576 bytes longer, so comparing the claimed size with
        // the file's length is not enough; bytes that hold no picture must not count.
        QTest::newRow("a JPEG saying 20000 × 20000 after 3 MB of APP15 segments")
            << "scan.jpg" << pictures::jpegPaddedClaiming(QSize(20000, 20000), qint64(3) << 20) << false
            << QStringList{QStringLiteral("20000 × 20000 pixel"), QStringLiteral("κατεστραμμένο")} << nothing;
    }

    // Picks the file through the page's own button and checks the field, the snack bar, the note
    // and the preview. A file kept without a preview is then saved as well, to show that it goes
    // out unchanged.
    void pickingThroughThePicker()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, kept);
        QFETCH(QStringList, snack);
        QFETCH(QStringList, note);
        OpenedForm f(Which::N903, FixtureServer::Reply::json(FormsBackend::envelope(kCaptureData)));
        QVERIFY(FormsBackend::loaded(f.page));
        if (!file.isEmpty())
            f.b.nextPick = f.b.writeFile(file, bytes);
        ImagePickField *field = f.capture()->imageField();
        // A cancel has no file to wait for, so the button is clicked directly and the pending
        // events are run.
        if (file.isEmpty()) {
            QTest::mouseClick(field->folderButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
        } else {
            QVERIFY(FormsBackend::pickThrough(field));
        }
        QCOMPARE(field->pickedFile().has_value(), kept);
        // The field keeps the file's own bytes, not a picture encoded again.
        if (kept)
            QCOMPARE(field->pickedFile()->bytes, bytes);
        if (snack.isEmpty())
            QCOMPARE(f.b.snackText(), QString());
        // The actual message is printed when a fragment is missing, since the comparison itself
        // would just say false.
        for (const QString &words : snack)
            QVERIFY2(f.b.snackText().contains(words), qPrintable(f.b.snackText()));
        // The row's tag becomes the gallery name, with its spaces turned into underscores, so the
        // refusals do not overwrite one another.
        if (!snack.isEmpty())
            saveForGallery(f.b.win.window.get(), QStringLiteral("forms_n903_refused_%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        // Note and preview exclude each other: the note shows when the row expects one, the
        // preview when the file is kept and no note is due. After a refusal or a cancel both are
        // hidden.
        QCOMPARE(field->previewNote()->isVisible(), !note.isEmpty());
        QCOMPARE(field->preview()->isVisible(), kept && note.isEmpty());
        // The rest concerns files that are kept without a preview; the other rows are done here.
        if (note.isEmpty())
            return;
        QVERIFY(field->previewNote()->text().startsWith(QStringLiteral("Χωρίς προεπισκόπηση")));
        for (const QString &words : note)
            QVERIFY2(field->previewNote()->text().contains(words), qPrintable(field->previewNote()->text()));
        saveForGallery(f.b.win.window.get(), QStringLiteral("forms_n903_without_preview"));
        // The save goes on with the file as it is.
        QVERIFY(tapDropdownItem(f.capture()->patientPicker()->codeSelect()->dropdown(), QStringLiteral("NPS-2")));
        // Patient code and category are the remaining required fields. Without them the save would
        // stop before the upload that this part is about.
        f.capture()->categoryController()->setText(QStringLiteral("XRAY"));
        f.b.server.on("POST", "/screen/captureImage/create", FixtureServer::Reply::json("{}", 201));
        f.save();
        QVERIFY(FormsBackend::idle(f.page));
        const auto sent = f.b.requestsTo("/screen/captureImage/create");
        QCOMPARE(sent.size(), size_t(1));
        // The part holds the bytes that were picked, so a picture too costly to show is neither
        // scaled nor converted on its way.
        QCOMPARE(multipartParts(sent[0])["file"].second, bytes);
        QCOMPARE(f.b.snackText(), QStringLiteral("Αποθηκεύτηκε"));
    }
};

// Supplies main with a GUI application, which the widgets need. The moc code is included
// afterwards because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFormFrame)
#include "tst_form_frame.moc"

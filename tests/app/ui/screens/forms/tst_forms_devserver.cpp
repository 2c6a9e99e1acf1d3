// The form pages opened by their route keys against the development
// backend, each taken through its main step as a user would, with a picture
// of each step for the gallery.

#include "forms_fixture.h"

#include "models/legacy/navigation.h"
#include "support/dev_backend.h"
#include "ui/core/widgets/pdf_viewer_screen.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/barcode_scanner/barcode_scanner.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/screens/n903_capture_image/capture_image.h"
#include "ui/screens/n905_communication/communication_form_page.h"
#include "ui/screens/n907_quorix/quorix_results.h"
#include "ui/core/widgets/ov_switch.h"
#include "ui/screens/n260/n260.h"
#include "ui/screens/n301/n301.h"
#include "ui/screens/n60/n60.h"
#include "ui/screens/n81/n81.h"
#include "ui/screens/n904_dutty_off/dutty_off_form_page.h"
#include "utils/http_client.h"

#include <QCheckBox>
#include <QNetworkRequest>

namespace {

// Drives real form pages in a window against a running development backend and checks what the
// user would see after each step. A test builds one DevForms, which starts the backend, makes the
// window, points the host at the backend and signs in, in that order; the test checks started
// before touching the rest. The open method then navigates by key and hands back the typed page,
// whose widgets the test clicks and fills. Replies arrive later, so results are read after
// FormsBackend::idle or inside a QTRY macro. The token test leaves the pages out and sends its
// requests straight through httpClient.
const QString kDataDir = QStringLiteral(DEVSERVER_DATA_DIR);

// The backend is declared before ui, so ui is destroyed first and the window goes while the
// backend object still exists.
struct DevForms {
    DevBackend backend;
    // Stays null when the backend does not start; open and shot dereference it unchecked, which is
    // why a test verifies started first.
    std::unique_ptr<FormsBackend> ui;
    bool started = false;

    DevForms()
    {
        // The program is checked before start is called; either failure leaves started false and
        // ui null, and the constructor itself reports nothing.
        if (DevBackend::program().isEmpty() || !backend.start())
            return;
        ui = std::make_unique<FormsBackend>();
        // The host has to be set before the sign-in on the next line, whose result becomes
        // started.
        Config::overrideHost(backend.baseUrl());
        started = signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test"));
    }
    // Returns null when the key leads to a screen of another type or to none, so callers verify
    // the pointer before using it.
    template <typename Page>
    Page *open(const char *key)
    {
        // Navigation starts from the current screen, or from the window itself while the navigator
        // is still empty.
        Screens::navigateToScreen(ui->win.nav->current() ? ui->win.nav->current() : ui->win.window.get(), QString::fromLatin1(key));
        auto *page = qobject_cast<Page *>(ui->win.nav->current());
        // Waits for the page to load but drops the result; the tests compare the state themselves,
        // so a failed load is reported there.
        if (page)
            FormsBackend::loaded(page);
        return page;
    }
    void shot(const QString &name)
    {
        saveForGallery(ui->win.window.get(), QStringLiteral("forms_dev_") + name);
    }
    static void chooseFirsts(QWidget *page) { chooseFirstRequiredChoices(page); }
};

} // namespace

// QtTest runs the private slots: a slot ending in _data fills the rows for the slot of the same
// name, and init runs before each test and each row.
class TestFormsDevserver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A build without the backend skips the tests, while a backend that is there but does not
    // start fails them at QVERIFY(d.started).
    void init()
    {
        if (DevBackend::program().isEmpty())
            QSKIP("this build has no development backend");
    }

    void barcodePages_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("barcode_scanner_tep") << QByteArray("barcode_scanner_tep");
        QTest::newRow("barcode_scanner_xreostika") << QByteArray("barcode_scanner_xreostika");
    }

    // Three saves on one open page: a scan with a readable code, a blank scan that turns the page
    // to manual entry, and the same form with a typed code. Their order matters, because the last
    // save relies on the manual state left by the second.
    void barcodePages()
    {
        QFETCH(QByteArray, key);
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<BarcodeScanner>(key.constData());
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        DevForms::chooseFirsts(page);
        // The path has to be in nextPick before the folder button is pressed, since the press is
        // what takes it.
        d.ui->nextPick = kDataDir + QStringLiteral("/sample_scan_code128.png");
        QTest::mouseClick(page->imageField()->folderButton(), Qt::LeftButton);
        // The picked file appears some time after the click, so the test waits for it before
        // saving.
        QTRY_VERIFY(page->imageField()->pickedFile().has_value());
        d.shot(QString::fromLatin1(key) + QStringLiteral("_picked"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QCOMPARE(d.ui->snackText(), QStringLiteral("Αποθηκεύτηκε."));
        d.shot(QString::fromLatin1(key) + QStringLiteral("_filed"));
        // The scan without a code asks for it.
        d.ui->nextPick = kDataDir + QStringLiteral("/sample_scan_blank.png");
        QTest::mouseClick(page->imageField()->folderButton(), Qt::LeftButton);
        QTRY_VERIFY(page->imageField()->pickedFile().has_value());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        // The blank scan is not filed: the page switches to manual entry and the snack gives the
        // reason.
        QVERIFY(page->isManualBarcode());
        QCOMPARE(d.ui->snackText(), BarcodeScanner::kUnreadable);
        d.shot(QString::fromLatin1(key) + QStringLiteral("_manual"));
        // No new picture is picked for this save; only the code is typed in.
        page->barcodeController()->setText(QStringLiteral("TEP2026120599"));
        // Cleared so that the text compared below can only come from this save.
        d.ui->clearSnack();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QCOMPARE(d.ui->snackText(), QStringLiteral("Αποθηκεύτηκε."));
    }

    // Searches with the criteria the page opens with, then follows the first file link in the
    // results through to the PDF viewer.
    void laboratoryResults()
    {
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<QuorixResults>("quorix_results");
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        d.shot(QStringLiteral("quorix_results_search"));
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QCOMPARE(page->mode(), QuorixResults::Mode::Results);
        const auto &lines = page->resultsModel()->lines();
        QVERIFY(std::count_if(lines.begin(), lines.end(), [](const N907Line &l) { return l.kind == N907Line::Kind::Header; }) >= 6);
        d.shot(QStringLiteral("quorix_results_blocks"));
        // Takes the first line that carries a file; its distance from the start of lines is used
        // as the model row, so the two must stay in step.
        const auto file = std::find_if(lines.begin(), lines.end(), [](const N907Line &l) { return l.fileLink; });
        QVERIFY(file != lines.end());
        const QModelIndex item = page->resultsModel()->index(int(file - lines.begin()));
        // The row has to be scrolled into view first: visualRect gives viewport coordinates, and a
        // click on a row outside the viewport would miss.
        page->resultsView()->scrollTo(item);
        QCoreApplication::processEvents();
        const QRect row = page->resultsView()->visualRect(item);
        // The button is placed from the top 36 pixels of the row, not its full height. A row 600
        // wide and 80 tall is passed as 600 by 36, and the click lands in the centre of the button
        // found there.
        QTest::mouseClick(page->resultsView()->viewport(), Qt::LeftButton, {},
                          N907ResultsDelegate::fileButtonRect(QRect(row.topLeft(), QSize(row.width(), 36))).center());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PdfViewerScreen *>(d.ui->win.nav->current()), 5000);
        d.shot(QStringLiteral("quorix_results_pdf"));
    }

    // Swipes from the first communication to another, appends a line to that one, and checks that
    // the reload after saving stays on it.
    void communicationLog()
    {
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<CommunicationFormPage>("n905");
        QVERIFY(page);
        QTRY_COMPARE(page->state(), FormPage::State::Loaded);
        const int first = page->communication()->id;
        d.shot(QStringLiteral("n905_first"));
        // The drag starts on a label inside the form, so the swipe has to work when the press
        // lands on a child widget and not on the bare page.
        QWidget *on = page->formContent()->findChild<QLabel *>();
        const QPoint from(on->width() / 2, on->height() / 2);
        QTest::mousePress(on, Qt::LeftButton, {}, from, 10);
        // Moves left in steps of 60 pixels, to 60, 120, 180 and 240 from the start, and releases
        // at 240, so the page sees a gradual drag and not a jump.
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(on, from - QPoint(60 * i, 0), 15);
        QTest::mouseRelease(on, Qt::LeftButton, {}, from - QPoint(240, 0), 15);
        // The state is tested first, so communication() is read only once the page is loaded; the
        // changed id shows that the swipe took effect.
        QTRY_VERIFY(page->state() == FormPage::State::Loaded && page->communication()->id != first);
        const int next = page->communication()->id;
        DevForms::chooseFirsts(page);
        page->lineController()->setText(QStringLiteral("Ενημερώθηκε ο ιατρός τηλεφωνικά."));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(d.ui->snackText(), QStringLiteral("Καταχωρήθηκε!"));
        // The history must end with a colon, a space and the typed line; what stands before the
        // colon is left unchecked.
        QTRY_VERIFY(page->state() == FormPage::State::Loaded &&
                    page->historyController()->text().endsWith(QStringLiteral(": Ενημερώθηκε ο ιατρός τηλεφωνικά.")));
        QCOMPARE(page->communication()->id, next);
        d.shot(QStringLiteral("n905_appended"));
    }

    void imageCapture()
    {
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<CaptureImage>("capture_image");
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        DevForms::chooseFirsts(page);
        // The patient is among the choices made by chooseFirsts; an empty code here would mean the
        // upload has no patient.
        QVERIFY(!page->patientPicker()->codeController()->text().isEmpty());
        d.ui->nextPick = kDataDir + QStringLiteral("/sample_image.png");
        QTest::mouseClick(page->imageField()->folderButton(), Qt::LeftButton);
        QTRY_VERIFY(page->imageField()->pickedFile().has_value());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        // If a dialog did open, its text becomes the failure message.
        QVERIFY2(!d.ui->dialogText(), qPrintable(d.ui->dialogText().value_or(QString())));
        // This text has no full stop, unlike the one on the barcode pages, and the comparison is
        // exact.
        QCOMPARE(d.ui->snackText(), QStringLiteral("Αποθηκεύτηκε"));
        QVERIFY(!page->imageField()->pickedFile());
        d.shot(QStringLiteral("capture_image_uploaded"));
    }

    void leaveRequest()
    {
        DevForms d;
        QVERIFY(d.started);
        // Gives the form something to return to, so that its closing after a successful save can
        // be observed.
        auto *beneath = new QWidget;
        d.ui->win.nav->push(beneath);
        auto *page = d.open<DuttyOffFormPage>("dutty_off");
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        const QDate today = QDate::currentDate();
        // The dates are counted from today, so they lie ahead whenever the test runs. On
        // 25/01/2026 they would be 04/02/2026 and 06/02/2026.
        page->startController()->setText(today.addDays(10).toString(QStringLiteral("dd/MM/yyyy")));
        page->endController()->setText(today.addDays(12).toString(QStringLiteral("dd/MM/yyyy")));
        DevForms::chooseFirsts(page);
        d.shot(QStringLiteral("dutty_off_filled"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // The form has left the navigator by now, so page is not used after this point.
        QTRY_COMPARE(d.ui->win.nav->current(), beneath);
        QCOMPARE(d.ui->snackText(), DuttyOffFormPage::kSaved);
        QVERIFY(!d.ui->dialogText());
    }

    void attendance()
    {
        DevForms d;
        QVERIFY(d.started);
        // The backend keys the rows by today's month and year.
        Clock::setOverride({});
        auto *page = d.open<N60>("n60");
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        QVERIFY(!page->result().rows.isEmpty());
        // Months count from 1 and the list from 0: in March, month() is 3 and the name is read at
        // index 2.
        QCOMPARE(page->result().month, N60::kMonths.at(QDate::currentDate().month() - 1));
        d.shot(QStringLiteral("n60_list"));
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(page->state(), FormPage::State::Loaded);
        QVERIFY(!page->result().rows.isEmpty());
    }

    // Goes through one patient without an insurer, one with an insurer and a price, and then the
    // same act for the second patient again, which must be refused.
    void medicalAct()
    {
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<N81>("n81");
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        // The signed-in doctor performs the act, by the name the staff list gives him.
        QCOMPARE(page->performingController()->text(), QStringLiteral("Γεώργιος Παπαδόπουλος"));
        // An in-patient without an insurance company leaves insurer and price empty.
        QVERIFY(tapDropdownItem(page->actionSelect()->dropdown(), QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        QVERIFY(tapDropdownItem(page->patientPicker()->codeSelect()->dropdown(), QStringLiteral("462231")));
        QTRY_COMPARE(page->patientPicker()->nameController()->text(), QStringLiteral("Παπαδόπουλος Γεώργιος"));
        // Empty fields would also pass while a reply is still on its way, so the network has to
        // settle before they are compared.
        QVERIFY(networkSettled());
        QCOMPARE(page->insuranceController()->text(), QString());
        QCOMPARE(page->priceController()->text(), QString());
        // One whose insurer is found is priced and saved; the same act again is refused.
        QVERIFY(tapDropdownItem(page->patientPicker()->codeSelect()->dropdown(), QStringLiteral("462240")));
        QTRY_COMPARE(page->insuranceController()->text(), QStringLiteral("Interamerican"));
        QTRY_COMPARE(page->priceController()->text(), QStringLiteral("120.00"));
        page->commentsController()->setText(QStringLiteral("Χωρίς επιπλοκές"));
        d.shot(QStringLiteral("n81_filled"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QVERIFY2(!d.ui->dialogText(), qPrintable(d.ui->dialogText().value_or(QString())));
        QCOMPARE(d.ui->snackText(), QStringLiteral("Αποθηκεύτηκε"));
        // A successful save empties the form, so patient and act are both chosen again below, this
        // time with the patient first.
        QCOMPARE(page->patientPicker()->codeController()->text(), QString());
        QVERIFY(tapDropdownItem(page->patientPicker()->codeSelect()->dropdown(), QStringLiteral("462240")));
        QVERIFY(tapDropdownItem(page->actionSelect()->dropdown(), QStringLiteral("Οσφυονωτιαία παρακέντηση")));
        // The price has to be back before saving, so that the second submission repeats the first.
        QTRY_COMPARE(page->priceController()->text(), QStringLiteral("120.00"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QTRY_COMPARE(d.ui->dialogText().value_or(QString()), N81::kDuplicate);
        d.shot(QStringLiteral("n81_duplicate"));
    }

    void referral()
    {
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<N260>("n260");
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        // Both rounds send the same referral: the first is stored and empties the form, the second
        // is refused as a duplicate.
        for (int round = 0; round < 2; ++round) {
            d.ui->closeDialogs();
            QVERIFY(tapDropdownItem(page->patientPicker()->codeSelect()->dropdown(), QStringLiteral("462231")));
            DevForms::chooseFirsts(page);
            page->commentsController()->setText(QStringLiteral("Εμμένουσα ταχυκαρδία"));
            page->reportSwitch()->setChecked(true);
            if (round == 0)
                d.shot(QStringLiteral("n260_filled"));
            QTest::mouseClick(page->saveButton(), Qt::LeftButton);
            QVERIFY(FormsBackend::idle(page));
        }
        QTRY_COMPARE(d.ui->dialogText().value_or(QString()), N260::kDuplicate);
        // A refusal leaves the form as filled, whereas a success would have turned the switch off.
        QVERIFY(page->reportSwitch()->isChecked());
        d.shot(QStringLiteral("n260_duplicate"));
    }

    void roomAssignment()
    {
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<N301>("n301");
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        QCOMPARE(page->clinicController()->text(), QStringLiteral("Παιδονευρολογική"));
        QCOMPARE(page->buildingController()->text(), QStringLiteral("1"));
        // Two different patients are given room 14 and the same first choices for the rest, so the
        // second save collides with the first.
        for (const char *code : {"462231", "462240"}) {
            QVERIFY(tapDropdownItem(page->patientPicker()->codeSelect()->dropdown(), QString::fromLatin1(code)));
            page->roomController()->setText(QStringLiteral("14"));
            DevForms::chooseFirsts(page);
            d.shot(QStringLiteral("n301_") + QString::fromLatin1(code));
            QTest::mouseClick(page->saveButton(), Qt::LeftButton);
            QVERIFY(FormsBackend::idle(page));
        }
        // The second case asked for the bed the first one holds.
        QTRY_COMPARE(d.ui->dialogText().value_or(QString()), N301::kDuplicate);
        d.shot(QStringLiteral("n301_duplicate"));
    }

    // The token submissions refuse a token the identity provider did not
    // issue, and take a request without one: each as its page sends it, of a
    // case in hospital, with the staff and the values of its lists.
    void tokenSubmissions_data()
    {
        // The column created holds the status expected for an accepted request: 200 for the two
        // PUT rows, 201 for the POST row.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("created");
        // QTest stores a bare literal as a QString, which is the type of the path column; method
        // and bytes are wrapped because their columns hold QByteArray.
        QTest::newRow("n81") << QByteArray("PUT") << "/screen/n81/update"
                             << QByteArray(R"j({"npsCode":"462231","patientName":"Παπαδόπουλος Γεώργιος","enteredBy":"g.papadopoulos@orvanta.test",)j"
                                           R"j("medProcedure":"ECG04","procedurePrice":"","executionDate":"06/01/2025",)j"
                                           R"j("performingDoctor":"Γεώργιος Παπαδόπουλος","assignedDoctor":"Γεώργιος Παπαδόπουλος",)j"
                                           R"j("medOutcome":"1","insurance":"Generali","comments":""})j")
                             << 200;
        // The raw strings need the delimiter j: the doctor's name ends in a bracket followed by a
        // quote, which would close a plain raw string.
        QTest::newRow("n260") << QByteArray("POST") << "/screen/n260/create"
                              << QByteArray(R"j({"hosp":"462231","externalDoctor":"","specialDoctor":"Δρ. Μιχαηλίδου (Ενδοκρινολόγος)",)j"
                                            R"j("comments":"Ιστορικό","report":"false"})j")
                              << 201;
        QTest::newRow("n301") << QByteArray("PUT") << "/screen/n301/update"
                              << QByteArray(R"j({"npsCode":"462237","patientName":"Ασθενής","room":"61","bed":"2","floor":"0","building":"1",)j"
                                            R"j("clinic":"Νεογνολογική","billingType":"PRIVATE","comments":"","admissionDate":"01/03/2026",)j"
                                            R"j("admissionTime":"10:00:00"})j")
                              << 200;
    }

    void tokenSubmissions()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(int, created);
        DevForms d;
        QVERIFY(d.started);
        QNetworkRequest request(QUrl(Config::host() + path + QStringLiteral("?currentUser=g.papadopoulos%40orvanta.test")));
        request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
        request.setRawHeader("Authorization", "Bearer not-a-token-of-ours");
        // The request with the foreign token goes first, so the same bytes sent again below also
        // show that the refusal did not use the submission up.
        const HttpResponse refused = await(httpClient().send(SessionScope(), method, request, bytes));
        QCOMPARE(refused.statusCode, 401);
        // Built from the address alone, so the Authorization header is not carried over and
        // Content-Type has to be set again.
        QNetworkRequest without(request.url());
        without.setRawHeader("Content-Type", "application/json; charset=UTF-8");
        const HttpResponse accepted = await(httpClient().send(SessionScope(), method, without, bytes));
        QCOMPARE(accepted.statusCode, created);
    }
};

QTEST_MAIN(TestFormsDevserver)
#include "tst_forms_devserver.moc"

// The five form pages opened by their route keys against the development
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

namespace {

const QString kDataDir = QStringLiteral(DEVSERVER_DATA_DIR);

struct DevForms {
    DevBackend backend;
    std::unique_ptr<FormsBackend> ui;
    bool started = false;

    DevForms()
    {
        if (DevBackend::program().isEmpty() || !backend.start())
            return;
        ui = std::make_unique<FormsBackend>();
        Config::overrideHost(backend.baseUrl());
        started = signInFromBackend(QStringLiteral("g.papadopoulos@orvanta.test"));
    }
    template <typename Page>
    Page *open(const char *key)
    {
        Screens::navigateToScreen(ui->win.nav->current() ? ui->win.nav->current() : ui->win.window.get(), QString::fromLatin1(key));
        auto *page = qobject_cast<Page *>(ui->win.nav->current());
        if (page)
            FormsBackend::loaded(page);
        return page;
    }
    void shot(const QString &name)
    {
        QTest::qWait(30);
        saveForGallery(ui->win.window.get(), QStringLiteral("forms_dev_") + name);
    }
    // The first entry of every empty required select that offers one.
    static void chooseFirsts(QWidget *page)
    {
        for (auto *s : page->findChildren<widgets::OVSelect *>())
            if (s->isVisible() && s->isRequired() && !s->validationError().isEmpty() && s->dropdown() &&
                s->dropdown()->isEnabled() && s->dropdown()->model()->rowCount() > 0)
            {
                // As a tap on the first entry: shown and written.
                s->dropdown()->setSelectedIndex(0);
                Q_EMIT s->dropdown()->chosen(0);
            }
    }
};

} // namespace

class TestFormsDevserver : public QObject {
    Q_OBJECT
private Q_SLOTS:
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

    void barcodePages()
    {
        QFETCH(QByteArray, key);
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<BarcodeScanner>(key.constData());
        QVERIFY(page);
        QCOMPARE(page->state(), FormPage::State::Loaded);
        DevForms::chooseFirsts(page);
        d.ui->nextPick = kDataDir + QStringLiteral("/sample_scan_code128.png");
        QTest::mouseClick(page->imageField()->folderButton(), Qt::LeftButton);
        QTRY_VERIFY(page->imageField()->pickedPath().has_value());
        d.shot(QString::fromLatin1(key) + QStringLiteral("_picked"));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QCOMPARE(d.ui->snackText(), QStringLiteral("Αποθηκεύτηκε."));
        d.shot(QString::fromLatin1(key) + QStringLiteral("_filed"));
        // The scan without a code asks for it.
        d.ui->nextPick = kDataDir + QStringLiteral("/sample_scan_blank.png");
        QTest::mouseClick(page->imageField()->folderButton(), Qt::LeftButton);
        QTRY_VERIFY(page->imageField()->pickedPath().has_value());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QVERIFY(page->isManualBarcode());
        QCOMPARE(d.ui->snackText(), BarcodeScanner::kUnreadable);
        d.shot(QString::fromLatin1(key) + QStringLiteral("_manual"));
        page->barcodeController()->setText(QStringLiteral("TEP2026120599"));
        d.ui->clearSnack();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QCOMPARE(d.ui->snackText(), QStringLiteral("Αποθηκεύτηκε."));
    }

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
        const auto file = std::find_if(lines.begin(), lines.end(), [](const N907Line &l) { return l.fileLink; });
        QVERIFY(file != lines.end());
        const QModelIndex item = page->resultsModel()->index(int(file - lines.begin()));
        page->resultsView()->scrollTo(item);
        QTest::qWait(30);
        const QRect row = page->resultsView()->visualRect(item);
        QTest::mouseClick(page->resultsView()->viewport(), Qt::LeftButton, {},
                          N907ResultsDelegate::fileButtonRect(QRect(row.topLeft(), QSize(row.width(), 36))).center());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PdfViewerScreen *>(d.ui->win.nav->current()), 5000);
        d.shot(QStringLiteral("quorix_results_pdf"));
    }

    void communicationLog()
    {
        DevForms d;
        QVERIFY(d.started);
        auto *page = d.open<CommunicationFormPage>("n905");
        QVERIFY(page);
        QTRY_COMPARE(page->state(), FormPage::State::Loaded);
        const int first = page->communication()->id;
        d.shot(QStringLiteral("n905_first"));
        QWidget *on = page->formContent()->findChild<QLabel *>();
        const QPoint from(on->width() / 2, on->height() / 2);
        QTest::mousePress(on, Qt::LeftButton, {}, from, 10);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(on, from - QPoint(60 * i, 0), 15);
        QTest::mouseRelease(on, Qt::LeftButton, {}, from - QPoint(240, 0), 15);
        QTRY_VERIFY(page->state() == FormPage::State::Loaded && page->communication()->id != first);
        const int next = page->communication()->id;
        DevForms::chooseFirsts(page);
        page->lineController()->setText(QStringLiteral("Ενημερώθηκε ο ιατρός τηλεφωνικά."));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(d.ui->snackText(), QStringLiteral("Καταχωρήθηκε!"));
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
        QVERIFY(!page->patientPicker()->codeController()->text().isEmpty());
        d.ui->nextPick = kDataDir + QStringLiteral("/sample_image.png");
        QTest::mouseClick(page->imageField()->folderButton(), Qt::LeftButton);
        QTRY_VERIFY(page->imageField()->pickedPath().has_value());
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QVERIFY(FormsBackend::idle(page));
        QVERIFY2(!d.ui->dialogText(), qPrintable(d.ui->dialogText().value_or(QString())));
        QCOMPARE(d.ui->snackText(), QStringLiteral("Αποθηκεύτηκε"));
        QVERIFY(!page->imageField()->pickedPath());
        d.shot(QStringLiteral("capture_image_uploaded"));
    }
};

QTEST_MAIN(TestFormsDevserver)
#include "tst_forms_devserver.moc"

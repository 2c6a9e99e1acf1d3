// Builds every page of the kit gallery with its messages, pop-ups and viewers,
// checks that each kit element is on it, and saves screenshots when
// ORV_GALLERY_DIR names a folder.
#include "kit_test_util.h"

#include "dev/gallery/kit_gallery.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/pdf_viewer_screen.h"
#include "utils/bottom_sheet_service.h"
#include "utils/overlay_manager.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPdfDocument>
#include <QToolButton>
#include <QSet>
#include <QTest>

namespace {

// Runs the layouts, shows and repaints that are queued; what comes later is
// waited for by the check that needs it.
void settle()
{
    // Events already posted, such as layout requests, are delivered first, and then whatever else
    // is pending is handled. Neither call waits, so a timer that is not yet due does not run here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}


// The names come from the meta object and include the namespace, which tells widgets::OVText from
// ui::OVText. A class without Q_OBJECT would appear under the name of its nearest base that has
// it.
QSet<QString> classesIn(QWidget *root)
{
    QSet<QString> out;
    for (QObject *o : root->findChildren<QObject *>())
        out.insert(QString::fromLatin1(o->metaObject()->className()));
    // findChildren() returns descendants only, so the root's own class is added separately.
    out.insert(QString::fromLatin1(root->metaObject()->className()));
    return out;
}

} // namespace

class TstKitGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The theme is applied once, before the first test, so that all checks and screenshots use the
    // same look.
    void initTestCase() { OVTheme::apply(*qApp); }

    void pageShowsItsElements_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("classes");
        // Each row pairs a page name from KitGallery::pages() with class names spelt exactly as
        // the meta object gives them, namespace included.
        QTest::newRow("fields") << "fields"
                                << QStringList{"OVTextFormField", "widgets::OVText", "ui::OVText", "OVDisplayField", "OVLabel", "OVInteger"};
        QTest::newRow("selects_pickers") << "selects_pickers"
                                         << QStringList{"widgets::OVSelect", "ui::OVSelect", "OVDropdown", "widgets::OVDatePicker",
                                                        "OVTimePicker", "OVDateTimePicker", "ui::OVDatePicker"};
        QTest::newRow("status") << "status"
                                << QStringList{"OVError", "OVBusyIndicator", "OVDefaultBusyWidget", "OVDefaultErrorWidget",
                                               "OVLoadingIndicator", "OVLoadingIcon", "OVBusyOpacity", "OVDismissible"};
        QTest::newRow("scaffold_actions") << "scaffold_actions"
                                          << QStringList{"OVScaffold", "OVActionEmail", "OVActionPhone", "OVActionMobile",
                                                         "EmailPhoneRow", "PhonesRow", "BuildRow"};
    }
    void pageShowsItsElements()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, classes);
        TestWindow tw(QSize(1280, 860));
        QWidget *content = nullptr;
        // Only the page with the matching name is built. If none matches, content stays null and
        // the check below ends the row before it is used.
        for (const auto &p : KitGallery::pages())
            if (p.name == page)
                content = p.build();
        QVERIFY(content);
        tw.nav->push(content);
        tw.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        settle();
        const QSet<QString> found = classesIn(content);
        // The first missing class ends the row and is named in the message. The screenshot comes
        // after this loop, so a failed row saves none.
        for (const QString &c : classes)
            QVERIFY2(found.contains(c), qPrintable(c));
        saveForGallery(tw.window.get(), QStringLiteral("gallery_") + page);
    }

    void messagesAndDialogs()
    {
        TestWindow tw(QSize(1000, 640));
        auto *body = new QLabel(QStringLiteral("Σελίδα κάτω από τα μηνύματα"));
        body->setAlignment(Qt::AlignCenter);
        // A root page goes on the navigator first. The page pushed after it then has something to
        // go back to, which the wait for its back button relies on.
        tw.nav->push(new OVScaffold(QStringLiteral("Αρχική"), new QLabel(QStringLiteral("root"))));
        auto *page = new OVScaffold(QStringLiteral("Μηνύματα"), body, {QStringLiteral("N32"), {}, nullptr, {}, nullptr, nullptr});
        tw.nav->push(page);
        tw.window->show();
        QTRY_VERIFY(page->backButton()->isVisible());

        SnackbarService::show(QStringLiteral("Η εγγραφή αποθηκεύτηκε."));
        // The message may appear only after some turns of the event loop, so the text is waited
        // for before the screenshot is taken.
        QTRY_COMPARE(tw.host->messenger()->currentText(), QStringLiteral("Η εγγραφή αποθηκεύτηκε."));
        saveForGallery(tw.window.get(), QStringLiteral("messages_snackbar"));

        OverlayManager::showCustomOverlay();
        QTRY_VERIFY(OverlayManager::current());
        saveForGallery(tw.window.get(), QStringLiteral("messages_overlay"));
        // Each pop-up is put away before the next one opens, or it would also be in the following
        // screenshots.
        OverlayManager::hideCustomOverlay();

        // The two Info entries differ on purpose of coverage: one has StepName with a message, the
        // other stepName in lower case without one. The test asks only that one sheet opens for
        // them.
        Json result = Json::parse(R"({"Errors":[{"Code":"HOSP_INSERT","Message":"Λείπει η κλινική"}],
            "Info":[{"StepName":"Ασθενής","StepMessage":"Ενημερώθηκε"},{"stepName":"Εισαγωγή"}]})");
        BottomSheetService::showExecutionResultSheet(result);
        QTRY_COMPARE(OVModal::shownIn(tw.window.get()).size(), 1);
        saveForGallery(tw.window.get(), QStringLiteral("messages_result_sheet"));
        OVModal::shownIn(tw.window.get()).first()->close();

        auto *loading = Utils::_showLoadingDialog(page);
        settle();
        saveForGallery(tw.window.get(), QStringLiteral("messages_loading_dialog"));
        loading->close();
        Utils::_showErrorDialog(page, Utils::kUpgradeText);
        settle();
        saveForGallery(tw.window.get(), QStringLiteral("messages_error_dialog"));
    }

    void popupsAndDialogs()
    {
        TestWindow tw(QSize(800, 600));
        // The holder belongs to the window and owns the text controller, so the controller lives
        // as long as the window does.
        auto *holder = new QObject(tw.window.get());
        QList<Enum> items;
        // Forty items make a list long enough to test the height limit checked below. The
        // controller's "3" is the value of the item made at i = 3, "Στοιχείο 3".
        for (int i = 0; i < 40; ++i)
            items.append(Enum(QStringLiteral("Στοιχείο %1").arg(i), Json(std::to_string(i))));
        auto *sel = new widgets::OVSelect(new TextController(QStringLiteral("3"), holder), QStringLiteral("Επιλογή"), {items, {}, false, false});
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->addWidget(sel);
        l->addStretch(1);
        tw.nav->push(w);
        tw.window->show();
        settle();
        sel->dropdown()->openPopup();
        QTRY_VERIFY(sel->dropdown()->isPopupOpen());
        QVERIFY(sel->dropdown()->popup()->height() <= OVDropdown::kMaxPopupHeight);
        // The popup itself is captured, not the window it belongs to.
        saveForGallery(sel->dropdown()->popup(), QStringLiteral("popup_dropdown"));
        sel->dropdown()->closePopup();

        // The date given lies between the two limits, 1 January and 31 December 2025. The dialog
        // is opened with show(), which returns at once, where exec() would wait for a user.
        OVDateDialog date(QDate(2025, 3, 7), QDate(2025, 1, 1), QDate(2025, 12, 31));
        date.show();
        settle();
        saveForGallery(&date, QStringLiteral("popup_date_dialog"));
        OVTimeDialog time(QTime(14, 5));
        time.show();
        settle();
        saveForGallery(&time, QStringLiteral("popup_time_dialog"));
        // Nobody has touched the dialog, so it must give back the 14:05 it was built with.
        QCOMPARE(time.time(), QTime(14, 5));
    }

    void viewers()
    {
        TestWindow tw(QSize(900, 700));
        tw.nav->push(new QLabel(QStringLiteral("root")));
        auto *viewer = new PdfViewerScreen(makePdf(3));
        tw.nav->push(viewer);
        tw.window->show();
        // The document may still be loading when the window appears, so its three pages are waited
        // for before the screenshot.
        QTRY_COMPARE(viewer->document()->pageCount(), 3);
        saveForGallery(tw.window.get(), QStringLiteral("viewer_pdf"));
        Utils::_showZoomableImage(viewer, QImage::fromData(makePng()));
        settle();
        saveForGallery(tw.window.get(), QStringLiteral("viewer_image"));
    }
};

QTEST_MAIN(TstKitGallery)
#include "tst_kit_gallery.moc"

// The development build's driver: the image pickers answer with
// ORVANTA_DEV_PICK_FILE once the driver is installed, and only then; leaving
// a screen leaves nothing of it over the next one.
#include "dev/dev_run.h"
#include "utils/file_picker.h"

#include "../ui/core/kit_test_util.h"
#include "support/test_support.h"
#include "ui/core/ui/ov_modal.h"
#include "utils/bottom_sheet_service.h"
#include "utils/utils.h"

#include <QLabel>
#include <QTest>

class TestDevRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        qunsetenv("ORVANTA_DEV_PICK_FILE");
        FilePicker::setOverride({});
    }

    void pickFileAnswersThePickers_data()
    {
        QTest::addColumn<QByteArray>("devFile");
        QTest::addColumn<std::optional<QString>>("picked");
        QTest::newRow("the file") << QByteArray("/tmp/scan.png") << std::optional<QString>(QStringLiteral("/tmp/scan.png"));
        QTest::newRow("unset: the plug-in (none here, a cancel)") << QByteArray() << std::optional<QString>();
    }
    void pickFileAnswersThePickers()
    {
        QFETCH(QByteArray, devFile);
        QFETCH(std::optional<QString>, picked);
        if (!devFile.isEmpty())
            qputenv("ORVANTA_DEV_PICK_FILE", devFile);
        DevRun::installPickFile();
        QCOMPARE(await(FilePicker::pickImage()), picked);
    }

    // What a screen leaves open over the window when the run goes on to the
    // next key: the admission's result sheet, an opener's error dialog.
    void leavingAScreenClosesWhatItOpened_data()
    {
        QTest::addColumn<int>("opened");
        QTest::newRow("the admission's result sheet") << 0;
        QTest::newRow("an error dialog") << 1;
        QTest::newRow("both") << 2;
    }
    void leavingAScreenClosesWhatItOpened()
    {
        QFETCH(int, opened);
        TestWindow tw;
        tw.nav->push(new QLabel("dashboard"));
        auto *screen = new QLabel("screen");
        tw.nav->push(screen);
        tw.nav->push(new QLabel("record"));
        tw.window->show();
        if (opened != 1)
            BottomSheetService::showExecutionResultSheet(nlohmann::ordered_json::parse(R"({"Info":[{"Code":"C1","Message":"M1"}]})"));
        if (opened != 0)
            Utils::_showErrorDialog(screen, QStringLiteral("Το αρχείο δεν φορτώθηκε."));
        QCOMPARE(OVModal::shownIn(tw.window.get()).size(), opened == 2 ? 2 : 1);
        DevRun::leaveScreen(tw.nav, 1);
        QCOMPARE(tw.nav->depth(), 1);
        QVERIFY(OVModal::shownIn(tw.window.get()).isEmpty());
    }
};

QTEST_MAIN(TestDevRun)
#include "tst_dev_run.moc"

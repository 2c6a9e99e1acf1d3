// The development build's driver: the image pickers answer with
// ORVANTA_DEV_PICK_FILE once the driver is installed, and only then.
#include "dev/dev_run.h"
#include "utils/file_picker.h"

#include "support/test_support.h"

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
};

QTEST_MAIN(TestDevRun)
#include "tst_dev_run.moc"

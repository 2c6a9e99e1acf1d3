// File selection through the (non-native, offscreen) file dialog: with images
// only, one jpg, jpeg or png file is returned and nothing else.
#include "file_selection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

class TestFileSelection : public QObject {
    Q_OBJECT

    // Answers the next file dialog the way a user typing a name would.
    static void answerDialogWith(const QString &path)
    {
        QTimer::singleShot(100, [path] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                answerDialogWith(path);
                return;
            }
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed into the name field, as a user would.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                answerDialogWith(path);
                return;
            }
            name->setText(path);
            static_cast<QDialog *>(dialog)->accept(); // the dialog's own checks run
            if (dialog->isVisible())
                answerDialogWith(path);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The widget dialog on every platform, so the test can drive it.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    void returnsOnlyWhatWasAskedFor_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("imagesOnly");
        QTest::addColumn<bool>("returned");
        QTest::newRow("jpg image") << "scan.jpg" << true << true;
        QTest::newRow("JPEG upper case") << "SCAN.JPEG" << true << true;
        QTest::newRow("png image") << "photo.png" << true << true;
        QTest::newRow("pdf when images asked") << "letter.pdf" << true << false;
        QTest::newRow("image name inside") << "photo.png.exe" << true << false;
        QTest::newRow("pdf when anything goes") << "letter.pdf" << false << true;
        QTest::newRow("cancelled") << "" << true << false;
    }
    void returnsOnlyWhatWasAskedFor()
    {
        QFETCH(QString, file);
        QFETCH(bool, imagesOnly);
        QFETCH(bool, returned);
        QTemporaryDir dir;
        QString path;
        if (!file.isEmpty()) {
            path = dir.filePath(file);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        answerDialogWith(path);
        const auto chosen = orv::file_selection::openFile(QStringLiteral("Επιλογή"), imagesOnly);
        QCOMPARE(chosen.has_value(), returned);
        if (returned)
            QCOMPARE(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    }

    // The dialog opens in the user's pictures folder (the home folder without
    // one), then in the folder of the last file chosen, never in the program's.
    void opensInPicturesThenInTheLastFolder()
    {
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        const auto openedIn = [] {
            QString folder;
            QTimer::singleShot(100, [&folder] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (dialog) {
                    folder = dialog->directory().canonicalPath();
                    dialog->reject();
                }
            });
            orv::file_selection::openFile(QStringLiteral("Επιλογή"), true);
            return folder;
        };
        const auto canonical = [](const QString &path) { return QFileInfo(path).canonicalFilePath(); };

        QCOMPARE(openedIn(), canonical(home.path()));
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
        QCOMPARE(openedIn(), canonical(home.filePath(QStringLiteral("Pictures"))));

        const QString scan = elsewhere.filePath(QStringLiteral("scan.png"));
        QFile f(scan);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        answerDialogWith(scan);
        QVERIFY(orv::file_selection::openFile(QStringLiteral("Επιλογή"), true));
        QCOMPARE(openedIn(), canonical(elsewhere.path()));
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", realHome);
    }
};

QTEST_MAIN(TestFileSelection)
#include "tst_file_selection.moc"

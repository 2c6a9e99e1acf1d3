// Which links reach the system's URL handler.
#include "url_launcher.h"

#include <QTest>

// launch() hands links to an opener that outlives the call, so each test sets its own, checks the
// result and ends by setting an empty one.
class TestUrlLauncher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void handsOnlyWebMailAndPhoneLinksToTheSystem_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("launched");
        QTest::newRow("https") << "https://orvanta.example/docs?id=1" << true;
        QTest::newRow("http upper-case scheme") << "HTTP://orvanta.example/" << true;
        QTest::newRow("mailto") << "mailto:ward@orvanta.example?subject=%CE%91" << true;
        QTest::newRow("tel") << "tel:+302101234567" << true;
        // The scheme is allowed, but three slashes leave the host empty, so checking the scheme
        // alone would fail this row.
        QTest::newRow("http without host") << "http:///etc/passwd" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://orvanta.example/" << false;
        QTest::newRow("windows path") << "C:\\Windows\\System32\\cmd.exe" << false;
        QTest::newRow("command in a custom scheme") << "ms-msdt:/id PCWDiagnostic" << false;
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("empty") << "" << false;
    }
    void handsOnlyWebMailAndPhoneLinksToTheSystem()
    {
        QFETCH(QString, url);
        QFETCH(bool, launched);
        QList<QUrl> opened;
        orv::url_launcher::setSystemOpener([&](const QUrl &u) {
            opened << u;
            return true;
        });
        // StrictMode leaves malformed text invalid where the default mode would repair it, so
        // launch() is judged on the link as written.
        const QUrl parsed(url, QUrl::StrictMode);
        QCOMPARE(orv::url_launcher::launch(parsed), launched);
        // Counted apart from the return value: a refused link must not have reached the opener
        // even once.
        QCOMPARE(opened.size(), launched ? 1 : 0);
        if (launched)
            QCOMPARE(opened.first(), parsed);
        orv::url_launcher::setSystemOpener({});
    }

    void reportsASystemThatWouldNotOpenTheLink()
    {
        // The link is one that gets as far as the opener, so the false comes from the opener's own
        // answer.
        orv::url_launcher::setSystemOpener([](const QUrl &) { return false; });
        QVERIFY(!orv::url_launcher::launch(QUrl(QStringLiteral("https://orvanta.example/"))));
        orv::url_launcher::setSystemOpener({});
    }
};

QTEST_GUILESS_MAIN(TestUrlLauncher)
#include "tst_url_launcher.moc"

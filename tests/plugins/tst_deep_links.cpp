// The link a program was started with, among its arguments.
#include "deep_links.h"

#include <QTest>

// Checks initialLink row by row: Qt Test runs the _data function first, then the test once per
// row, fetching the columns by name.
class TestDeepLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTheStartLink_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("link"); // empty: none
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("plain words") << QStringList{"one", "", "three"} << "";
        QTest::newRow("custom scheme") << QStringList{"orvanta://patients/42"} << "orvanta://patients/42";
        QTest::newRow("after other arguments") << QStringList{"--flag", "https://orvanta.example/x"}
                                               << "https://orvanta.example/x";
        // A drive letter and colon have the shape of a one-letter URL scheme, so accepting just
        // any scheme would fail here.
        QTest::newRow("drive path is no link") << QStringList{"C:\\data\\file.pdf"} << "";
        QTest::newRow("file link is no link") << QStringList{"file:///tmp/a.pdf"} << "";
        QTest::newRow("first of two") << QStringList{"orvanta://a", "orvanta://b"} << "orvanta://a";
    }
    void findsTheStartLink()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, link);
        const auto found = orv::deep_links::initialLink(args);
        QCOMPARE(found.value_or(QString()), link);
        // value_or makes a missing link and a present but empty one compare equal above; only this
        // check tells them apart.
        QCOMPARE(found.has_value(), !link.isEmpty());
    }
};

// Runs without creating an application object, so the tests cannot rely on one.
QTEST_APPLESS_MAIN(TestDeepLinks)
#include "tst_deep_links.moc"

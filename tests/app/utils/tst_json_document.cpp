#include "utils/json_document.h"

#include <QTest>

// The reply reader builds the same tree as the library's own parser: the same
// values, the same key order, a repeated key in its first place with its last
// value; and it refuses what is not JSON the same way.
class TestJsonDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameTreeAsTheLibrary_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("page of rows, then its counters")
            << QByteArray("{\"Data\":[{\"er\":\"1\",\"clinic\":2,\"x\":null},{\"er\":\"2\",\"clinic\":3,\"x\":true}],"
                          "\"Metrics\":{\"rowsTotal\":\"2\"},\"Errors\":[],\"Warnings\":[],\"Info\":[]}");
        QTest::newRow("keys in reply order, not sorted") << QByteArray("{\"z\":1,\"a\":2,\"m\":{\"q\":1,\"b\":[3,2,1]}}");
        QTest::newRow("repeated key") << QByteArray("{\"a\":1,\"b\":2,\"a\":{\"c\":3},\"b\":[4]}");
        QTest::newRow("repeated key inside a row") << QByteArray("[{\"k\":\"first\",\"j\":0,\"k\":\"last\"}]");
        QTest::newRow("numbers") << QByteArray("[0,-7,18446744073709551615,-9223372036854775808,1.5e3,0.1,2E-2]");
        QTest::newRow("Greek text and escapes")
            << QByteArray("{\"Κωδικός ΝΠΣ\":\"Ν64-2000\",\"t\":\"γραμμή\\nδύο \\\"εισαγωγικά\\\" \\u00e9 \\ud83d\\ude00\"}");
        QTest::newRow("empty containers") << QByteArray("{\"a\":{},\"b\":[],\"c\":[{}],\"d\":[[]]}");
        QTest::newRow("deep nesting") << QByteArray("{\"a\":[{\"b\":[{\"c\":[{\"d\":{\"e\":[1,{\"f\":null}]}}]}]}]}");
        QTest::newRow("scalar document") << QByteArray("\"only a text\"");
        QTest::newRow("white space around") << QByteArray(" \n\t{ \"a\" : [ 1 , 2 ] } \r\n");
    }
    void sameTreeAsTheLibrary()
    {
        QFETCH(QByteArray, text);
        const Json expected = Json::parse(text.constData(), text.constData() + text.size());
        const Json read = json::parseDocument(text);
        QCOMPARE(QString::fromStdString(read.dump()), QString::fromStdString(expected.dump()));
        QVERIFY(read == expected);
    }

    void refusesWhatIsNotJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << QByteArray("{\"Data\":[{\"er\":\"1\"}");
        QTest::newRow("text after the value") << QByteArray("{\"a\":1} {\"b\":2}");
        QTest::newRow("missing value") << QByteArray("{\"a\":}");
        QTest::newRow("not UTF-8") << QByteArray("{\"a\":\"\xff\"}");
        QTest::newRow("HTML") << QByteArray("<html>Bad gateway</html>");
    }
    void refusesWhatIsNotJson()
    {
        QFETCH(QByteArray, text);
        QString library;
        try {
            json::parse(text);
        } catch (const OVFailure &e) {
            library = e.message();
        }
        QVERIFY(!library.isEmpty());
        try {
            json::parseDocument(text);
            QFAIL("read as JSON");
        } catch (const OVFailure &e) {
            QCOMPARE(e.kind(), FailureKind::Format);
            QCOMPARE(e.message(), library);
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonDocument)
#include "tst_json_document.moc"

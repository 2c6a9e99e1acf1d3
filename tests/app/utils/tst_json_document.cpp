#include "utils/json_document.h"

#include <QTest>

#include <cstdint>
#include <optional>
#include <string>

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
        QTest::newRow("every escape") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00E9\\u20ac\\u0000x\"]");
        QTest::newRow("four-byte text as is") << QByteArray("[\"\xf0\x9f\x98\x80 \xe2\x82\xac \xc3\xa9\"]");
        QTest::newRow("whole numbers at their limits")
            << QByteArray("[9223372036854775807,9223372036854775808,-9223372036854775807,-0,0,18446744073709551614]");
        QTest::newRow("whole numbers past them") << QByteArray("[18446744073709551616,-9223372036854775809,99999999999999999999999]");
        QTest::newRow("doubles") << QByteArray("[-0.0,1e308,4.9e-324,1e-400,0.30000000000000004,123456789.125,-2.5E+2,1E0]");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{\"a\":1}");
        QTest::newRow("many repeated keys")
            << QByteArray("{\"a\":1,\"b\":2,\"c\":3,\"a\":4,\"d\":5,\"b\":6,\"a\":7,\"\":8,\"\":9}");
        QByteArray deep;
        for (int i = 0; i < 400; ++i)
            deep += "[{\"k\":";
        deep += "1";
        for (int i = 0; i < 400; ++i)
            deep += "}]";
        QTest::newRow("nesting past any recursion") << deep;
        QTest::newRow("literals") << QByteArray("[true,false,null,{\"t\":true}]");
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
        QTest::newRow("lone low surrogate") << QByteArray("[\"\\udc00\"]");
        QTest::newRow("lone high surrogate") << QByteArray("[\"\\ud83d x\"]");
        QTest::newRow("high surrogate then another") << QByteArray("[\"\\ud83d\\ud83d\"]");
        QTest::newRow("short escape") << QByteArray("[\"\\u12\"]");
        QTest::newRow("unknown escape") << QByteArray("[\"\\x41\"]");
        QTest::newRow("control character in a text") << QByteArray("[\"a\tb\"]");
        QTest::newRow("surrogate encoded in UTF-8") << QByteArray("[\"\xed\xa0\x80\"]");
        QTest::newRow("overlong encoding") << QByteArray("[\"\xc0\xaf\"]");
        QTest::newRow("past the last code point") << QByteArray("[\"\xf4\x90\x80\x80\"]");
        QTest::newRow("cut sequence") << QByteArray("[\"\xe2\x82\"]");
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("point without digits") << QByteArray("[1.]");
        QTest::newRow("exponent without digits") << QByteArray("[1e+]");
        QTest::newRow("sign alone") << QByteArray("[-]");
        QTest::newRow("plus sign") << QByteArray("[+1]");
        QTest::newRow("double out of range") << QByteArray("[1e400]");
        QTest::newRow("trailing comma in a list") << QByteArray("[1,]");
        QTest::newRow("trailing comma in an object") << QByteArray("{\"a\":1,}");
        QTest::newRow("key without quotes") << QByteArray("{a:1}");
        QTest::newRow("cut literal") << QByteArray("[tru]");
        QTest::newRow("unterminated text") << QByteArray("[\"abc");
        QTest::newRow("single quotes") << QByteArray("['a']");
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

    // Small changes to well-formed replies (a byte replaced, dropped or put in)
    // are read as the library reads them: the same tree or a refusal.
    void sameVerdictAsTheLibraryOnAlteredReplies()
    {
        const QList<QByteArray> seeds{
            "{\"Data\":[{\"er\":\"1\",\"clinic\":2,\"x\":null,\"d\":\"2026-12-01T09:15:00\"}],\"Metrics\":{\"n\":-3.5e2}}",
            "[\"\\ud83d\\ude00\\u00e9\\n\",\"\xce\xa0\xe2\x82\xac\xf0\x9f\x98\x80\",true,false,[],{}]",
            "{\"a\":18446744073709551615,\"b\":-9223372036854775808,\"a\":0.5,\"c\":[1e5,-0]}",
        };
        const QByteArray bytes("\"\\u{}[],:0-e.+ \x80\xc3\xa0\xed\xbf\x00nt9dD");
        std::uint32_t state = 12345;
        const auto next = [&state](std::uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        for (const QByteArray &seed : seeds)
            for (int round = 0; round < 3000; ++round) {
                QByteArray text = seed;
                for (int edits = 1 + int(next(2)); edits > 0; --edits) {
                    const int at = int(next(std::uint32_t(text.size())));
                    const char b = bytes[int(next(std::uint32_t(bytes.size())))];
                    switch (next(3)) {
                    case 0: text[at] = b; break;
                    case 1: text.remove(at, 1); break;
                    default: text.insert(at, b);
                    }
                }
                std::optional<std::string> library;
                try {
                    library = json::parse(text).dump();
                } catch (const OVFailure &) {
                }
                std::optional<std::string> read;
                try {
                    read = json::parseDocument(text).dump();
                } catch (const OVFailure &) {
                }
                QVERIFY2(read == library, text.toHex().constData());
            }
    }
};

QTEST_GUILESS_MAIN(TestJsonDocument)
#include "tst_json_document.moc"

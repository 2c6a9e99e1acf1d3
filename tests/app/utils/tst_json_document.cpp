#include "services/legacy/legacy_read.h"
#include "utils/json_document.h"

#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

const QByteArray kByteOrderMark("\xef\xbb\xbf");

// Every reader of the client's JSON.
enum class Reader {
    Replies,            // a reply's body, read in one pass
    RepliesLibraryPass, // the same, through the library's reader it falls back to
    SmallReplies,       // the sign-in check, the documents, the forms
    LegacyEnvelope,     // a legacy page's envelope, read without key order
    LegacyRows,         // the rows a legacy page holds as text
};

// A list of one row whose value nests the whole text depth levels deep:
// lists in lists, or lists and objects taking turns.
QByteArray nested(int depth, bool objects)
{
    QByteArray open("[{\"k\":"), close("]}");
    for (int level = 2; level < depth; ++level) {
        const bool object = objects && level % 2;
        open += object ? "{\"k\":" : "[";
        close += object ? '}' : ']';
    }
    std::reverse(close.begin(), close.end());
    return open + '1' + close;
}

HttpResponse legacyReply(const QByteArray &body)
{
    HttpResponse r;
    r.statusCode = 200;
    r.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")}};
    r.body = body;
    return r;
}

// A legacy page holding rowsText as its rows.
QByteArray rowsEnvelope(const QByteArray &rowsText)
{
    return QByteArray::fromStdString(Json{{"responseEntity", {{"json", rowsText.toStdString()}}}}.dump());
}

// What the reader reads of text, printed.
std::string readWith(Reader reader, const QByteArray &text)
{
    switch (reader) {
    case Reader::Replies: return json::parseDocument(text).dump();
    case Reader::RepliesLibraryPass:
        // A byte order mark is left to the library's reader.
        return json::parseDocument(text.startsWith(kByteOrderMark) ? text : kByteOrderMark + text).dump();
    case Reader::SmallReplies: return json::parse(text).dump();
    case Reader::LegacyEnvelope: return legacy::readLegacy(legacy::LegacyShape::Page, legacyReply(text)).rows.dump();
    case Reader::LegacyRows: return legacy::readLegacy(legacy::LegacyShape::Page, legacyReply(rowsEnvelope(text))).rows.dump();
    }
    return {};
}

// What the library's own reader makes of the same text.
std::string expectedRead(Reader reader, const QByteArray &text)
{
    switch (reader) {
    case Reader::LegacyEnvelope: return "[]"; // a page without an entity is empty
    case Reader::LegacyRows: return nlohmann::json::parse(text.constData(), text.constData() + text.size()).dump();
    default: return Json::parse(text.constData(), text.constData() + text.size()).dump();
    }
}

// An object of count distinct keys, then the keys at the given places again
// with other values.
QByteArray manyKeys(int count, std::initializer_list<int> repeated)
{
    QByteArray text("{");
    for (int i = 0; i < count; ++i)
        text += "\"key " + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
    int again = 0;
    for (const int i : repeated)
        text += "\"key " + QByteArray::number(i) + "\":\"again " + QByteArray::number(++again) + "\",";
    text += "\"\":0,\"\":1}";
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Reader)

// A Windows main thread's stack. AddressSanitizer pads every frame several
// times over: under it the stack grows to match.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint kSmallStack = 8 * 1024 * 1024;
#else
constexpr uint kSmallStack = 1024 * 1024;
#endif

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
        QTest::newRow("many keys, some repeated") << manyKeys(3000, {0, 1500, 2999, 7});
        QTest::newRow("many keys, each repeated") << manyKeys(600, {0, 1, 2, 3, 4, 5, 300, 599, 598, 299, 0, 599});
        QTest::newRow("literals") << QByteArray("[true,false,null,{\"t\":true}]");
        // The library's reader ends the text at a NUL byte, as at the end of
        // a C string: what follows is not read, however deep.
        QTest::newRow("NUL byte after the value, nesting past the bound after it")
            << QByteArray("[1]\0", 4) + QByteArray(json::kMaxDepth + 1, '[');
    }
    void sameTreeAsTheLibrary()
    {
        QFETCH(QByteArray, text);
        const Json expected = Json::parse(text.constData(), text.constData() + text.size());
        const Json read = json::parseDocument(text);
        QCOMPARE(QString::fromStdString(read.dump()), QString::fromStdString(expected.dump()));
        QVERIFY(read == expected);
        for (const Reader reader : {Reader::RepliesLibraryPass, Reader::SmallReplies})
            QCOMPARE(QString::fromStdString(readWith(reader, text)), QString::fromStdString(expected.dump()));
    }

    // Every reader of JSON takes a text nested as deeply as the bound allows
    // and refuses one level more, as it refuses any malformed text: a deeper
    // tree overflows the stack of whatever copies, prints or compares it.
    void nestingBound_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("objects");
        const std::pair<Reader, const char *> readers[] = {
            {Reader::Replies, "replies"},
            {Reader::RepliesLibraryPass, "replies, library's pass"},
            {Reader::SmallReplies, "small replies"},
            {Reader::LegacyEnvelope, "legacy envelope"},
            {Reader::LegacyRows, "legacy rows"},
        };
        for (const auto &[reader, name] : readers)
            for (const bool objects : {false, true}) {
                const char *shape = objects ? "lists and objects" : "lists";
                QTest::addRow("%s, %s, at the bound", name, shape) << reader << json::kMaxDepth << objects;
                QTest::addRow("%s, %s, one past it", name, shape) << reader << json::kMaxDepth + 1 << objects;
                QTest::addRow("%s, %s, 150000 levels", name, shape) << reader << 150000 << objects;
            }
    }
    void nestingBound()
    {
        QFETCH(Reader, reader);
        QFETCH(int, depth);
        QFETCH(bool, objects);
        const QByteArray text = nested(depth, objects);
        if (depth <= json::kMaxDepth) {
            QCOMPARE(QString::fromStdString(readWith(reader, text)), QString::fromStdString(expectedRead(reader, text)));
            return;
        }
        try {
            readWith(reader, text);
            QFAIL("read past the bound");
        } catch (const OVFailure &e) {
            QCOMPARE(e.kind(), FailureKind::Format);
            QVERIFY2(e.message().contains(QLatin1String(" is not valid JSON: [json.exception.parse_error.")),
                     qPrintable(e.message()));
        }
    }

    // A tree at the bound is read, copied, printed, compared and destroyed
    // on a thread with the stack of a Windows main thread (kSmallStack).
    void treeAtTheBoundFitsSmallStack_data()
    {
        QTest::addColumn<bool>("objects");
        QTest::newRow("lists") << false;
        QTest::newRow("lists and objects") << true;
    }
    void treeAtTheBoundFitsSmallStack()
    {
        QFETCH(bool, objects);
        const QByteArray text = nested(json::kMaxDepth, objects);
        QStringList faults;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            for (const Reader reader : {Reader::Replies, Reader::RepliesLibraryPass, Reader::SmallReplies, Reader::LegacyRows})
                if (readWith(reader, text) != expectedRead(reader, text))
                    faults << QStringLiteral("reader %1 read another tree").arg(int(reader));
            const Json read = json::parseDocument(text);
            auto copy = std::make_unique<Json>(read);
            if (!(*copy == read) || json::textForm(*copy) != json::textForm(read))
                faults << QStringLiteral("the copy differs");
            copy.reset();
            const nlohmann::json rows = legacy::readLegacy(legacy::LegacyShape::Detail, legacyReply(rowsEnvelope(text))).rows;
            const nlohmann::json rowsCopy = rows;
            if (rowsCopy.dump() != rows.dump())
                faults << QStringLiteral("the rows' copy differs");
        }));
        thread->setStackSize(kSmallStack);
        thread->start();
        QVERIFY(thread->wait());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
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
                    library = Json::parse(text.constData(), text.constData() + text.size()).dump();
                } catch (const Json::exception &) {
                }
                for (const Reader reader : {Reader::Replies, Reader::RepliesLibraryPass, Reader::SmallReplies}) {
                    std::optional<std::string> read;
                    try {
                        read = readWith(reader, text);
                    } catch (const OVFailure &) {
                    }
                    QVERIFY2(read == library, text.toHex().constData());
                }
            }
    }
};

QTEST_GUILESS_MAIN(TestJsonDocument)
#include "tst_json_document.moc"

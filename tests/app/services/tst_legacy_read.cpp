/*
 * Checks how replies of the legacy backend are unpacked, first through readLegacy on a finished
 * HTTP response and then through getLegacyData, which makes the GET request itself. One table of
 * cases drives the first part: a case names the expected shape, the raw reply and either the
 * content read from it or the failure. The fixture serves that reply over real HTTP, so status and
 * body pass through the client before they are read. Failures arrive as thrown OVFailure objects,
 * which is why both tests check success inside the try and failure in the catch.
 */
#include "services/legacy/legacy_read.h"
#include "support/test_support.h"

#include <QTest>

using legacy::LegacyShape;

Q_DECLARE_METATYPE(LegacyShape)

namespace {

// One reply of the fixture table and what reading it must give.
struct LegacyCase {
    const char *name;
    LegacyShape shape;
    int status;
    QByteArray body;
    // Expected: the failure's text (empty for success) and its status.
    QString failure;
    // 0 stands for a failure that carries no HTTP status, matching the value_or(0) in the tests.
    int failureStatus = 0;
    qint64 total = 0;
    QByteArray rowsOrData = "[]"; // rows (Page, Detail) or data (Data), compact JSON
};

const QString kCommunication = QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");
// A marker, not a message that is shown: a case with this failure is checked for the kind Format,
// and its text and status are left unchecked.
const QString kMalformed = QStringLiteral("malformed");

// {"responseEntity": {fields…, "json": rowsText}}: the rows travel as text.
QByteArray withRows(const char *rowsText, const char *fields = "{}")
{
    // The rows are stored as a string, so dump escapes them: [1] goes out as "json":"[1]". This
    // lets a case carry broken row text, such as a list cut in the middle, inside an envelope that
    // is itself valid JSON.
    Json entity = Json::parse(fields);
    entity["json"] = rowsText;
    Json body = Json::object();
    body["responseEntity"] = entity;
    return QByteArray::fromStdString(body.dump());
}

// The shapes differ on the same reply. With neither entity nor error, a Page is empty but Data is
// malformed; with status 500, a Page carries the body as its text but Data gives the communication
// text. Totals are kept whole in 64 bits: 4294967301 is 2^32 + 5 and would read as 5 if cut to 32
// bits. 2^63 - 1 is the largest total accepted, and 2^63 is refused instead of wrapping to a
// negative number. A total written as a real is refused even when it is whole.
QList<LegacyCase> legacyCases()
{
    const QByteArray twoRows = withRows(R"([{"A":1},{"Β":"γ"}])", R"({"totalRecords":45})");
    return {
        {"page", LegacyShape::Page, 200, twoRows, {}, 0, 45, R"([{"A":1},{"Β":"γ"}])"},
        {"page without totalRecords keeps its rows", LegacyShape::Page, 200, withRows(R"([{"A":1}])"), {}, 0, 0, R"([{"A":1}])"},
        {"page with null totalRecords", LegacyShape::Page, 200, R"({"responseEntity":{"totalRecords":null,"json":"[]"}})", {}, 0, 0, "[]"},
        {"page with a total of 2^31", LegacyShape::Page, 200, withRows("[]", R"({"totalRecords":2147483648})"), {}, 0, 2147483648, "[]"},
        {"page with a total past 32 bits", LegacyShape::Page, 200, withRows("[]", R"({"totalRecords":4294967301})"), {}, 0, 4294967301, "[]"},
        {"page with a real total", LegacyShape::Page, 200, withRows("[]", R"({"totalRecords":4294967301.0})"), kMalformed, 0},
        {"page with a total past 64 bits", LegacyShape::Page, 200, withRows("[]", R"({"totalRecords":18446744073709551615})"), kMalformed, 0},
        {"page with a total of 2^63 - 1", LegacyShape::Page, 200, withRows("[]", R"({"totalRecords":9223372036854775807})"), {}, 0,
         9223372036854775807, "[]"},
        {"page with a total of 2^63", LegacyShape::Page, 200, withRows("[]", R"({"totalRecords":9223372036854775808})"), kMalformed, 0},
        {"page with a total of 2^64", LegacyShape::Page, 200, withRows("[]", R"({"totalRecords":18446744073709551616})"), kMalformed, 0},
        {"page with text totalRecords", LegacyShape::Page, 200, R"({"responseEntity":{"totalRecords":"4","json":"[]"}})", kMalformed, 0},
        {"page without json", LegacyShape::Page, 200, R"({"responseEntity":{"totalRecords":3}})", {}, 0, 3, "[]"},
        {"page with null json", LegacyShape::Page, 200, R"({"responseEntity":{"totalRecords":3,"json":null}})", {}, 0, 3, "[]"},
        {"page whose json is not text", LegacyShape::Page, 200, R"({"responseEntity":{"totalRecords":1,"json":[{"A":1}]}})", kMalformed, 0},
        {"page whose json text is not JSON", LegacyShape::Page, 200, withRows(R"([{"A":)", R"({"totalRecords":1})"), kMalformed, 0},
        {"page whose json is not a list", LegacyShape::Page, 200, withRows(R"({"A":1})"), kMalformed, 0},
        {"page whose row is not an object", LegacyShape::Page, 200, R"({"responseEntity":{"json":"[1]"}})", kMalformed, 0},
        {"page with neither entity nor error is empty", LegacyShape::Page, 200, R"({"x":1})", {}, 0, 0, "[]"},
        {"page with a null entity is empty", LegacyShape::Page, 200, R"({"responseEntity":null})", {}, 0, 0, "[]"},
        {"page: error envelope with 200", LegacyShape::Page, 200, R"({"error":{"errorMessage":"Άγνωστη στήλη"}})", QStringLiteral("Άγνωστη στήλη"), 200},
        {"page: 412", LegacyShape::Page, 412, R"({"error":{"errorMessage":"x"}})", QStringLiteral("API response: 412"), 412},
        {"page: 500 carries its body", LegacyShape::Page, 500, "Σφάλμα βάσης 412-α", QStringLiteral("Σφάλμα βάσης 412-α"), 500},
        {"page: body not JSON", LegacyShape::Page, 200, "<html>", kMalformed, 0},
        {"detail", LegacyShape::Detail, 200, withRows(R"([{"Κωδικός":7}])"), {}, 0, 0, R"([{"Κωδικός":7}])"},
        {"empty detail", LegacyShape::Detail, 200, R"({"responseEntity":{"json":"[]"}})", {}, 0, 0, "[]"},
        {"detail without json", LegacyShape::Detail, 200, R"({"responseEntity":{}})", {}, 0, 0, "[]"},
        {"detail: error envelope with 200", LegacyShape::Detail, 200, R"({"responseEntity":null,"error":{"errorMessage":"Δεν βρέθηκε"}})", QStringLiteral("Δεν βρέθηκε"), 200},
        {"detail: 404 carries its body", LegacyShape::Detail, 404, "not found", QStringLiteral("not found"), 404},
        {"data", LegacyShape::Data, 200, R"({"responseEntity":{"enums":{}}})", {}, 0, 0, R"({"enums":{}})"},
        {"data: error envelope with 200", LegacyShape::Data, 200, R"({"error":{"errorMessage":"Όχι"}})", QStringLiteral("Όχι"), 200},
        {"data: neither entity nor error", LegacyShape::Data, 200, R"({})", kMalformed, 0},
        {"data: 412", LegacyShape::Data, 412, "", QStringLiteral("API response: 412"), 412},
        {"data: 500 gives the communication text", LegacyShape::Data, 500, "stack trace", kCommunication, 500},
    };
}

} // namespace

class TestLegacyRead : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
    }

    // Every reply shape through the one reading, as the backend sends it.
    void readsTheEnvelope_data()
    {
        // The row holds just an index into legacyCases(), so the struct need not be a fetchable
        // type. The test builds the list anew, which works because each call gives the same cases
        // in the same order.
        QTest::addColumn<int>("index");
        const auto cases = legacyCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void readsTheEnvelope()
    {
        QFETCH(int, index);
        const LegacyCase c = legacyCases().at(index);
        server->on("GET", "/r", FixtureServer::Reply::json(c.body, c.status));
        // This wait stands outside the try, so a reply with status 412 or 500 must come back as a
        // response; turning it into a failure is the job of readLegacy.
        const HttpResponse reply = await(httpClient().get(QUrl(server->baseUrl() + "/r")));
        try {
            const legacy::LegacyReply read = legacy::readLegacy(c.shape, reply);
            QVERIFY2(c.failure.isEmpty(), qPrintable("read, expected: " + c.failure));
            const std::string got = c.shape == LegacyShape::Data ? read.data.dump() : read.rows.dump();
            // Both sides are dumped from parsed JSON, so spacing does not matter. nlohmann::json
            // sorts object keys, so the expected rows are parsed with that type and the expected
            // data with Json, to give the key order of the value they are compared with.
            const std::string expected = c.shape == LegacyShape::Data ? Json::parse(c.rowsOrData.toStdString()).dump()
                                                                      : nlohmann::json::parse(c.rowsOrData.toStdString()).dump();
            QCOMPARE(QByteArray::fromStdString(got), QByteArray::fromStdString(expected));
            // Detail and Data cases expect 0 here, since their replies carry no total.
            QCOMPARE(read.totalRecords, c.total);
        } catch (const OVFailure &f) {
            QVERIFY2(!c.failure.isEmpty(), qPrintable("failed: " + f.message()));
            if (c.failure == kMalformed) {
                QCOMPARE(f.kind(), FailureKind::Format);
                return;
            }
            QCOMPARE(f.message(), c.failure);
            QCOMPARE(f.status().value_or(0), c.failureStatus);
        }
    }

    // The GET helper of forms and descriptions: a lost connection and a reply
    // that is not JSON become the communication text; the backend's own text
    // and 412 stay, each with its status.
    void getLegacyData_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("failureStatus");

        QTest::newRow("data") << 200 << QByteArray(R"({"responseEntity":{"a":1}})") << false << QString() << 0;
        // The text contains 412 but the reply has status 200, and 200 is what must be reported:
        // the status comes from the response, not from digits in the message.
        QTest::newRow("refusal") << 200 << QByteArray(R"({"error":{"errorMessage":"Λάθος 412"}})") << false << "Λάθος 412" << 200;
        QTest::newRow("412") << 412 << QByteArray() << false << "API response: 412" << 412;
        // Status 0 is expected although the server answered 200: an unreadable reply is reported
        // like a lost connection, without a status.
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << false << kCommunication << 0;
        QTest::newRow("dropped") << 200 << QByteArray() << true << kCommunication << 0;
    }
    void getLegacyData()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, failure);
        QFETCH(int, failureStatus);
        FixtureServer::Reply reply = FixtureServer::Reply::json(body, status);
        reply.drop = drop;
        server->on("GET", "/screen/n907/data", reply);
        try {
            const Json data = await(legacy::getLegacyData(QUrl(server->baseUrl() + "/screen/n907/data")));
            QVERIFY2(failure.isEmpty(), "read a reply that must fail");
            // The caller gets the content of responseEntity, without the envelope around it.
            QCOMPARE(QByteArray::fromStdString(data.dump()), QByteArray(R"({"a":1})"));
        } catch (const OVFailure &f) {
            QCOMPARE(f.message(), failure);
            QCOMPARE(f.status().value_or(0), failureStatus);
        }
    }
};

QTEST_MAIN(TestLegacyRead)
#include "tst_legacy_read.moc"

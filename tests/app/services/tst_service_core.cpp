/*
 * Exercises the service layer from both ends: the staff-name rules and reply decoders are called
 * directly, while whole operations run over HTTP against a local FixtureServer. Every test row
 * starts from init, which supplies a new server, points Config at it and signs in as mpapad, so a
 * test registers its routes first and then awaits the call. Functions ending in _data fill a table
 * and the function of the same name runs once per row. Failures thrown inside an operation come
 * back from service::guarded as a Result, whose kind, status and text the tests compare; direct
 * calls are caught as OVFailure instead.
 */
#include "services/core/service_core.h"
#include "services/enums_service.h"
#include "support/test_support.h"

#include <QTest>

using service::StaffRule;

// Lets addColumn and QFETCH carry a StaffRule. The declaration has to stand at namespace scope,
// ahead of the code that uses the type as a test column.
Q_DECLARE_METATYPE(StaffRule)

class TestServiceCore : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    // QTest calls this before each data row, not just once per function, so neither a route
    // registered by one row nor a cleared sign-in reaches the next.
    void init()
    {
        server = std::make_unique<FixtureServer>();
        // The base URL belongs to the server just made, so this must follow its creation; with the
        // old address the calls would go to a server that is already destroyed.
        Config::overrideHost(server->baseUrl());
        // Restores the sign-in that a signed-out row cleared. The name is the one written into the
        // expected bodies below, so the two must change together.
        signInAs("mpapad");
    }

    // Each rule: where the field goes, whether a caller's value survives, and
    // what happens without a signed-in member of staff.
    void staffRules_data()
    {
        QTest::addColumn<StaffRule>("rule");
        // JSON travels as text in the table and is parsed in the test, so each row gets its own
        // map to alter.
        QTest::addColumn<QString>("callerMap");     // JSON
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expectedBody");  // JSON, or "fails"
        QTest::addColumn<QString>("callerAfter");   // JSON of the caller's map after the call

        const QString withValue = R"({"a":1,"ActiveUser":"someone"})";
        const QString plain = R"({"a":1})";
        // A null value is treated as missing, not as a value to keep: the C and D rows below both
        // expect it to be filled.
        const QString nullValue = R"({"a":1,"ActiveUser":null})";

        // In-place rules are recognised by callerAfter matching expectedBody; for a rule that
        // works on a copy, callerAfter is the map as it was given.
        QTest::newRow("A replaces in place") << StaffRule::A << withValue << true
                                             << R"({"a":1,"ActiveUser":"mpapad"})" << R"({"a":1,"ActiveUser":"mpapad"})";
        QTest::newRow("A adds in place") << StaffRule::A << plain << true
                                         << R"({"a":1,"ActiveUser":"mpapad"})" << R"({"a":1,"ActiveUser":"mpapad"})";
        // A refused call must also leave the caller's map as it was, hence plain in the last
        // column.
        QTest::newRow("A needs sign-in") << StaffRule::A << plain << false << "fails" << plain;
        // Same body as rule A, but the caller still holds "someone" afterwards.
        QTest::newRow("B replaces in a copy") << StaffRule::B << withValue << true
                                              << R"({"a":1,"ActiveUser":"mpapad"})" << withValue;
        QTest::newRow("B needs sign-in") << StaffRule::B << plain << false << "fails" << plain;
        // Unlike A and B, a value already present wins over the signed-in name.
        QTest::newRow("C keeps caller's value") << StaffRule::C << withValue << true << withValue << withValue;
        QTest::newRow("C fills null in a copy") << StaffRule::C << nullValue << true
                                                << R"({"a":1,"ActiveUser":"mpapad"})" << nullValue;
        // The sign-in matters only when the field has to be filled, so a caller that brings its
        // own value succeeds even when signed out.
        QTest::newRow("C keeps value signed out") << StaffRule::C << withValue << false << withValue << withValue;
        QTest::newRow("C needs name signed out") << StaffRule::C << plain << false << "fails" << plain;
        QTest::newRow("Cm lower-case key") << StaffRule::Cm << plain << true
                                           << R"({"a":1,"activeUser":"mpapad"})" << plain;
        // Where C fails for want of a name, Cm sends an empty string and the call goes on.
        QTest::newRow("Cm empty when signed out") << StaffRule::Cm << plain << false
                                                  << R"({"a":1,"activeUser":""})" << plain;
        QTest::newRow("Cm keeps caller's value") << StaffRule::Cm << R"({"activeUser":"x"})" << true
                                                 << R"({"activeUser":"x"})" << R"({"activeUser":"x"})";
        // Cp uses the capitalised key like C, but follows Cm when nobody is signed in.
        QTest::newRow("Cp keeps caller's value") << StaffRule::Cp << withValue << true << withValue << withValue;
        QTest::newRow("Cp empty when signed out") << StaffRule::Cp << plain << false
                                                  << R"({"a":1,"ActiveUser":""})" << plain;
        // D keeps values as C does; the difference shows when it fills, because it then writes
        // into the caller's own map.
        QTest::newRow("D keeps caller's value") << StaffRule::D << withValue << true << withValue << withValue;
        QTest::newRow("D fills in place") << StaffRule::D << plain << true
                                          << R"({"a":1,"ActiveUser":"mpapad"})" << R"({"a":1,"ActiveUser":"mpapad"})";
        QTest::newRow("D fills null in place") << StaffRule::D << nullValue << true
                                               << R"({"a":1,"ActiveUser":"mpapad"})" << R"({"a":1,"ActiveUser":"mpapad"})";
        QTest::newRow("D needs name signed out") << StaffRule::D << plain << false << "fails" << plain;
        // The lower-case key is overwritten even though it holds "x", and the unrelated "b" must
        // survive.
        QTest::newRow("L replaces lower-case") << StaffRule::L << R"({"activeUser":"x","b":2})" << true
                                               << R"({"activeUser":"mpapad","b":2})" << R"({"activeUser":"mpapad","b":2})";
        QTest::newRow("L needs sign-in") << StaffRule::L << plain << false << "fails" << plain;
    }
    void staffRules()
    {
        QFETCH(StaffRule, rule);
        QFETCH(QString, callerMap);
        QFETCH(bool, signedIn);
        QFETCH(QString, expectedBody);
        QFETCH(QString, callerAfter);
        if (!signedIn)
            StaffManager::instance().clear();
        // Not const, because rules A, D and L write into it; the last comparison looks at this
        // same object.
        Json caller = Json::parse(callerMap.toStdString());
        try {
            const Json body = service::applyStaffRule(rule, caller);
            // Parsing and dumping the expected text evens out spacing, so only content is
            // compared. The word "fails" is not JSON, so a row that expects a failure cannot pass
            // here if the rule returns a body.
            QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(Json::parse(expectedBody.toStdString()).dump()));
        } catch (const OVFailure &f) {
            // Catches the opposite case too: a row that expected a body reports a mismatch instead
            // of passing on an exception.
            QCOMPARE(expectedBody, QString("fails"));
            QCOMPARE(f.kind(), FailureKind::NotSignedIn);
        }
        // Stands after the try block so that it runs for refused calls as well as for successful
        // ones.
        QCOMPARE(QString::fromStdString(caller.dump()), QString::fromStdString(Json::parse(callerAfter.toStdString()).dump()));
    }

    // The first call writes mpapad into the caller's map. When the sign-in then changes to other,
    // the second call finds the field filled and keeps it, so a resent request still names whoever
    // sent it first. This depends on passing the same map twice.
    void ruleDKeepsFirstValueOnResend()
    {
        Json caller = Json::object();
        service::applyStaffRule(StaffRule::D, caller);
        signInAs("other");
        const Json body = service::applyStaffRule(StaffRule::D, caller);
        QCOMPARE(body["ActiveUser"].get<std::string>(), std::string("mpapad"));
    }

    void charsetDecoding_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // "fails" for a format failure
        // Each Greek letter takes two bytes in UTF-8, so the 11 letters give 22 bytes and, misread
        // as Latin-1, 22 characters. That makes the two decodings easy to tell apart in the rows
        // below.
        const QByteArray greekUtf8 = QString("Παιδιατρική").toUtf8();
        QTest::newRow("json without charset is UTF-8") << QByteArray("application/json") << greekUtf8 << "Παιδιατρική";
        QTest::newRow("utf-8 named") << QByteArray("text/plain; charset=UTF-8") << greekUtf8 << "Παιδιατρική";
        QTest::newRow("quoted utf-8") << QByteArray("text/plain; charset=\"utf-8\"") << greekUtf8 << "Παιδιατρική";
        // The default depends on the media type: the same bytes without a charset are UTF-8 under
        // application/json but Latin-1 under text/plain.
        QTest::newRow("text without charset is Latin-1") << QByteArray("text/plain") << greekUtf8
                                                         << QString::fromLatin1(greekUtf8);
        QTest::newRow("no content type is Latin-1") << QByteArray() << QByteArray("caf\xe9") << "café";
        QTest::newRow("latin-1 named") << QByteArray("text/plain; charset=ISO-8859-1") << QByteArray("caf\xe9") << "café";
        // Byte E1 is alpha in windows-1253 but á in Latin-1, so this row shows that an unsupported
        // charset falls back without an error.
        QTest::newRow("unknown charset is Latin-1") << QByteArray("text/plain; charset=windows-1253")
                                                    << QByteArray("\xe1") << "á";
        QTest::newRow("ascii ok") << QByteArray("text/plain; charset=us-ascii") << QByteArray("abc") << "abc";
        // US-ASCII ends at 7F, and E9 is refused rather than falling back to Latin-1.
        QTest::newRow("ascii with high byte") << QByteArray("text/plain; charset=us-ascii") << QByteArray("ab\xe9") << "fails";
        // FF and FE never occur in UTF-8. A named encoding that the bytes contradict is a failure,
        // not a reason to substitute characters.
        QTest::newRow("invalid utf-8") << QByteArray("application/json; charset=utf-8") << QByteArray("\"\xff\xfe\"") << "fails";
    }
    void charsetDecoding()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        HttpResponse reply;
        reply.statusCode = 200;
        // An empty column means that the header is absent altogether, which is a different case
        // from a header with an empty value.
        if (!contentType.isEmpty())
            reply.headers = {{"Content-Type", contentType}};
        reply.body = body;
        try {
            QCOMPARE(service::textBody(reply), text);
        } catch (const OVFailure &f) {
            QCOMPARE(text, QString("fails"));
            QCOMPARE(f.kind(), FailureKind::Format);
        }
    }

    // A JSON reply names what is wrong with it: its encoding before its syntax.
    void jsonBodyFailures_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // Holds the start of the expected message, since the text after it can vary with the
        // parser.
        QTest::addColumn<QString>("failure"); // "" = read
        const QString notUtf8 = QStringLiteral("The reply is not valid UTF-8.");
        // CE A0 is the UTF-8 form of Π, a control row showing that valid non-ASCII text passes.
        QTest::newRow("Greek text") << QByteArray("application/json") << QByteArray("{\"a\":\"\xce\xa0\"}") << QString();
        QTest::newRow("bad byte in a text") << QByteArray("application/json") << QByteArray("{\"a\":\"\xff\"}") << notUtf8;
        // C3 opens a two-byte sequence that never ends. It follows a complete object, so this row
        // proves that the whole body is checked and not just its strings.
        QTest::newRow("bad byte outside a text") << QByteArray("application/json; charset=utf-8") << QByteArray("{\"a\":1}\xc3") << notUtf8;
        // ED A0 80 would decode to U+D800, a surrogate, which UTF-8 does not allow.
        QTest::newRow("surrogate encoded") << QByteArray("application/json") << QByteArray("[\"\xed\xa0\x80\"]") << notUtf8;
        // C0 AF spells "/" (2F) in two bytes where one suffices; UTF-8 forbids such longer forms.
        QTest::newRow("overlong slash") << QByteArray("application/json") << QByteArray("[\"\xc0\xaf\"]") << notUtf8;
        QTest::newRow("UTF-8 but not JSON") << QByteArray("application/json") << QByteArray("<html>Πύλη</html>")
                                            << QStringLiteral("The reply is not valid JSON: ");
        // E9 before a quote is invalid UTF-8, yet the reply is read, because the named charset is
        // applied before the JSON is parsed.
        QTest::newRow("Latin-1 reply") << QByteArray("application/json; charset=iso-8859-1") << QByteArray("[\"caf\xe9\"]") << QString();
    }
    void jsonBodyFailures()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        HttpResponse reply;
        reply.statusCode = 200;
        reply.headers = {{"Content-Type", contentType}};
        reply.body = body;
        // Stays empty unless a failure is caught, so an empty text means that the reply was read.
        QString got;
        try {
            service::jsonBody(reply);
        } catch (const OVFailure &f) {
            QCOMPARE(f.kind(), FailureKind::Format);
            got = f.message();
        }
        if (failure.isEmpty())
            QCOMPARE(got, QString());
        else
            QVERIFY2(got.startsWith(failure), qPrintable(got));
    }

    // A value put into the address arrives as exactly one segment.
    void segmentEncoding_data()
    {
        QTest::addColumn<QString>("value");
        // Left unencoded, "#" would cut the address short, "?" would begin a query and "/" would
        // add a segment.
        QTest::newRow("reserved characters") << "a&b#c/d?e+f g";
        QTest::newRow("greek") << "Γάτα";
        QTest::newRow("percent") << "100%";
        QTest::newRow("dots inside") << "a..b";
    }
    void segmentEncoding()
    {
        QFETCH(QString, value);
        // The route is registered in its encoded form, for example /enums/100%25 for "100%", so a
        // value encoded differently finds no reply here.
        server->on("GET", ("/enums/" + QUrl::toPercentEncoding(value)), FixtureServer::Reply::json("[]"));
        const auto result = await(EnumsService().getEnumValues(value));
        QVERIFY2(result.isOk(), qPrintable(result.errorText()));
        // The dereference relies on the check above: a successful result means that a request
        // arrived.
        const auto r = *server->lastRequest();
        QCOMPARE(r.query, QByteArray());
        QCOMPARE(r.decodedPath(), "/enums/" + value);
        // The two slashes are those of "/enums/" itself; a third would mean that a slash inside
        // the value had split the segment.
        QCOMPARE(r.path.count('/'), 2);
    }

    // Encoding cannot help with these values. Dots are unreserved and stay as they are, so
    // "/enums/.." would resolve to a different path, and an empty value would leave no segment at
    // all.
    void unsafeSegmentsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }
    void unsafeSegmentsRefused()
    {
        QFETCH(QString, value);
        const auto result = await(EnumsService().getEnumValues(value));
        QVERIFY(result.isError());
        // The refusal has to come before sending, so the server must have seen nothing.
        QVERIFY(server->requests().empty());
    }

    void statusFailureShapes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<QString>("expected");
        QTest::newRow("code only 412") << 412 << false << "Hosp API response: 412";
        // Success codes other than 200 are failures for this read too, reported in the same form
        // as an error code.
        QTest::newRow("code only 201") << 201 << false << "Hosp API response: 201";
        QTest::newRow("code only 204") << 204 << false << "Hosp API response: 204";
        // The server's address is known only at run time, so %1 holds its place until the
        // comparison.
        QTest::newRow("with address 500") << 500 << true << "Hosp API response (%1/x?id=1): 500";
    }
    void statusFailureShapes()
    {
        QFETCH(int, status);
        QFETCH(bool, withAddress);
        QFETCH(QString, expected);
        // The body is valid JSON in each row, which leaves the status as the sole cause of
        // failure.
        server->on("GET", "/x", FixtureServer::Reply::text("{}", "application/json", status));
        const service::ServiceName name{"Hosp", withAddress ? service::MessageShape::WithAddress : service::MessageShape::CodeOnly};
        const auto result = await(service::guarded<Json>([name]() -> QCoro::Task<Json> {
            const auto reply = co_await service::get(name, service::address("/x?id=1"));
            co_return service::jsonBody(reply);
        }));
        QVERIFY(result.isError());
        // arg() is applied only where a placeholder exists, as Qt warns when there is none to
        // replace.
        QCOMPARE(result.errorText(), expected.contains("%1") ? expected.arg(server->baseUrl()) : expected);
        QCOMPARE(result.error().status(), std::optional<int>(status));
        QCOMPARE(result.error().kind(), FailureKind::Status);
    }

    // Each call receives valid JSON of the other's shape: the single lookup expects an array and
    // gets an object, the multiple lookup the reverse. Both must end as format failures instead of
    // an empty result.
    void objectVersusArray()
    {
        server->on("GET", "/enums/Gender", FixtureServer::Reply::json(R"({"a": []})"));
        server->on("GET", "/enums/Gender,YesNo", FixtureServer::Reply::json(R"([])"));
        const auto list = await(EnumsService().getEnumValues("Gender"));
        QVERIFY(list.isError());
        QCOMPARE(list.error().kind(), FailureKind::Format);
        const auto map = await(EnumsService().getMultipleEnumValues("Gender,YesNo"));
        QVERIFY(map.isError());
        QCOMPARE(map.error().kind(), FailureKind::Format);
    }

    void notJsonIsFormatFailure()
    {
        server->on("GET", "/enums/Gender", FixtureServer::Reply::json("<html>oops</html>"));
        const auto list = await(EnumsService().getEnumValues("Gender"));
        QVERIFY(list.isError());
        QCOMPARE(list.error().kind(), FailureKind::Format);
    }

    // With no reply there is no status code to report, so the optional stays empty; callers can
    // tell this from a refusal by the backend.
    void transportFailureBecomesError()
    {
        FixtureServer::Reply drop;
        drop.drop = true;
        server->on("GET", "/enums/Gender", drop);
        const auto list = await(EnumsService().getEnumValues("Gender"));
        QVERIFY(list.isError());
        QCOMPARE(list.error().kind(), FailureKind::Transport);
        QVERIFY(!list.error().status().has_value());
    }

    // Most of the backend's reads are POSTs. A read whose reply never came is
    // the ordinary communication failure, after it was asked again on a new
    // connection; only a route that may store is a write whose outcome is
    // unknown, and it left once.
    void droppedPostByRoute_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("mayHaveStored");
        QTest::newRow("a register's list") << "/er/w12/list" << false;
        QTest::newRow("a record's detail") << "/hosp/w300/detail" << false;
        QTest::newRow("the AMKA check") << "/patients/validate_amka" << false;
        QTest::newRow("an image") << "/acquireImage" << false;
        // Differs from the list route above only by the missing last segment, yet falls on the
        // other side.
        QTest::newRow("a register's insert") << "/er/w12" << true;
        QTest::newRow("an update") << "/mednote/w4/update" << true;
        QTest::newRow("a stay's initial state") << "/hosp/intialState" << true;
        QTest::newRow("a debit note") << "/notePdf/createNotePdf" << true;
        // The word "list" in a route does not make it a read; here the ending decides.
        QTest::newRow("a list's update") << "/list/update" << true;
    }
    void droppedPostByRoute()
    {
        QFETCH(QString, route);
        QFETCH(bool, mayHaveStored);
        FixtureServer::Reply drop;
        drop.drop = true;
        server->on("POST", route.toUtf8(), drop);
        const service::ServiceName name{"X", service::MessageShape::CodeOnly};
        // A read goes as a query; a route that may store only as a write, under its session.
        const Result<Unit> result = await(service::guarded<Unit>([name, route, mayHaveStored]() -> QCoro::Task<Unit> {
            // The table drives the choice of call, because postQuery refuses the storing routes,
            // as the next test shows.
            if (mayHaveStored)
                co_await service::postJson(SessionScope(), name, service::address(route), Json::object());
            else
                co_await service::postQuery(name, service::address(route), Json::object());
            co_return Unit{};
        }));
        QVERIFY(result.isError());
        QCOMPARE(result.error().kind(), FailureKind::Transport);
        QCOMPARE(result.error().outcomeUnknown(), mayHaveStored);
        // Counts requests that reached the server, including ones it never answered, so repeats
        // are visible.
        const std::size_t arrivals = server->requestsTo(route.toUtf8()).size();
        if (mayHaveStored)
            QCOMPARE(arrivals, std::size_t(1));
        else
            QVERIFY2(arrivals > 1, qPrintable(QString::number(arrivals)));
    }

    // A route that may store never goes as a query, which would leave with no
    // session and be asked again on a new connection: it is refused before
    // anything is sent.
    void aRouteThatMayStoreIsNoQuery_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("a register's insert") << "/er/w12";
        QTest::newRow("a debit note") << "/notePdf/createNotePdf";
        QTest::newRow("a save") << "/patients";
    }
    void aRouteThatMayStoreIsNoQuery()
    {
        QFETCH(QString, route);
        // The route would answer with a success, so an error can only come from the refusal and
        // not from the server.
        server->on("POST", route.toUtf8(), FixtureServer::Reply::json("{}"));
        const service::ServiceName name{"X", service::MessageShape::CodeOnly};
        const Result<Unit> result = await(service::guarded<Unit>([name, route]() -> QCoro::Task<Unit> {
            co_await service::postQuery(name, service::address(route), Json::object());
            co_return Unit{};
        }));
        QVERIFY(result.isError());
        // Plain sets this apart from Transport: nothing went wrong on the line, the call was never
        // made.
        QCOMPARE(result.error().kind(), FailureKind::Plain);
        QVERIFY(server->requestsTo(route.toUtf8()).empty());
    }

    // An operation that yields nothing goes through the same boundary.
    void valuelessOperation_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("done") << 200;
        QTest::newRow("refused") << 500;
    }
    void valuelessOperation()
    {
        QFETCH(int, status);
        // The body is empty and not JSON, so the successful row also shows that no one tries to
        // parse it.
        server->on("POST", "/x", FixtureServer::Reply::text("", "text/plain", status));
        const service::ServiceName name{"X", service::MessageShape::CodeOnly};
        const Result<Unit> result = await(service::guarded<Unit>([name]() -> QCoro::Task<Unit> {
            const auto reply = co_await service::postJson(SessionScope(), name, service::address("/x"), Json::object());
            Q_UNUSED(reply);
            co_return Unit{};
        }));
        QCOMPARE(result.isOk(), status == 200);
        if (status != 200)
            QCOMPARE(result.errorText(), QString("X API response: 500"));
    }
};

// No window is needed here, so a QCoreApplication is enough to run the event loop.
QTEST_GUILESS_MAIN(TestServiceCore)
#include "tst_service_core.moc"

/*
 * Pins down how the grid replies are read, above all where the readers differ: which messages they
 * keep, what becomes of rows that are not objects, and when a number falls back to its default.
 * Helpers choose the reader by an envelope's name, so one data table can run the same JSON through
 * several of them. Later tests cover the start-up records with their lists and enumerations, and
 * the turning of a row into texts, both by copying it and by converting it in place.
 */
#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "models/grid/grid_text_row.h"

#include <QTest>

#include <limits>

namespace {

// Json::parse throws on malformed text, so a slip in a literal stops the test and is not read as
// an empty reply.
Json parse(const char *text) { return Json::parse(text); }

// Each envelope's messages of one kind, as plain texts.
template <typename M>
QStringList texts(const QList<M> &messages)
{
    // Needs only a message member of M, which the record types of W12, W300 and W57 offer. W4 and
    // the pricing replies hold plain texts already and do not pass through here.
    QStringList out;
    for (const M &m : messages)
        out.append(m.message);
    return out;
}

// Turns the errors of seven readers into one comparable form, so that a data row can name its
// envelope as text.
QStringList errorsOf(const QString &envelope, const Json &reply)
{
    if (envelope == "W12")
        return texts(W12Envelope::fromJson(reply).errors);
    if (envelope == "W300")
        return texts(W300ReadEnvelope::fromJson(reply).errors);
    if (envelope == "W300Write")
        return texts(W300WriteEnvelope::fromJson(reply).errors);
    if (envelope == "W57")
        return texts(W57Envelope::fromJson(reply).errors);
    if (envelope == "W4")
        return W4Envelope::fromJson(reply).errors;
    if (envelope == "Pricing")
        return PricingResponse::fromJson(reply).errors;
    // Any name not matched above ends here, so a further envelope needs a branch of its own before
    // this line.
    return PricingDetailResponse::fromJson(reply).errors;
}

// The rows an envelope reads from a reply kept by the caller or given up to it.
template <typename J>
GridRows rowsOf(const QString &envelope, J &&reply)
{
    // J is deduced as a const reference for a kept reply and as plain Json for a temporary, so the
    // forward picks the copying or the consuming fromJson. One branch runs per call, hence the
    // reply is given up at most once.
    if (envelope == "W12")
        return W12Envelope::fromJson(std::forward<J>(reply)).rows;
    if (envelope == "W300")
        return W300ReadEnvelope::fromJson(std::forward<J>(reply)).rows;
    if (envelope == "W57")
        return W57Envelope::fromJson(std::forward<J>(reply)).rows;
    if (envelope == "W4")
        return W4Envelope::fromJson(std::forward<J>(reply)).rows;
    if (envelope == "Pricing")
        return PricingResponse::fromJson(std::forward<J>(reply)).rows;
    return PricingDetailResponse::fromJson(std::forward<J>(reply)).rows;
}

// Takes the reply by const reference, so counting leaves it whole for the reads that follow.
qsizetype rowCount(const QString &envelope, const Json &reply)
{
    if (envelope == "W12")
        return W12Envelope::fromJson(reply).rows.size();
    if (envelope == "W300")
        return W300ReadEnvelope::fromJson(reply).rows.size();
    if (envelope == "W57")
        return W57Envelope::fromJson(reply).rows.size();
    if (envelope == "W4")
        return W4Envelope::fromJson(reply).rows.size();
    if (envelope == "Pricing")
        return PricingResponse::fromJson(reply).rows.size();
    return PricingDetailResponse::fromJson(reply).rows.size();
}

} // namespace

// The _data slots supply rows to their namesakes. The envelope column holds the names that the
// helpers above compare against.
class TestGridEnvelopes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messages_data()
    {
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<QByteArray>("errors");
        QTest::addColumn<QStringList>("expected");

        // The first entry has its text under the capitalised key, the second an empty text under
        // the lower-case one, so a single list tests both the fallback and the treatment of
        // blanks.
        const QByteArray upperAndBlank = R"([{"Message":"Λάθος ημερομηνία"},{"message":""}])";
        QTest::newRow("W12 keeps blank, reads Message") << "W12" << upperAndBlank << QStringList{"Λάθος ημερομηνία", ""};
        QTest::newRow("W300 keeps blank, reads Message") << "W300" << upperAndBlank << QStringList{"Λάθος ημερομηνία", ""};
        QTest::newRow("W300 write keeps blank") << "W300Write" << upperAndBlank << QStringList{"Λάθος ημερομηνία", ""};
        // W57 and W4 read the lower-case key alone and drop blanks, so the first entry has no text
        // for them and the second an empty one: nothing is left.
        QTest::newRow("W57 drops both") << "W57" << upperAndBlank << QStringList{};
        QTest::newRow("W4 drops both") << "W4" << upperAndBlank << QStringList{};

        // Holds a text, two objects, a number and a null, to show which kinds of entry a reader
        // accepts.
        const QByteArray mixed = R"(["Απλό κείμενο",{"message":"Από message"},5,null,{"Message":"Από Message"}])";
        // W4 takes bare texts and turns 5 into "5", but drops the null and the object that has
        // only "Message".
        QTest::newRow("W4 texts") << "W4" << mixed << QStringList{"Απλό κείμενο", "Από message", "5"};
        QTest::newRow("Pricing texts with fallbacks") << "Pricing" << mixed
                                                      << QStringList{"Απλό κείμενο", "Από message", "5", "Από Message"};
        QTest::newRow("PricingDetail texts with fallbacks")
            << "PricingDetail" << mixed << QStringList{"Απλό κείμενο", "Από message", "5", "Από Message"};
        // Here the bare text, the number and the null are all passed over, since W12 builds its
        // messages from objects only.
        QTest::newRow("W12 skips non-objects") << "W12" << mixed << QStringList{"Από message", "Από Message"};
        QTest::newRow("W57 ignores Message") << "W57" << mixed << QStringList{"Από message"};

        const QByteArray codeOnly = R"([{"code":"E42"}])";
        // With no text under the known keys, the pricing readers show the object's own JSON, so
        // the code E42 still reaches the user. W4 drops such an entry and W12 keeps it with an
        // empty message.
        QTest::newRow("Pricing object without text is its JSON") << "Pricing" << codeOnly << QStringList{R"({"code":"E42"})"};
        QTest::newRow("PricingDetail object without text is its JSON") << "PricingDetail" << codeOnly << QStringList{R"({"code":"E42"})"};
        QTest::newRow("W4 object without message dropped") << "W4" << codeOnly << QStringList{};
        QTest::newRow("W12 object without message kept empty") << "W12" << codeOnly << QStringList{""};

        const QByteArray blankThenDescription = R"([{"message":"  ","Message":null,"description":"Περιγραφή","Description":"άλλη"}])";
        // Blank and null texts are passed over in turn until "description" gives one; it comes
        // before "Description", so "άλλη" is not used.
        QTest::newRow("Pricing skips blank message for description") << "Pricing" << blankThenDescription << QStringList{"Περιγραφή"};
        // W12 stops at the first key that is not null, so the two spaces are its message.
        QTest::newRow("W12 takes blank message as is") << "W12" << blankThenDescription << QStringList{"  "};

        const QByteArray nullMessage = R"([{"message":null,"Message":"Κεφαλαίο"}])";
        QTest::newRow("W12 null message falls to Message") << "W12" << nullMessage << QStringList{"Κεφαλαίο"};
        QTest::newRow("W57 null message dropped") << "W57" << nullMessage << QStringList{};

        const QByteArray untrimmed = R"([" κείμενο με κενά ",{"message":" μήνυμα "}])";
        // Spaces count only in deciding whether a text is blank; a text that is kept goes through
        // with its spaces.
        QTest::newRow("W4 keeps texts untrimmed") << "W4" << untrimmed << QStringList{" κείμενο με κενά ", " μήνυμα "};
        QTest::newRow("W57 keeps texts untrimmed") << "W57" << untrimmed << QStringList{" μήνυμα "};

        // A message that is a number or a flag is shown in its JSON form.
        QTest::newRow("W12 numeric message") << "W12" << QByteArray(R"([{"message":12.5},{"message":true}])") << QStringList{"12.5", "true"};
        // An object or a text in place of the list yields no messages and no failure, even when
        // the object looks like a message itself.
        QTest::newRow("not a list") << "W12" << QByteArray(R"({"message":"x"})") << QStringList{};
        QTest::newRow("not a list, pricing") << "Pricing" << QByteArray(R"("μήνυμα")") << QStringList{};
    }
    void messages()
    {
        QFETCH(QString, envelope);
        QFETCH(QByteArray, errors);
        QFETCH(QStringList, expected);
        // A list holding one pair whose first part is a text becomes a JSON object, here
        // {"Errors": ...}.
        const Json reply = Json{{"Errors", Json::parse(errors.constData())}};
        QCOMPARE(errorsOf(envelope, reply), expected);
    }

    // Warnings and Info follow the same reader as Errors.
    void warningsAndInfo()
    {
        const Json reply = parse(R"({"Warnings":[{"code":"W1"}],"Info":["Αποθηκεύτηκε",""]})");
        // The rule for an object without text holds for warnings too: its JSON is the message.
        QCOMPARE(PricingResponse::fromJson(reply).warnings, QStringList{R"({"code":"W1"})"});
        QCOMPARE(PricingDetailResponse::fromJson(reply).warnings, QStringList{R"({"code":"W1"})"});
        // The empty second entry is dropped, as among W4's errors.
        QCOMPARE(W4Envelope::fromJson(reply).info, QStringList{"Αποθηκεύτηκε"});
        QCOMPARE(texts(W12Envelope::fromJson(reply).warnings), QStringList{""});
        // Both Info entries are bare texts and W12 takes objects only, so none remains.
        QVERIFY(W12Envelope::fromJson(reply).info.isEmpty());
        QVERIFY(!W4Envelope::fromJson(reply).hasErrors());
        QVERIFY(PricingResponse::fromJson(parse(R"({"Errors":["x"]})")).hasErrors());
        // Blank messages do not make a pricing reply a failed one: " " and "" leave it without
        // errors.
        QVERIFY(!PricingResponse::fromJson(parse(R"({"Errors":[" ",""]})")).hasErrors());
    }

    void rows_data()
    {
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("count");

        // A number before a real row tells the strict readers, which skip it and count 1, from the
        // padded ones, which keep its place and count 2.
        const QByteArray numberThenObject = R"([5,{"ER":"101"}])";
        QTest::newRow("W12 strict") << "W12" << numberThenObject << 1;
        QTest::newRow("W300 strict") << "W300" << numberThenObject << 1;
        QTest::newRow("W4 padded") << "W4" << numberThenObject << 2;
        QTest::newRow("Pricing padded") << "Pricing" << numberThenObject << 2;
        QTest::newRow("PricingDetail padded") << "PricingDetail" << numberThenObject << 2;
        QTest::newRow("W57 padded") << "W57" << numberThenObject << 2;

        // Only W57 accepts an object where the list should be and reads it as one row; for the
        // others it means no rows.
        const QByteArray single = R"({"mailer":"7"})";
        QTest::newRow("W57 single object") << "W57" << single << 1;
        QTest::newRow("W12 single object") << "W12" << single << 0;
        QTest::newRow("W300 single object") << "W300" << single << 0;
        QTest::newRow("W4 single object") << "W4" << single << 0;
        QTest::newRow("Pricing single object") << "Pricing" << single << 0;
        QTest::newRow("PricingDetail single object") << "PricingDetail" << single << 0;

        QTest::newRow("W57 text") << "W57" << QByteArray(R"("rows")") << 0;
        QTest::newRow("W4 null") << "W4" << QByteArray("null") << 0;
        // The empty object is a row even for a strict reader; the null and the empty list are not.
        // Hence 1 here and 3 in the padded row below.
        QTest::newRow("W12 nulls skipped") << "W12" << QByteArray("[null,[],{}]") << 1;
        QTest::newRow("W4 nulls padded") << "W4" << QByteArray("[null,[],{}]") << 3;
    }
    void rows()
    {
        QFETCH(QString, envelope);
        QFETCH(QByteArray, data);
        QFETCH(int, count);
        // The header has a "Data" of its own, so a reader that took the rows from the wrong level
        // would give a different count.
        const Json reply = Json{{"Header", {{"Data", "ignored"}}}, {"Data", Json::parse(data.constData())}};
        QCOMPARE(int(rowCount(envelope, reply)), count);
        // A reply given up reads the same rows, which move out of it.
        const GridRows kept = rowsOf(envelope, reply);
        QCOMPARE(int(kept.size()), count);
        // Json(reply) is a temporary copy, so rowsOf takes the consuming path while reply stays
        // whole. The rows are compared by value with those read from the kept reply.
        QVERIFY(rowsOf(envelope, Json(reply)) == kept);
    }

    void paddedRowsKeepPositions()
    {
        // The 5 becomes an empty object and the actual record stays at index 1, so positions in
        // the rows still match positions in the reply.
        const auto e = W4Envelope::fromJson(parse(R"({"Data":[5,{"mednote":12,"mednoteComments":"Επείγον"}]})"));
        QCOMPARE(e.rows.size(), 2);
        QVERIFY(e.rows[0].is_object() && e.rows[0].empty());
        QCOMPARE(e.rows[1]["mednote"].get<int>(), 12);
        QCOMPARE(e.rows[1]["mednoteComments"].get<std::string>(), std::string("Επείγον"));
    }

    void w12Metrics_data()
    {
        QTest::addColumn<QByteArray>("metrics");
        QTest::addColumn<qint64>("rowsTotal");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pageSize");

        // A null QByteArray makes w12Metrics leave "Metrics" out altogether. The defaults are 0
        // rows, page 1 and 25 rows a page.
        QTest::newRow("absent") << QByteArray() << qint64(0) << qint64(1) << qint64(25);
        QTest::newRow("null") << QByteArray("null") << qint64(0) << qint64(1) << qint64(25);
        QTest::newRow("numbers") << QByteArray(R"({"rowsTotal":120,"page":3,"pageSize":40})") << qint64(120) << qint64(3) << qint64(40);
        QTest::newRow("texts") << QByteArray(R"({"rowsTotal":"120","page":"3","pageSize":"40"})") << qint64(120) << qint64(3) << qint64(40);
        QTest::newRow("any case") << QByteArray(R"({"RowsTotal":7,"PAGE":2,"PageSize":"30"})") << qint64(7) << qint64(2) << qint64(30);
        // An integer must be written as one: the text "2.0" and the real 2.0 are both refused,
        // although their value is whole.
        QTest::newRow("real 2.0 falls back") << QByteArray(R"({"page":"2.0","pageSize":2.0,"rowsTotal":"x"})") << qint64(0) << qint64(1) << qint64(25);
        QTest::newRow("empty text falls back") << QByteArray(R"({"page":"","pageSize":null})") << qint64(0) << qint64(1) << qint64(25);
        // The exact key wins even when its value is null.
        QTest::newRow("exact null beats other case") << QByteArray(R"({"PageSize":30,"pageSize":null})") << qint64(0) << qint64(1) << qint64(25);
        // Neither key is spelt exactly as asked, so the first one in the reply decides: 11, not
        // 22.
        QTest::newRow("first case-insensitive match") << QByteArray(R"({"PAGESIZE":11,"PageSize":22})") << qint64(0) << qint64(1) << qint64(11);
        // The tolerant reading keeps every whole number of 64 bits exactly; one
        // past them is no integer it can hold, and the fallback stands.
        QTest::newRow("past 32 bits") << QByteArray(R"({"rowsTotal":4294967297,"page":"2147483648","pageSize":-2147483649})")
                                      << qint64(4294967297) << qint64(2147483648) << qint64(-2147483649);
        // The smallest and the largest 64-bit numbers, one given as a number and the other as
        // text, come through exactly; pageSize is absent and keeps its 25.
        QTest::newRow("64-bit limits") << QByteArray(R"({"rowsTotal":9223372036854775807,"page":"-9223372036854775808"})")
                                       << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::min() << qint64(25);
        // Each value is just too large: 2^63, 2^64 - 1 and, as text, 2^64. Each falls back on its
        // own, without failing the reply.
        QTest::newRow("past 64 bits falls back")
            << QByteArray(R"({"rowsTotal":9223372036854775808,"page":18446744073709551615,"pageSize":"18446744073709551616"})")
            << qint64(0) << qint64(1) << qint64(25);
        QTest::newRow("real past 64 bits falls back") << QByteArray(R"({"rowsTotal":18446744073709551616})") << qint64(0) << qint64(1) << qint64(25);
    }
    void w12Metrics()
    {
        QFETCH(QByteArray, metrics);
        QFETCH(qint64, rowsTotal);
        QFETCH(qint64, page);
        QFETCH(qint64, pageSize);
        Json reply = Json::object();
        // isNull() tells the row without metrics from the one whose text is the JSON word null;
        // isEmpty() would not separate a null array from an empty one.
        if (!metrics.isNull())
            reply["Metrics"] = Json::parse(metrics.constData());
        const auto e = W12Envelope::fromJson(reply);
        QCOMPARE(e.metrics.rowsTotal(), rowsTotal);
        QCOMPARE(e.metrics.page(), page);
        QCOMPARE(e.metrics.pageSize(), pageSize);
    }

    void w12MetricsValueFor()
    {
        // Two keys differ only in case and one key holds null, which covers an exact match, a
        // match in any case and a value that is present but null.
        const auto m = W12EnvelopeMetrics::fromJson(parse(R"({"targetER":"2045","TargetEr":"1","empty":null})"));
        QCOMPARE(m.valueFor("targetER"), std::optional<Json>(Json("2045")));
        // No key is spelt TARGETER, so the first match in any case is taken, "2045" and not "1".
        QCOMPARE(m.valueFor("TARGETER"), std::optional<Json>(Json("2045")));
        // A key that holds null gives a JSON null, while an absent key gives no value at all.
        // Callers can tell the two apart here, but not through intValue, which uses the fallback
        // for both.
        QCOMPARE(m.valueFor("empty"), std::optional<Json>(Json(nullptr)));
        QVERIFY(!m.valueFor("missing").has_value());
        QCOMPARE(m.intValue("targetER"), qint64(2045));
        QCOMPARE(m.intValue("missing", 9), qint64(9));
        QCOMPARE(m.intValue("empty", 4), qint64(4));
    }

    void w300Metrics_data()
    {
        QTest::addColumn<QByteArray>("metrics");
        QTest::addColumn<QList<qint64>>("expected"); // rowsTotal, rowsReturned, page, pageSize, executionMs, smartMode

        QTest::newRow("absent") << QByteArray("{}") << QList<qint64>{0, 0, 1, 25, 0, 0};
        QTest::newRow("all given") << QByteArray(R"({"rowsTotal":310,"rowsReturned":"25","page":"2","pageSize":25,"executionMs":"87","smartMode":1})")
                                   << QList<qint64>{310, 25, 2, 25, 87, 1};
        // Unlike W12, this reader matches keys by their exact spelling, so all three values go
        // unread and the defaults stand.
        QTest::newRow("case matters") << QByteArray(R"({"PageSize":"30","Page":3,"RowsTotal":5})") << QList<qint64>{0, 0, 1, 25, 0, 0};
        QTest::newRow("2.0 is no integer") << QByteArray(R"({"page":"2.0","executionMs":12.7})") << QList<qint64>{0, 0, 1, 25, 0, 0};
        // The flag true does not count as 1: rowsReturned stays 0.
        QTest::newRow("words fall back") << QByteArray(R"({"smartMode":"ναι","rowsReturned":true})") << QList<qint64>{0, 0, 1, 25, 0, 0};
        QTest::newRow("past 32 bits")
            << QByteArray(R"({"rowsTotal":4294967297,"rowsReturned":"2147483648","page":-2147483649,"pageSize":"4294967296","executionMs":9223372036854775807})")
            << QList<qint64>{4294967297, 2147483648, -2147483649, 4294967296, std::numeric_limits<qint64>::max(), 0};
        // The bounds are exceeded on either side: pageSize is one below -2^63, the others are
        // above 2^63 - 1.
        QTest::newRow("past 64 bits falls back")
            << QByteArray(R"({"rowsTotal":9223372036854775808,"rowsReturned":"18446744073709551615","page":18446744073709551616,"pageSize":"-9223372036854775809"})")
            << QList<qint64>{0, 0, 1, 25, 0, 0};
    }
    void w300Metrics()
    {
        QFETCH(QByteArray, metrics);
        QFETCH(QList<qint64>, expected);
        const auto m = W300ReadEnvelope::fromJson(Json{{"Metrics", Json::parse(metrics.constData())}}).metrics;
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE((QList<qint64>{m.rowsTotal, m.rowsReturned, m.page, m.pageSize, m.executionMs, m.smartMode}), expected);
    }

    void textMapMetrics()
    {
        const Json reply = parse(R"({"Metrics":{"rowsTotal":12,"pageSize":40,"grandTotalAmount":1530.5,"note":null,"flag":false,"page":"2"}})");
        const TextMap m = PricingResponse::fromJson(reply).metrics;
        // The keys come in the order of the reply and not sorted, so a screen can list the metrics
        // as they were sent.
        QCOMPARE(m.keys(), (QStringList{"rowsTotal", "pageSize", "grandTotalAmount", "note", "flag", "page"}));
        QCOMPARE(m.value("pageSize"), QString("40"));
        QCOMPARE(m.value("grandTotalAmount"), QString("1530.5"));
        // A null metric reads as an empty text but its key stays, as contains() confirms on the
        // next line.
        QCOMPARE(m.value("note"), QString(""));
        QVERIFY(m.contains("note"));
        QCOMPARE(m.value("flag"), QString("false"));
        // "page" was sent as text and "rowsTotal" as a number; both read the same way, in W4 and
        // W57 as in the pricing reply.
        QCOMPARE(W4Envelope::fromJson(reply).metrics.value("page"), QString("2"));
        QCOMPARE(W57Envelope::fromJson(reply).metrics.value("rowsTotal"), QString("12"));
    }

    // A "Metrics" that is not an object breaks the W12 and W300 readers and
    // leaves the text maps empty.
    void metricsNotAnObject_data()
    {
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<bool>("fails");
        QTest::newRow("W12") << "W12" << true;
        QTest::newRow("W300 read") << "W300" << true;
        QTest::newRow("W300 write") << "W300Write" << true;
        QTest::newRow("W57") << "W57" << false;
        QTest::newRow("W4") << "W4" << false;
        QTest::newRow("Pricing") << "Pricing" << false;
        QTest::newRow("PricingDetail") << "PricingDetail" << false;
    }
    void metricsNotAnObject()
    {
        QFETCH(QString, envelope);
        QFETCH(bool, fails);
        // "Data" is a proper list of objects, so a failure can come only from "Metrics".
        const Json reply = parse(R"({"Metrics":[1,2],"Data":[{"a":1}]})");
        // Compared after the block with what the row expects; a reader that should throw but
        // returns normally is caught there.
        bool threw = false;
        try {
            if (envelope == "W12")
                W12Envelope::fromJson(reply);
            else if (envelope == "W300")
                W300ReadEnvelope::fromJson(reply);
            else if (envelope == "W300Write")
                W300WriteEnvelope::fromJson(reply);
            else if (envelope == "W57")
                QVERIFY(W57Envelope::fromJson(reply).metrics.isEmpty());
            else if (envelope == "W4")
                QVERIFY(W4Envelope::fromJson(reply).metrics.isEmpty());
            else if (envelope == "Pricing")
                QVERIFY(PricingResponse::fromJson(reply).metrics.isEmpty());
            else
                QVERIFY(PricingDetailResponse::fromJson(reply).metrics.isEmpty());
        } catch (const OVFailure &f) {
            threw = true;
            // The failure must be of the kind Format; an exception of another type is not caught
            // here and fails the test.
            QCOMPARE(f.kind(), FailureKind::Format);
        }
        QCOMPARE(threw, fails);
    }

    void w300Write_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<QString>("hosp");
        QTest::addColumn<QString>("isInsert");
        QTest::newRow("update") << QByteArray(R"({"Data":{"Hosp":3051,"HospNpsCode":"Ν64-2231","IsInsert":"0","IsUpdate":"1"},"Metrics":null})")
                                << true << "3051" << "0";
        // Numbers and texts are accepted alike and kept as text, so IsInsert 1 reads "1" and Hosp
        // "3052" stays as it is.
        QTest::newRow("insert flagged") << QByteArray(R"({"Data":{"Hosp":"3052","IsInsert":1}})") << true << "3052" << "1";
        // An object whose fields are null or absent still counts as data, with empty texts, unlike
        // a reply that has no "Data" object.
        QTest::newRow("nulls") << QByteArray(R"({"Data":{"Hosp":null}})") << true << "" << "";
        // A list is not unwrapped, even when it holds exactly one record.
        QTest::newRow("array data") << QByteArray(R"({"Data":[{"Hosp":"1"}]})") << false << "" << "";
        QTest::newRow("no data") << QByteArray(R"({"Metrics":{"rowsTotal":1}})") << false << "" << "";
    }
    void w300Write()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, hasData);
        QFETCH(QString, hosp);
        QFETCH(QString, isInsert);
        const auto e = W300WriteEnvelope::fromJson(Json::parse(reply.constData()));
        QCOMPARE(e.data.has_value(), hasData);
        // Without data there is no record to look into, so the two text columns matter only for
        // rows that have it.
        if (hasData) {
            QCOMPARE(e.data->hosp, hosp);
            QCOMPARE(e.data->isInsert, isInsert);
        }
    }

    void lookups()
    {
        // A lookup keeps its pk as text whatever the reply sends, so 17 becomes "17", and a null
        // or absent member becomes an empty text.
        const Json item = parse(R"({"pk":17,"name":null})");
        QCOMPARE(W12Lookup::fromJson(item).pk, QString("17"));
        QCOMPARE(W12Lookup::fromJson(item).name, QString(""));
        QCOMPARE(PricingLookup::fromJson(parse(R"({"pk":"5","name":"Παπαδόπουλος Γ."})")).name, QString("Παπαδόπουλος Γ."));
        QCOMPARE(PricingDetailLookup::fromJson(parse(R"({"name":3})")).name, QString("3"));
        QCOMPARE(W4Lookup::fromJson(parse(R"({})")).pk, QString(""));
    }

    void w12DataFromRootOrEntity()
    {
        // With no "responseEntity", the root itself is read. The list "EROutcome" has a stray text
        // among its entries, "hosps" is an object where a list belongs, and "Other" has no member
        // in this record to go to.
        const auto root = W12Data::fromJson(parse(R"({
            "enums":{"EROutcome":[{"description":"Εξιτήριο","value":"1"},"x"],"YesNo":[{"description":"ΝΑΙ","value":"ΝΑΙ"}],"Other":[{"description":"a","value":1}]},
            "clinics":[{"pk":1,"name":"Παιδιατρική"}],"hosps":{"pk":1}
        })"));
        // The stray "x" is skipped and the proper entry before it is kept.
        QCOMPARE(root.erOutcome.size(), 1);
        QCOMPARE(root.erOutcome[0].description, std::optional<QString>("Εξιτήριο"));
        QCOMPARE(root.yesNo.size(), 1);
        QVERIFY(root.erMatchStatus.isEmpty());
        QCOMPARE(root.clinics.size(), 1);
        QCOMPARE(root.clinics[0].pk, QString("1"));
        QVERIFY(root.hosps.isEmpty());

        // Once "responseEntity" is there, it alone is read: the enumerations beside it at the root
        // are not used, so yesNo stays empty.
        const auto nested = W12Data::fromJson(parse(R"({"responseEntity":{"staff":[{"pk":"9","name":"Δρ. Νικολάου"}]},"enums":{"YesNo":[{"description":"ΝΑΙ","value":"ΝΑΙ"}]}})"));
        QCOMPARE(nested.staff.size(), 1);
        QVERIFY(nested.yesNo.isEmpty());
    }

    void bootstrapShapeFailures_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message"); // empty: succeeds
        QTest::newRow("W12 entity text") << "W12" << QByteArray(R"({"responseEntity":"x"})") << "\"responseEntity\" is not a JSON object.";
        QTest::newRow("W12 enums list") << "W12" << QByteArray(R"({"responseEntity":{"enums":[]}})") << "\"enums\" is not a JSON object.";
        QTest::newRow("W57 enums text") << "W57" << QByteArray(R"({"responseEntity":{"enums":"x"}})") << "\"enums\" is not a JSON object.";
        QTest::newRow("W11 entity list") << "W11" << QByteArray(R"({"responseEntity":[]})") << "\"responseEntity\" is not a JSON object.";
        QTest::newRow("W111 enums number") << "W111" << QByteArray(R"({"responseEntity":{"enums":1}})") << "\"enums\" is not a JSON object.";
        // W4 has no reading from the root: an absent entity and one of the wrong shape fail with
        // the same message, while W12 and W11 name the member that is not an object.
        QTest::newRow("W4 no entity") << "W4" << QByteArray(R"({"activeHospCases":[]})") << "W4 bootstrap missing responseEntity.";
        QTest::newRow("W4 entity list") << "W4" << QByteArray(R"({"responseEntity":[]})") << "W4 bootstrap missing responseEntity.";
        // A missing entity is no failure for W57, but its enumerations at the root are left alone,
        // as the check for an empty yesNo shows. W12 would have read them.
        QTest::newRow("W57 without entity") << "W57" << QByteArray(R"({"enums":{"YesNo":[{"description":"ΝΑΙ","value":"ΝΑΙ"}]}})") << "";
        QTest::newRow("W11 null enums") << "W11" << QByteArray(R"({"responseEntity":{"enums":null}})") << "";
    }
    void bootstrapShapeFailures()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        const Json obj = Json::parse(reply.constData());
        // Stays empty when nothing is thrown, which is how a row with an empty message states
        // success; a null QString equals an empty one.
        QString caught;
        try {
            if (record == "W12")
                W12Data::fromJson(obj);
            else if (record == "W4")
                W4Data::fromJson(obj);
            else if (record == "W57")
                QVERIFY(W57Data::fromJson(obj).yesNo.isEmpty());
            else if (record == "W11")
                QVERIFY(W11Data::fromJson(obj).yesNo.isEmpty());
            else
                W111Data::fromJson(obj);
        } catch (const OVFailure &f) {
            caught = f.message();
            QCOMPARE(f.kind(), FailureKind::Format);
        }
        QCOMPARE(caught, message);
    }

    void w111KeepsEveryEnumeration()
    {
        // Enumerations are kept under whatever names they arrive with. One that is not a list
        // still keeps its name, with no entries, so its absence and its wrong shape can be told
        // apart.
        const auto d = W111Data::fromJson(parse(R"({"responseEntity":{
            "enums":{"TypeOfPay":[{"description":"Μετρητά","value":"1"},{"description":"Κάρτα","value":"2"}],"PricingStatus":"x","YesNo":[]},
            "doctors":[{"pk":4,"name":"Δρ. Αλεξίου"},7],"mailers":null}})"));
        QCOMPARE(d.enums.keys(), (QStringList{"TypeOfPay", "PricingStatus", "YesNo"}));
        QCOMPARE(d.enums.value("TypeOfPay").size(), 2);
        QVERIFY(d.enums.value("PricingStatus").isEmpty());
        // The 7 is no record and is skipped; mailers is null and reads as an empty list.
        QCOMPARE(d.doctors.size(), 1);
        QCOMPARE(d.doctors[0].pk, QString("4"));
        QVERIFY(d.mailers.isEmpty());
    }

    void w57StaffAreDropdownRecords()
    {
        const auto d = W57Data::fromJson(parse(R"({"responseEntity":{"staff":[{"pk":"12","name":"Κ. Δημητρίου"}],
            "enums":{"MailerType":[{"description":"Ειδοποίηση","value":"N"}],"MailerSendSuccess":[{"description":"Ναι","value":1}]}}})"));
        QCOMPARE(d.staff.size(), 1);
        // The key "12" becomes the number 12 here, whereas the W12, W4 and pricing lookups hold
        // their pk as text.
        QCOMPARE(d.staff[0].pk, std::optional<qint64>(12));
        QCOMPARE(d.mailerType.size(), 1);
        QCOMPARE(d.mailerSendSuccess[0].valueText(), QString("1"));
    }

    // A row of texts keeps the row's keys in order, each value in the text
    // form the registers show; keys a screen sets afterwards replace or join.
    void textRow_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QByteArray>("texts");
        // Lists and objects inside a row become one text of compact JSON, so the result is flat:
        // "tags" holds ["a",1] as a string. A null becomes an empty text, and the key remains.
        QTest::newRow("every kind of value")
            << QByteArray("{\"er\":90001,\"name\":\"ΠΑΠΑΔΟΠΟΥΛΟΥ\",\"hosp\":null,\"paid\":false,\"amount\":12.5,\"tags\":[\"a\",1],\"o\":{\"k\":\"v\"}}")
            << QByteArray("{\"er\":\"90001\",\"name\":\"ΠΑΠΑΔΟΠΟΥΛΟΥ\",\"hosp\":\"\",\"paid\":\"false\",\"amount\":\"12.5\",\"tags\":\"[\\\"a\\\",1]\",\"o\":\"{\\\"k\\\":\\\"v\\\"}\"}");
        QTest::newRow("order of the reply") << QByteArray("{\"z\":\"1\",\"a\":\"2\"}") << QByteArray("{\"z\":\"1\",\"a\":\"2\"}");
        QTest::newRow("empty row") << QByteArray("{}") << QByteArray("{}");
        // A list or a null in place of a row gives an empty object, not a failure.
        QTest::newRow("not an object") << QByteArray("[\"er\",1]") << QByteArray("{}");
        QTest::newRow("null") << QByteArray("null") << QByteArray("{}");
    }
    void textRow()
    {
        QFETCH(QByteArray, row);
        QFETCH(QByteArray, texts);
        const Json in = Json::parse(row.constData());
        Json out = grid::textRow(in);
        // Comparing the dumps checks the order of the keys together with the values.
        QCOMPARE(QString::fromStdString(out.dump()), QString::fromUtf8(texts));
        // What a screen adds after: a new key joins at the end, a present one is replaced in place.
        std::vector<std::string> keys;
        // The keys are noted before anything is added, since the checks below need their original
        // order.
        for (auto it = out.begin(); it != out.end(); ++it)
            keys.push_back(it.key());
        for (int i = 0; i < 20; ++i)
            out["added" + std::to_string(i)] = std::to_string(i);
        // An empty row has no first key to replace.
        if (!keys.empty())
            out[keys.front()] = "replaced";
        // Replacing must not add a member: a row of seven keys ends with 27, and an empty one with
        // 20.
        QCOMPARE(out.size(), keys.size() + 20);
        auto it = out.begin();
        // Walking from the start shows that the row's own keys still lead, in their old order,
        // with the replaced one still first.
        for (const std::string &k : keys)
            QCOMPARE(QString::fromStdString((it++).key()), QString::fromStdString(k));
        QCOMPARE(QString::fromStdString(out["added19"].get<std::string>()), QStringLiteral("19"));
        if (!keys.empty())
            QCOMPARE(QString::fromStdString(out[keys.front()].get<std::string>()), QStringLiteral("replaced"));
    }

    // A row given up converts where it stands into the same texts; its texts
    // only are handed to the rewrite.
    void textRowInPlace_data() { textRow_data(); }
    void textRowInPlace()
    {
        QFETCH(QByteArray, row);
        QFETCH(QByteArray, texts);
        const Json in = Json::parse(row.constData());
        // The row given up is a copy, because the same input is needed twice more below.
        QCOMPARE(QString::fromStdString(grid::textRowInPlace(Json(in)).dump()), QString::fromUtf8(texts));
        // Only values that are texts in the row reach the rewrite: a name gets its angle brackets,
        // while the number 90001 turns into "90001" without them.
        const Json out = grid::textRowInPlace(Json(in), [](std::string &text) { text = "<" + text + ">"; });
        // The copying form passes each value to its function, so the function itself has to tell
        // texts from the rest to arrive at the same row.
        const Json copied = grid::textRow(in, [](const Json &v) { return v.is_string() ? "<" + v.get<std::string>() + ">" : grid::textOf(v); });
        QCOMPARE(QString::fromStdString(out.dump()), QString::fromStdString(copied.dump()));
    }

    void textRowWithTexts()
    {
        const Json in = Json::parse("{\"a\":\"2024-03-07\",\"b\":7,\"c\":null}");
        // The function sees the JSON value before any conversion, null included, and dump() keeps
        // a text's quotes. So the date shows as <"2024-03-07">, the 7 as <7> and the null as a
        // dash.
        const Json out = grid::textRow(in, [](const Json &v) { return v.is_null() ? std::string("—") : "<" + v.dump() + ">"; });
        QCOMPARE(QString::fromStdString(out.dump()), QStringLiteral("{\"a\":\"<\\\"2024-03-07\\\">\",\"b\":\"<7>\",\"c\":\"—\"}"));
    }

    // What may be a date is decided on the first character as a QString sees it.
    void startsWithDigit_data()
    {
        // There is no column for the answer: the slot works it out from QString itself, which is
        // the rule startsWithDigit has to match.
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("a day") << QByteArray("\"2026-12-01T09:15:00\"");
        QTest::newRow("a code with a digit first") << QByteArray("\"0101251234\"");
        QTest::newRow("Greek capital") << QByteArray("\"Ν64-2000\"");
        QTest::newRow("Latin letter") << QByteArray("\"https://docs.orvanta.test/1\"");
        QTest::newRow("empty text") << QByteArray("\"\"");
        // Digits of other scripts count, since QChar::isDigit goes by the Unicode category;
        // testing for '0' to '9' would get this row and the next one wrong.
        QTest::newRow("Arabic-Indic digit") << QByteArray("\"\u0662\u0660\u0662\u0664-03-07\"");
        QTest::newRow("Devanagari digit") << QByteArray("\"\u0968\u0966\u0968\u096a\"");
        // This digit takes two UTF-16 units, and QString's first character is then half of a pair,
        // which is no digit. Decoding the whole code point would give the opposite answer.
        QTest::newRow("digit beyond the basic plane") << QByteArray("\"\\ud835\\udfce1\"");
        QTest::newRow("Greek sign of a number") << QByteArray("\"\u0375\"");
        // From here on the values are not texts, so the answer is false although 2026 begins with
        // a digit when written out.
        QTest::newRow("a number") << QByteArray("2026");
        QTest::newRow("a negative number") << QByteArray("-9223372036854775808");
        QTest::newRow("a number past the signed range") << QByteArray("18446744073709551615");
        QTest::newRow("a fraction") << QByteArray("2.5");
        QTest::newRow("a boolean") << QByteArray("true");
        QTest::newRow("null") << QByteArray("null");
    }
    void startsWithDigit()
    {
        QFETCH(QByteArray, value);
        const Json v = Json::parse(value.constData());
        // A value that is not a text leaves this empty, which makes the expected answer false.
        const QString text = v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
        const bool expected = !text.isEmpty() && text.at(0).isDigit();
        QCOMPARE(grid::startsWithDigit(v), expected);
        // textOf gives a text without its quotes, null as an empty text and anything else as its
        // JSON, so 18446744073709551615 keeps all its digits.
        QCOMPARE(grid::textOf(v), v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump());
    }
};

// The readers need no window, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestGridEnvelopes)
#include "tst_grid_envelopes.moc"

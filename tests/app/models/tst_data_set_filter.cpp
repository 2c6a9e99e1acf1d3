/*
 * Checks the JSON that filter tokens send and the way a row is read through a table of fields.
 * Tokens are compared as whole dumps, so the order of the keys and the flags left false count as
 * much as the values. Static assertions stop the build if free text could take the place of a
 * typed part of a token. The row cases share one field table, and the marker "fails" stands for a
 * row that must raise OVFailure.
 */
#include "models/legacy/dataset/data_set_filter.h"
#include "models/legacy/dataset/data_set_row.h"
#include "models/legacy/dataset/screen_model.h"
#include "support/test_support.h"

#include <QTest>

using namespace legacy;

// Lets the enumeration travel through the QVariant columns of dateExpressions_data. The macro has
// to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(legacy::DataSetDateExpression)

namespace {

QByteArray tokenJson(const DataSetFilter &f)
{
    return QByteArray::fromStdString(f.toJson().dump());
}

// The shapes a list of tokens takes, with what each sends.
struct TokenCase {
    // Becomes the name of the test row, so it is what a failure is reported under.
    const char *name;
    DataSetFilter token;
    QByteArray expected;
};

// Called anew by both tokens_data and tokens, which share only an index, so the list must come out
// in the same order each time.
QList<TokenCase> tokenCases()
{
    // Greek inside the escaped literals is spelt as UTF-8 bytes: \xce\x9d, \xce\x91 and \xce\x99
    // are the three letters of ΝΑΙ. Only the date expression sets valueAsIs; text that a caller
    // supplies goes out with it false, its quotes and backslashes escaped by the JSON writer.
    return {
        {"open bracket", DataSetFilter::connective(Connective::Open),
         R"({"operator":"(","column":"","value":"","useLike":false,"useIsNull":false,"useIsNotNull":false,"valueAsIs":false,"withOperator":""})"},
        {"always false", DataSetFilter::connective(Connective::AlwaysFalse),
         R"({"operator":"1 = 0","column":"","value":"","useLike":false,"useIsNull":false,"useIsNotNull":false,"valueAsIs":false,"withOperator":""})"},
        {"not deleted", DataSetFilter::compare("Deleted", Comparison::NotEqual, QStringLiteral("ΝΑΙ")),
         "{\"operator\":\"\",\"column\":\"Deleted\",\"value\":\"\xce\x9d\xce\x91\xce\x99\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"<>\"}"},
        {"is null", DataSetFilter::isNull("Deleted"),
         R"({"operator":"","column":"Deleted","value":"","useLike":false,"useIsNull":true,"useIsNotNull":false,"valueAsIs":false,"withOperator":""})"},
        {"like with quote, backslash and Greek", DataSetFilter::like("ICD10*", QStringLiteral("a\"b\\γ")),
         "{\"operator\":\"\",\"column\":\"ICD10*\",\"value\":\"a\\\"b\\\\\xce\xb3\",\"useLike\":true,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"\"}"},
        {"field", DataSetFilter::field("Κωδικός ΝΠΣ*", QStringLiteral("007")),
         "{\"operator\":\"\",\"column\":\"\xce\x9a\xcf\x89\xce\xb4\xce\xb9\xce\xba\xcf\x8c\xcf\x82 \xce\x9d\xce\xa0\xce\xa3*\",\"value\":\"007\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":false,\"withOperator\":\"\"}"},
        {"date expression", DataSetFilter::dateExpression("Date", Comparison::AtLeast, DataSetDateExpression::ServerToday),
         "{\"operator\":\"\",\"column\":\"Date\",\"value\":\"CAST(GETDATE() AS DATE)\",\"useLike\":false,\"useIsNull\":false,\"useIsNotNull\":false,\"valueAsIs\":true,\"withOperator\":\">=\"}"},
    };
}

// Free text never becomes a column, a connective, a comparison or an as-is
// value: none of them can be made from a QString.
static_assert(!std::is_constructible_v<FilterColumn, QString>);
// The line above asks about a temporary QString, this one about a constant named one; a
// constructor can accept one and refuse the other.
static_assert(!std::is_constructible_v<FilterColumn, const QString &>);
static_assert(!std::is_constructible_v<Connective, QString>);
static_assert(!std::is_constructible_v<Comparison, QString>);
static_assert(!std::is_constructible_v<DataSetDateExpression, QString>);
// The factories are checked besides the types, because a conversion at the call would let text in
// as well. Taking the address also needs a single overload: adding a second one makes the
// expression ambiguous and stops the build here.
static_assert(!std::is_invocable_v<decltype(&DataSetFilter::connective), QString>);
static_assert(!std::is_invocable_v<decltype(&DataSetFilter::isNull), QString>);
// The first two arguments have the right types, so only the QString in the third place can make
// the call impossible.
static_assert(!std::is_invocable_v<decltype(&DataSetFilter::dateExpression), FilterColumn, Comparison, QString>);

} // namespace

// Qt Test runs a slot once for each row that its namesake ending in _data adds; a slot without
// such a namesake runs once.
class TestDataSetFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tokens_data()
    {
        // A row carries just the index, so neither TokenCase nor DataSetFilter has to be
        // registered as a meta type.
        QTest::addColumn<int>("index");
        const auto cases = tokenCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void tokens()
    {
        QFETCH(int, index);
        const TokenCase c = tokenCases().at(index);
        QCOMPARE(tokenJson(c.token), c.expected);
    }

    // "ΝΑΙ" is Greek capitals (Nu, Alpha, Iota), not the Latin look-alikes.
    void greekYesByCodePoints()
    {
        // The Greek Ν (U+039D) and the Latin N (U+004E) look alike on screen, so the letters are
        // compared by number and not against another literal, which could hold the same mistake.
        const Json token = DataSetFilter::compare("Deleted", Comparison::NotEqual, QStringLiteral("ΝΑΙ")).toJson();
        const QString value = json::qs(token["value"].get<std::string>());
        // Three UTF-16 units also show that the text was decoded: taken byte by byte, the UTF-8
        // form would give six.
        QCOMPARE(value.size(), 3);
        QCOMPARE(value.at(0).unicode(), ushort(0x039D));
        QCOMPARE(value.at(1).unicode(), ushort(0x0391));
        QCOMPARE(value.at(2).unicode(), ushort(0x0399));
    }

    void emptyListIsAnEmptyArray()
    {
        // A JSON value that nothing was ever added to dumps as null, so an empty list has to be
        // made an array explicitly.
        QCOMPARE(QByteArray::fromStdString(filtersJson({}).dump()), QByteArray("[]"));
    }

    // Each moment's SQL Server text: the Greek ones from the UTC clock moved
    // into 'GTB Standard Time', the server's date from its own clock.
    void dateExpressions_data()
    {
        QTest::addColumn<DataSetDateExpression>("moment");
        QTest::addColumn<QString>("text");
        // The first AT TIME ZONE marks the clock's value as UTC, the second converts it to Greek
        // time, summer time included.
        const QString now = QStringLiteral("(SYSUTCDATETIME() AT TIME ZONE 'UTC' AT TIME ZONE 'GTB Standard Time')");
        // The inner cast drops the time of day. The outer one turns the date back into a DATETIME
        // at midnight, which the day ends need: SQL Server does not add seconds to a plain DATE.
        const QString start = QStringLiteral("CAST(CAST(%1 AS DATE) AS DATETIME)").arg(now);
        QTest::newRow("ServerToday") << DataSetDateExpression::ServerToday << QStringLiteral("CAST(GETDATE() AS DATE)");
        QTest::newRow("GreekDayStart") << DataSetDateExpression::GreekDayStart << start;
        // The last second of the day is reached from the next midnight: 7 March 00:00 plus a day
        // is 8 March 00:00, less a second is 7 March 23:59:59.
        QTest::newRow("GreekDayEnd") << DataSetDateExpression::GreekDayEnd << QStringLiteral("DATEADD(SECOND, -1, DATEADD(DAY, 1, %1))").arg(start);
        QTest::newRow("GreekDayStartMinus5") << DataSetDateExpression::GreekDayStartMinus5 << QStringLiteral("DATEADD(DAY, -5, %1)").arg(start);
        // The end of a day n days ahead lies n + 1 days after today's start, less a second: 2 days
        // here, 6 for GreekDayEndPlus5.
        QTest::newRow("GreekDayEndPlus1") << DataSetDateExpression::GreekDayEndPlus1 << QStringLiteral("DATEADD(SECOND, -1, DATEADD(DAY, 2, %1))").arg(start);
        QTest::newRow("GreekDayEndPlus5") << DataSetDateExpression::GreekDayEndPlus5 << QStringLiteral("DATEADD(SECOND, -1, DATEADD(DAY, 6, %1))").arg(start);
        QTest::newRow("GreekNow") << DataSetDateExpression::GreekNow << QStringLiteral("CAST(%1 AS DATETIME)").arg(now);
        // Counted from the present moment, so the time of day is kept, unlike GreekDayStartMinus5,
        // which starts at midnight.
        QTest::newRow("GreekNowMinus10") << DataSetDateExpression::GreekNowMinus10 << QStringLiteral("DATEADD(DAY, -10, CAST(%1 AS DATETIME))").arg(now);
    }
    void dateExpressions()
    {
        QFETCH(DataSetDateExpression, moment);
        QFETCH(QString, text);
        // The column and the comparison are the same for each row; only the moment varies, so a
        // difference in the value comes from the expression alone.
        const Json token = DataSetFilter::dateExpression("Ημερομηνία*", Comparison::AtMost, moment).toJson();
        QCOMPARE(json::qs(token["value"].get<std::string>()), text);
        QCOMPARE(token["valueAsIs"].get<bool>(), true);
        QCOMPARE(json::qs(token["withOperator"].get<std::string>()), QStringLiteral("<="));
    }

    // A column of a loaded description becomes a token's column.
    void columnFromDescription()
    {
        // The null Type must not prevent the description from loading, and the asterisk is part of
        // the header that the token sends.
        const DataSetColumn column = DataSetColumn::fromJson(Json::parse(R"({"Header":"Ονοματεπώνυμο*","Type":null})"));
        const Json token = DataSetFilter::field(FilterColumn(column), QStringLiteral("x")).toJson();
        QCOMPARE(json::qs(token["column"].get<std::string>()), QStringLiteral("Ονοματεπώνυμο*"));
    }

    // The field table's kinds: what each reads, and which values fail the row.
    void rowFields_data()
    {
        // The field names refer to the table in rowFields. Rows that are not about the key carry
        // "K":1, because a row without a key fails whatever field is read.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected"); // the field's text, or "fails"

        QTest::newRow("key") << QByteArray(R"({"K":7})") << "key" << "7";
        QTest::newRow("key missing") << QByteArray(R"({})") << "key" << "fails";
        // A key is taken from a JSON integer only; the same "7" in quotes would do for the
        // Integer, Count and Digits kinds.
        QTest::newRow("key as text") << QByteArray(R"({"K":"7"})") << "key" << "fails";
        QTest::newRow("key real") << QByteArray(R"({"K":7.5})") << "key" << "fails";
        QTest::newRow("text") << QByteArray(R"({"K":1,"Όνομα*":"Άννα"})") << "name" << "Άννα";
        QTest::newRow("text missing") << QByteArray(R"({"K":1})") << "name" << "";
        QTest::newRow("text null") << QByteArray(R"({"K":1,"Όνομα*":null})") << "name" << "";
        QTest::newRow("text from the second key") << QByteArray(R"({"K":1,"Name":"Β"})") << "name" << "Β";
        QTest::newRow("first key wins") << QByteArray(R"({"K":1,"Όνομα*":"Α","Name":"Β"})") << "name" << "Α";
        // A null under the first key counts as absent, so the second key is tried. An actual text
        // there wins, as the row before shows.
        QTest::newRow("null first key reads the second") << QByteArray(R"({"K":1,"Όνομα*":null,"Name":"Β"})") << "name" << "Β";
        QTest::newRow("text flag fails") << QByteArray(R"({"K":1,"Όνομα*":true})") << "name" << "fails";
        QTest::newRow("number code keeps its digits") << QByteArray(R"({"K":1,"Κωδικός":12345678901234})") << "code" << "12345678901234";
        // 2^64 - 1 is no problem for a code, which is kept as text; the same number fails below as
        // a key.
        QTest::newRow("large unsigned code") << QByteArray(R"({"K":1,"Κωδικός":18446744073709551615})") << "code" << "18446744073709551615";
        QTest::newRow("text code with zeros") << QByteArray(R"({"K":1,"Κωδικός":"000123"})") << "code" << "000123";
        QTest::newRow("required missing") << QByteArray(R"({"K":1})") << "icd" << "fails";
        QTest::newRow("required null") << QByteArray(R"({"K":1,"ICD10*":null})") << "icd" << "fails";
        QTest::newRow("integer") << QByteArray(R"({"K":1,"N":42})") << "count" << "42";
        QTest::newRow("integer from text") << QByteArray(R"({"K":1,"N":"42"})") << "count" << "42";
        // Integer is the tolerant kind: letters read as 0. Count refuses them, as "count of
        // letters fails" shows.
        QTest::newRow("integer not a number") << QByteArray(R"({"K":1,"N":"x"})") << "count" << "0";
        QTest::newRow("count") << QByteArray(R"({"K":1,"C":4})") << "days" << "4";
        QTest::newRow("count from text") << QByteArray(R"({"K":1,"C":"4"})") << "days" << "4";
        QTest::newRow("count written as a whole real") << QByteArray(R"({"K":1,"C":4.0})") << "days" << "4";
        // The "0" is the default given in the table for this field. It covers an absent value, not
        // an unreadable one.
        QTest::newRow("count missing is the default") << QByteArray(R"({"K":1})") << "days" << "0";
        QTest::newRow("count with a fraction fails") << QByteArray(R"({"K":1,"C":2.5})") << "days" << "fails";
        QTest::newRow("count text with a fraction fails") << QByteArray(R"({"K":1,"C":"2.5"})") << "days" << "fails";
        QTest::newRow("count of letters fails") << QByteArray(R"({"K":1,"C":"δύο"})") << "days" << "fails";
        QTest::newRow("count as a flag fails") << QByteArray(R"({"K":1,"C":true})") << "days" << "fails";
        QTest::newRow("real") << QByteArray(R"({"K":1,"R":2.5})") << "amount" << "2.5";
        // A real's text always shows a fraction, so 3 becomes 3.0, and the rows after it rule out
        // exponents and rounding to six digits.
        QTest::newRow("real from integer literal") << QByteArray(R"({"K":1,"R":3})") << "amount" << "3.0";
        QTest::newRow("real of a million") << QByteArray(R"({"K":1,"R":1000000.0})") << "amount" << "1000000.0";
        QTest::newRow("real of a ten-thousandth") << QByteArray(R"({"K":1,"R":0.0001})") << "amount" << "0.0001";
        QTest::newRow("real past six digits") << QByteArray(R"({"K":1,"R":1234567.89})") << "amount" << "1234567.89";
        QTest::newRow("real from text fails") << QByteArray(R"({"K":1,"R":"3"})") << "amount" << "fails";
        QTest::newRow("any value as text") << QByteArray(R"({"K":1,"A":true})") << "any" << "true";
        // Asking for a field the table does not have gives an empty text and does not fail the
        // row.
        QTest::newRow("unknown field") << QByteArray(R"({"K":1})") << "nothing" << "";
        // Digits yields the number, so leading zeros go: "00123" reads 123, while the text field
        // "code" keeps "000123" whole.
        QTest::newRow("digits read as their number") << QByteArray(R"({"K":1,"D":"00123"})") << "digits" << "123";
        // The limit is on the value and not the length: these 21 characters pass because the
        // number behind the zeros still fits.
        QTest::newRow("digits of 2^63 - 1 behind zeros") << QByteArray(R"({"K":1,"D":"009223372036854775807"})") << "digits"
                                                         << "9223372036854775807";
        QTest::newRow("digits of 2^63 fail") << QByteArray(R"({"K":1,"D":"9223372036854775808"})") << "digits" << "fails";
        QTest::newRow("digits from an integer") << QByteArray(R"({"K":1,"D":123})") << "digits" << "123";
        QTest::newRow("digits with a letter fail") << QByteArray(R"({"K":1,"D":"Ν64-2231"})") << "digits" << "fails";
        // Even a true JSON integer is refused when negative, since a sign is not a digit.
        QTest::newRow("digits with a sign fail") << QByteArray(R"({"K":1,"D":-5})") << "digits" << "fails";
        QTest::newRow("digits empty fail") << QByteArray(R"({"K":1,"D":""})") << "digits" << "fails";
        QTest::newRow("digits with spaces fail") << QByteArray(R"({"K":1,"D":" 12"})") << "digits" << "fails";
        QTest::newRow("digits as a real fail") << QByteArray(R"({"K":1,"D":12.5})") << "digits" << "fails";
        // Whole numbers are kept exactly in 64 bits, or the row fails: a key
        // past them never becomes another row's key.
        QTest::newRow("key 2^31") << QByteArray(R"({"K":2147483648})") << "key" << "2147483648";
        // Cut to 32 bits, this key would read as 501 and point at another row.
        QTest::newRow("key 2^32 + 501") << QByteArray(R"({"K":4294967797})") << "key" << "4294967797";
        QTest::newRow("key 2^63 - 1") << QByteArray(R"({"K":9223372036854775807})") << "key" << "9223372036854775807";
        QTest::newRow("key -2^63") << QByteArray(R"({"K":-9223372036854775808})") << "key" << "-9223372036854775808";
        QTest::newRow("key 2^63 fails") << QByteArray(R"({"K":9223372036854775808})") << "key" << "fails";
        QTest::newRow("key 2^64 - 1 fails") << QByteArray(R"({"K":18446744073709551615})") << "key" << "fails";
        // 2^64 fits neither 64-bit integer type, so the JSON parser delivers a real, which is not
        // accepted as a key.
        QTest::newRow("key 2^64 fails") << QByteArray(R"({"K":18446744073709551616})") << "key" << "fails";
        QTest::newRow("integer 2^32") << QByteArray(R"({"K":1,"N":4294967296})") << "count" << "4294967296";
        QTest::newRow("integer text 2^63 - 1") << QByteArray(R"({"K":1,"N":"9223372036854775807"})") << "count" << "9223372036854775807";
        // A number too large or too small for 64 bits fails the row, although a text that is no
        // number at all reads as 0.
        QTest::newRow("integer text below -2^63 fails") << QByteArray(R"({"K":1,"N":"-9223372036854775809"})") << "count" << "fails";
        QTest::newRow("integer 2^63 fails") << QByteArray(R"({"K":1,"N":9223372036854775808})") << "count" << "fails";
        QTest::newRow("integer 2^64 - 1 fails") << QByteArray(R"({"K":1,"N":18446744073709551615})") << "count" << "fails";
        QTest::newRow("integer text 2^64 - 1 fails") << QByteArray(R"({"K":1,"N":"18446744073709551615"})") << "count" << "fails";
        // Being parsed as a real, this value gets the default, whereas 2^64 - 1 above arrives as
        // an unsigned integer and fails. Count, in the last row, refuses it.
        QTest::newRow("integer real 2^64 is the default") << QByteArray(R"({"K":1,"N":18446744073709551616})") << "count" << "0";
        QTest::newRow("count 2^32") << QByteArray(R"({"K":1,"C":4294967296})") << "days" << "4294967296";
        QTest::newRow("count written as a whole real past 32 bits") << QByteArray(R"({"K":1,"C":4294967296.0})") << "days" << "4294967296";
        QTest::newRow("count negative") << QByteArray(R"({"K":1,"C":-2147483649})") << "days" << "-2147483649";
        QTest::newRow("count 2^63 fails") << QByteArray(R"({"K":1,"C":9223372036854775808})") << "days" << "fails";
        QTest::newRow("count 2^64 - 1 fails") << QByteArray(R"({"K":1,"C":18446744073709551615})") << "days" << "fails";
        QTest::newRow("count text 2^64 fails") << QByteArray(R"({"K":1,"C":"18446744073709551616"})") << "days" << "fails";
        QTest::newRow("count real 2^64 fails") << QByteArray(R"({"K":1,"C":18446744073709551616})") << "days" << "fails";
    }
    void rowFields()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Each entry gives the field's name, its first and second JSON key, its kind, its default
        // and whether it is required. Entries that stop early, such as "code", are read as
        // optional text.
        static const RowFieldTable table{
            {"key", "K", nullptr, RowKind::Key},
            {"name", "Όνομα*", "Name"},
            {"code", "Κωδικός"},
            {"icd", "ICD10*", nullptr, RowKind::Text, "", true},
            {"count", "N", nullptr, RowKind::Integer},
            {"days", "C", nullptr, RowKind::Count, "0"},
            {"amount", "R", nullptr, RowKind::Real},
            {"any", "A", nullptr, RowKind::AnyText},
            {"digits", "D", nullptr, RowKind::Digits},
        };
        // "icd" is required: rows that do not test it carry one.
        Json object = Json::parse(row.constData());
        // Without this, the absence of the required ICD10* would fail rows meant to test something
        // else. The "icd" rows go without it on purpose.
        if (field != QLatin1String("icd") && !object.contains("ICD10*"))
            object["ICD10*"] = "A00";
        // A failed read arrives as an exception, so both outcomes of a row are settled within this
        // block.
        try {
            const DataSetRow read = DataSetRow::read(table, object);
            QVERIFY2(expected != QLatin1String("fails"), "read a row that must fail");
            QCOMPARE(read.text(field), expected);
        } catch (const OVFailure &f) {
            // Only a Format failure counts as refusing the row. The next line then checks that a
            // refusal was expected, and otherwise reports the value that should have been read.
            QCOMPARE(f.kind(), FailureKind::Format);
            QCOMPARE(QStringLiteral("fails"), expected);
        }
    }
};

QTEST_MAIN(TestDataSetFilter)
#include "tst_data_set_filter.moc"

/*
 * Checks how a parsed list row turns into display texts, with Qt Test tables that pair a piece of
 * JSON with the text expected from it. The slot for ordinary values converts the same row twice,
 * once from a copy and once by giving the row up, and holds the two results against each other as
 * well as against the table. The slot for "deleted" uses only the form that takes the row over. No
 * window or server is involved.
 */
#include "ui/w4_mednotes/view_model/w4_mednote_format.h"

#include <QTest>

#include <string>

// A row of the medical-note list as the grid shows it: days and timestamps in
// the display form, other values as their texts, "deleted" by its own rule.
// The row given up is converted where it stands; it reads as the copy does.
class TestW4MednoteFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowValues_data()
    {
        QTest::addColumn<QByteArray>("value"); // JSON
        QTest::addColumn<QString>("shown");
        QTest::newRow("day") << QByteArray("\"2026-12-01\"") << "01/12/2026";
        QTest::newRow("timestamp with T") << QByteArray("\"2026-12-01T09:15:00\"") << "01/12/2026 09:15:00";
        QTest::newRow("timestamp with a space") << QByteArray("\"2026-12-01 09:15\"") << "01/12/2026 09:15";
        // The T at the separator becomes a space; a later T is taken out, so 09T15 ends as 0915.
        QTest::newRow("second T dropped") << QByteArray("\"2026-12-01T09T15\"") << "01/12/2026 0915";
        QTest::newRow("T alone after the day") << QByteArray("\"2026-12-01T\"") << "01/12/2026";
        QTest::newRow("white space after the time") << QByteArray("\"2026-12-01T09:15 \\t\\r\\n\"") << "01/12/2026 09:15";
        QTest::newRow("Greek after the time") << QByteArray("\"2026-12-01 09:15 πμ\"") << "01/12/2026 09:15 πμ";
        // The JSON escape yields U+00A0, so trimming has to know more than ASCII white space.
        QTest::newRow("no-break space after the time") << QByteArray("\"2026-12-01 09:15\\u00a0\"") << "01/12/2026 09:15";
        // 2024 is a leap year: 31 days counted from 1 February run two past the 29th, to 2 March.
        QTest::newRow("day rolls over") << QByteArray("\"2024-02-31\"") << "02/03/2024";
        QTest::newRow("timestamp's day rolls over") << QByteArray("\"2024-13-01T08:00\"") << "01/01/2025 08:00";
        QTest::newRow("other separator") << QByteArray("\"2026-12-01/09:15\"") << "2026-12-01/09:15";
        QTest::newRow("Greek letter at the separator") << QByteArray("\"2026-12-01Ω\"") << "2026-12-01Ω";
        QTest::newRow("not a day") << QByteArray("\"2026-1-01\"") << "2026-1-01";
        QTest::newRow("short code") << QByteArray("\"45\"") << "45";
        QTest::newRow("text") << QByteArray("\"Προς έλεγχο\"") << "Προς έλεγχο";
        QTest::newRow("whole number") << QByteArray("90001") << "90001";
        QTest::newRow("negative number") << QByteArray("-3") << "-3";
        QTest::newRow("real number") << QByteArray("7.5") << "7.5";
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("boolean") << QByteArray("true") << "true";
    }
    void rowValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        const Json row = Json::parse("{\"mednote\":1,\"v\":" + value.toStdString() + ",\"deleted\":null}");
        const Json copied = w4::normalizeRow(row);
        Json given = row;
        const Json converted = w4::normalizeRow(std::move(given));
        // get throws on a value that is no string, so numbers, null and booleans must have become
        // texts.
        QCOMPARE(QString::fromStdString(copied["v"].get<std::string>()), shown);
        QCOMPARE(QString::fromStdString(converted.dump()), QString::fromStdString(copied.dump()));
        // A text value reads as the general rule reads it.
        if (row["v"].is_string())
            QCOMPARE(w4::formatTemporal(&row["v"]), shown);
    }

    void deletedRule_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("deleted");
        QTest::newRow("null") << QByteArray("{\"deleted\":null}") << "";
        QTest::newRow("blank") << QByteArray("{\"deleted\":\"  \"}") << "";
        QTest::newRow("yes") << QByteArray("{\"deleted\":\" ΝΑΙ \"}") << "ΝΑΙ";
        // A day gets no date form in this column: what is not blank or ΝΑΙ is shown raw behind the
        // prefix.
        QTest::newRow("other text") << QByteArray("{\"deleted\":\"2026-12-01\"}") << "Μη έγκυρο: 2026-12-01";
        QTest::newRow("number") << QByteArray("{\"deleted\":1}") << "Μη έγκυρο: 1";
        QTest::newRow("missing") << QByteArray("{\"a\":1}") << "";
    }
    void deletedRule()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, deleted);
        Json given = Json::parse(row.toStdString());
        const Json converted = w4::normalizeRow(std::move(given));
        // Reading a const object adds no key, so the row without "deleted" must have gained one.
        QCOMPARE(QString::fromStdString(converted["deleted"].get<std::string>()), deleted);
    }
};

QTEST_GUILESS_MAIN(TestW4MednoteFormat)
#include "tst_w4_mednote_format.moc"

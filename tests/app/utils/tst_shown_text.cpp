// The head of a text from outside, as every display shows it: bounded in
// characters and lines, cut between two characters, marked when cut, and a
// text within the bounds left as it is.

#include "utils/shown_text.h"

#include <QTest>

namespace {

// A text of n characters: a Greek sentence over and over.
QString repeated(qsizetype n, const QString &unit = QStringLiteral("Σφάλμα διακομιστή. "))
{
    QString out;
    out.reserve(n + unit.size());
    while (out.size() < n)
        out += unit;
    out.truncate(n);
    return out;
}

// Lines "Γραμμή <i>" one under another.
QString lines(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("Γραμμή %1").arg(i);
    return out.join(QLatin1Char('\n'));
}

// What every cut head keeps to: the bounds, the mark, and the text's own
// start, ending between two characters.
void checkCut(const QString &head, const QString &text)
{
    QVERIFY2(head.size() <= kShownTextChars, qPrintable(QString::number(head.size())));
    QVERIFY(head.count(QLatin1Char('\n')) < kShownTextLines);
    QVERIFY(head.endsWith(kShownTextCut));
    const QString kept = head.chopped(kShownTextCut.size());
    QVERIFY(text.startsWith(kept));
    QVERIFY(kept.size() > kShownTextChars / 2 || text.count(QLatin1Char('\n')) >= kShownTextLines);
    // Never half a character: no lone surrogate, no accent without its letter.
    QVERIFY(kept.isEmpty() || !kept.back().isHighSurrogate());
    const QChar next = text.at(kept.size());
    QVERIFY(!next.isLowSurrogate());
    QVERIFY(next.category() != QChar::Mark_NonSpacing);
    // Shown again, a head stays as it is.
    QCOMPARE(shownHead(head), head);
}

} // namespace

class TestShownText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        const qsizetype room = kShownTextChars - kShownTextCut.size();
        // The characters that sit across the place where a long text is cut.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        const QString accented = QStringLiteral("α\u0301");           // a letter and its combining accent
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("short") << QStringLiteral("Patients API response: 500") << false;
        QTest::newRow("at the bound") << repeated(kShownTextChars) << false;
        QTest::newRow("one past the bound") << repeated(kShownTextChars + 1) << true;
        QTest::newRow("a million characters") << repeated(1'000'000) << true;
        QTest::newRow("a pair of surrogates across the cut") << repeated(room - 1) + emoji.repeated(2000) << true;
        QTest::newRow("an accent across the cut") << repeated(room - 1) + accented.repeated(2000) << true;
        QTest::newRow("as many lines as allowed") << lines(int(kShownTextLines)) << false;
        QTest::newRow("one line too many") << lines(int(kShownTextLines) + 1) << true;
        QTest::newRow("many empty lines") << QString(50'000, QLatin1Char('\n')) << true;
        QTest::newRow("a million characters in lines") << repeated(1'000'000, QStringLiteral("Γραμμή σφάλματος\n")) << true;
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        const QString head = shownHead(text);
        if (!cut) {
            QCOMPARE(head, text);
            return;
        }
        checkCut(head, text);
    }

    // A reply's body is decoded only as far as it is shown; a cut never
    // leaves half of a character's bytes.
    void bytes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("short") << QByteArray("Internal Server Error");
        QTest::newRow("15 MB of Greek") << repeated(8 * 1024 * 1024).toUtf8();
        QTest::newRow("16 MB of one byte characters") << QByteArray(16 * 1024 * 1024, 'x');
        QTest::newRow("three byte characters") << QString(100'000, QChar(0x20AC)).toUtf8();
        QTest::newRow("four byte characters") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100'000).toUtf8();
        QTest::newRow("odd length of Greek") << ("x" + repeated(50'000).toUtf8());
    }
    void bytes()
    {
        QFETCH(QByteArray, body);
        const QString head = shownHead(QByteArrayView(body));
        const QString whole = QString::fromUtf8(body);
        if (whole.size() <= kShownTextChars) {
            QCOMPARE(head, whole);
            return;
        }
        QVERIFY(!head.contains(QChar::ReplacementCharacter));
        checkCut(head, whole);
    }

    // Messages shown one under another share the bounds.
    void messageLines_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("cut");
        QTest::newRow("none") << QStringList() << false;
        QTest::newRow("a few") << QStringList{QStringLiteral("Λείπει ο ασθενής."), QStringLiteral("Λείπει η ημερομηνία.")} << false;
        QTest::newRow("one of a million characters") << QStringList{repeated(1'000'000)} << true;
        QTest::newRow("a short one, then a long one") << QStringList{QStringLiteral("Λείπει ο ασθενής."), repeated(1'000'000)} << true;
        QTest::newRow("200000 short ones") << repeated(2'000'000, QStringLiteral("Σφάλμα βήματος\n")).split(QLatin1Char('\n')) << true;
        QTest::newRow("as many as allowed") << lines(int(kShownTextLines)).split(QLatin1Char('\n')) << false;
        QTest::newRow("one too many") << lines(int(kShownTextLines) + 1).split(QLatin1Char('\n')) << true;
    }
    void messageLines()
    {
        QFETCH(QStringList, messages);
        QFETCH(bool, cut);
        const QStringList shown = shownHeadLines(messages);
        if (!cut) {
            QCOMPARE(shown, messages);
            return;
        }
        QVERIFY(!shown.isEmpty());
        // Every line but the last is shown as sent.
        for (qsizetype i = 0; i + 1 < shown.size(); ++i)
            QCOMPARE(shown[i], messages[i]);
        checkCut(shown.join(QLatin1Char('\n')), messages.join(QLatin1Char('\n')));
    }
};

QTEST_MAIN(TestShownText)
#include "tst_shown_text.moc"

/*
 * Runs greekCapitals() on a table of texts and compares each result with the text to be shown:
 * words wholly in capitals lose their accents, while other words come back unchanged.
 */
#include "utils/greek_text.h"

#include <QTest>

class TestGreekText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void capitalsDropTheirAccents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a name in capitals") << "ΒΑΣΙΛΕΊΟΥ ΝΊΚΟΣ" << "ΒΑΣΙΛΕΙΟΥ ΝΙΚΟΣ";
        QTest::newRow("every accented capital") << "ΆΈΉΊΌΎΏ ΆΈ" << "ΑΕΗΙΟΥΩ ΑΕ";
        QTest::newRow("already without accents") << "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ" << "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ";
        QTest::newRow("a dialytika stays") << "ΠΡΩΪΝΌ ΤΡΌΛΕΪ" << "ΠΡΩΪΝΟ ΤΡΟΛΕΪ";
        // Unicode has no single capital upsilon with both marks, so the accent is a separate
        // combining character after Ϋ; it goes and the dialytika stays.
        QTest::newRow("accent and dialytika together") << "ΑΫ́ΠΝΟΣ" << "ΑΫΠΝΟΣ";
        QTest::newRow("small letters keep theirs") << "Βασιλείου Νίκος" << "Βασιλείου Νίκος";
        QTest::newRow("a capital opening a word") << "Άννα Ήρα" << "Άννα Ήρα";
        // A lone accented capital keeps its accent, while ΆΛΛΟ beside it loses its own: each word
        // is judged separately.
        QTest::newRow("a word of one letter") << "Ή ΆΛΛΟ" << "Ή ΑΛΛΟ";
        QTest::newRow("mixed words each on its own") << "Δρ. ΟΙΚΟΝΌΜΟΥ Ελένη" << "Δρ. ΟΙΚΟΝΟΜΟΥ Ελένη";
        QTest::newRow("signs and numbers around") << "Α΄ ΠΑΙΔΙΑΤΡΙΚΉ (2024) - ΟΡΒΆΝΤΑ" << "Α΄ ΠΑΙΔΙΑΤΡΙΚΗ (2024) - ΟΡΒΑΝΤΑ";
        QTest::newRow("Latin capitals untouched") << "ÉCOLE ΣΧΟΛΉ" << "ÉCOLE ΣΧΟΛΗ";
        QTest::newRow("empty") << "" << "";
        // toUpper() keeps the accent, giving ΒΑΣΙΛΕΊΟΥ, which greekCapitals() then strips.
        QTest::newRow("upper-cased for display") << QStringLiteral("Βασιλείου").toUpper() << "ΒΑΣΙΛΕΙΟΥ";
    }
    void capitalsDropTheirAccents()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(greekCapitals(text), shown);
    }
};

QTEST_MAIN(TestGreekText)
#include "tst_greek_text.moc"

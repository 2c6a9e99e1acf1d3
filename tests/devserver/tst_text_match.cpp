// The development backend's text comparison: Greek and Latin without regard
// to case or accents, as the clinic's database collation compares them.

#include "text_match.h"

#include <QTest>

using namespace devserver;

// Runs the text functions over tables of Greek and Latin samples. Qt Test calls each slot once for
// every row of the _data function named after it, and QFETCH reads the row's columns by name and
// type. Folding and capitals are checked by their exact output, while the three comparisons share
// one table whose first column picks the function under test. Rows share no state, so they can be
// added or reordered freely.
class TestTextMatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("alpha: ά Ά α") << "άΆα" << "ααα";
        // Small sigma has two code points, ς at the end of a word and σ elsewhere. Both must fold
        // to σ, or a name ending in ς would not match its capitals.
        QTest::newRow("sigma: ς σ Σ") << "ςσΣ" << "σσσ";
        // ΐ carries a diaeresis and an accent in one character, and loses both at once.
        QTest::newRow("iota: ϊ ΐ Ϊ ί Ί") << "ϊΐΪίΊ" << "ιιιιι";
        QTest::newRow("upsilon: ϋ ΰ Ϋ ύ Ύ") << "ϋΰΫύΎ" << "υυυυυ";
        QTest::newRow("accented capitals") << "ΆΈΉΊΌΎΏ" << "αεηιουω";
        QTest::newRow("accented small") << "άέήίόύώ" << "αεηιουω";
        QTest::newRow("every capital") << "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ" << "αβγδεζηθικλμνξοπρστυφχψω";
        // Accents come off Greek letters only: the Latin é stays as it is.
        QTest::newRow("Latin letters only lower-cased") << "Interamerican N64 é" << "interamerican n64 é";
        // The mark after Α is a character of its own, not part of the letter, so it stays.
        QTest::newRow("mixed") << "Μαρία ΝΙΚΟΛΆΟΥ-Smith 12, Α΄ Κλινική" << "μαρια νικολαου-smith 12, α΄ κλινικη";
        // The bytes spell α, a combining acute, ι and a combining diaeresis: four code points fold
        // to two, so folded text can be shorter than its source.
        QTest::newRow("combining accent dropped") << QString::fromUtf8("α\xCC\x81\xCE\xB9\xCC\x88") << "αι";
        QTest::newRow("empty") << "" << "";
    }
    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(QString::fromStdString(foldText(text.toStdString())), folded);
    }

    // Names as the national hospital system writes them.
    void capitals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capitals");
        QTest::newRow("accents and final sigma") << "Παπαδόπουλος Γεώργιος" << "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ";
        // Ordinary upper-casing would turn ϊ into Ϊ; here ϊ and ΐ both end as a bare Ι.
        QTest::newRow("diaeresis") << "Προϊστάμενος Ευΐα" << "ΠΡΟΙΣΤΑΜΕΝΟΣ ΕΥΙΑ";
        // Text already in capitals still changes, since Ί and Έ lose their accents.
        QTest::newRow("already capitals") << "ΑΝΤΩΝΊΟΥ ΕΛΈΝΗ" << "ΑΝΤΩΝΙΟΥ ΕΛΕΝΗ";
        QTest::newRow("Latin and digits") << "Smith-Παππάς 2" << "SMITH-ΠΑΠΠΑΣ 2";
    }
    void capitals()
    {
        QFETCH(QString, text);
        QFETCH(QString, capitals);
        QCOMPARE(QString::fromStdString(plainCapitals(text.toStdString())), capitals);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("capitals without accents") << "like" << "Μαρία Νικολάου" << "%ΝΙΚΟΛΑΟΥ%" << true;
        QTest::newRow("small without accents") << "like" << "Μαρία Νικολάου" << "%νικολαου%" << true;
        QTest::newRow("as written") << "like" << "Μαρία Νικολάου" << "%Νικολάου%" << true;
        QTest::newRow("final sigma against capital") << "like" << "Παπαδόπουλος Γιώργος" << "ΠΑΠΑΔΟΠΟΥΛΟΣ%" << true;
        QTest::newRow("diaeresis") << "like" << "Ευτυχία Προϊστάμενου" << "%ΠΡΟΙΣΤΑΜΕΝΟΥ" << true;
        QTest::newRow("anchored at the start") << "like" << "Μαρία Νικολάου" << "ΝΙΚΟΛΑΟΥ%" << false;
        // Without a closing % the pattern must reach the end of the text, and here a final ς is
        // left over.
        QTest::newRow("anchored at the end") << "like" << "Παπαδόπουλος" << "%πουλο" << false;
        QTest::newRow("pieces in order") << "like" << "Αντωνίου Ελένη Γιώργος" << "%ελενη%γιωργ%" << true;
        // γιωργ is found only in the last word, which leaves nothing after it for ελενη.
        QTest::newRow("pieces out of order") << "like" << "Αντωνίου Ελένη Γιώργος" << "%γιωργ%ελενη%" << false;
        QTest::newRow("no wildcard: whole text") << "like" << "ΕΟΠΥΥ" << "εοπυυ" << true;
        QTest::newRow("only wildcards") << "like" << "" << "%%" << true;
        // The two ends need four letters and the text has three: its one β cannot serve both.
        QTest::newRow("start and end may not overlap") << "like" << "αβα" << "αβ%βα" << false;
        QTest::newRow("start and end side by side") << "like" << "αββα" << "αβ%βα" << true;
        // From the first α the piece fails at its fourth letter, so the search must try again from
        // the second α, where αααβ fits.
        QTest::newRow("a piece after a false start") << "like" << "ααααβ" << "%αααβ%" << true;
        QTest::newRow("a piece after a false start, not there") << "like" << "ααααγ" << "%αααβ%" << false;
        QTest::newRow("repeated piece") << "like" << "ααα" << "%α%α%α%" << true;
        // Each piece uses up the letter it matched, so two letters cannot satisfy three pieces.
        QTest::newRow("repeated piece, one too many") << "like" << "αα" << "%α%α%α%" << false;
        // Unfolded, the pattern is longer than the text even without its wildcards, so lengths may
        // be compared only after folding.
        QTest::newRow("accents that folding drops fit a shorter text") << "like" << "α" << QString::fromUtf8("%α\xCC\x81\xCC\x81%") << true;
        QTest::newRow("contained after a false start") << "holds" << "ΑΑΑΒ" << "ααβ" << true;
        QTest::newRow("longer than the text") << "holds" << "Ορβάντα" << "Ορβάντα Ορβάντα" << false;
        QTest::newRow("combining accents fit a shorter text") << "holds" << "α" << QString::fromUtf8("α\xCC\x81\xCC\x88") << true;
        // The text begins with a Greek Ν and the pattern with a Latin N. They look alike but fold
        // to different letters.
        QTest::newRow("Latin and Greek N differ") << "holds" << "Ν64-2231" << "N64" << false;
        QTest::newRow("contained") << "holds" << "Κλινική Ορβάντα" << "ΟΡΒΑΝΤΑ" << true;
        QTest::newRow("contained, Latin case") << "holds" << "Interamerican" << "AMERIC" << true;
        QTest::newRow("not contained") << "holds" << "Κλινική Ορβάντα" << "Αθήνα" << false;
        QTest::newRow("empty part") << "holds" << "Ορβάντα" << "" << true;
        QTest::newRow("same name") << "same" << "ΑΝΤΩΝΊΟΥ ΕΛΈΝΗ" << "Αντωνίου Ελένη" << true;
        QTest::newRow("longer name") << "same" << "Αντωνίου Ελένη Μαρία" << "Αντωνίου Ελένη" << false;
        QTest::newRow("same once accents are dropped") << "same" << "α" << QString::fromUtf8("α\xCC\x81") << true;
    }
    void matching()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        const std::string t = text.toStdString(), p = pattern.toStdString();
        // Any value but "like" and "holds" ends at sameText, so a new kind of comparison needs its
        // own branch here.
        const bool got = how == QLatin1String("like") ? likeText(t, p) : how == QLatin1String("holds") ? holdsText(t, p) : sameText(t, p);
        QCOMPARE(got, matches);
    }
};

QTEST_GUILESS_MAIN(TestTextMatch)
#include "tst_text_match.moc"

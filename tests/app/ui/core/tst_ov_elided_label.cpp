#include "kit_test_util.h"

#include "ui/core/widgets/ov_elided_label.h"

#include <QTest>

namespace {

const QChar kEllipsis(0x2026);

// A width in pixels given as the advance of a text, plus or minus a few.
struct ElidedCase {
    QString text;
    int maxLines = 1;
    QString widthOf;   // the width is this text's advance…
    int extra = 0;     // …plus this
    QStringList shown; // what the label draws
};

} // namespace

Q_DECLARE_METATYPE(ElidedCase)

class TstOvElidedLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutsWhereTheTextDoesNotFit_data()
    {
        QTest::addColumn<ElidedCase>("c");
        const QString title = QStringLiteral("Αποτελέσματα αναζήτησης");
        QTest::newRow("fits on its line") << ElidedCase{title, 1, title, 0, {title}};
        QTest::newRow("one pixel short") << ElidedCase{title, 1, title, -1, {}};
        QTest::newRow("a break on one line") << ElidedCase{"Ν-3: 500\nΝ-4: 500", 1, "Ν-3: 500 and more room", 0, {QStringLiteral("Ν-3: 500") + kEllipsis}};
        QTest::newRow("breaks within the lines") << ElidedCase{"α\nβ", 3, "αβγδε", 0, {"α", "β"}};
        QTest::newRow("more breaks than lines") << ElidedCase{"α\nβ\nγ\nδ", 3, "αβγδε", 0, {"α", "β", QStringLiteral("γ") + kEllipsis}};
        QTest::newRow("words wrap, the rest is cut") << ElidedCase{"ένα δύο τρία τέσσερα πέντε έξι", 2, "ένα δύο", 2, {"ένα δύο", {}}};
    }
    void cutsWhereTheTextDoesNotFit()
    {
        QFETCH(ElidedCase, c);
        OVElidedLabel label(c.text, c.maxLines);
        const int width = label.fontMetrics().horizontalAdvance(c.widthOf) + c.extra;
        label.resize(width, 200);
        const QStringList shown = label.shownLines();
        QCOMPARE(label.text(), c.text);
        QVERIFY(shown.size() <= c.maxLines);
        for (const QString &line : shown)
            QVERIFY2(label.fontMetrics().horizontalAdvance(line) <= width, qPrintable(line));
        if (c.shown.isEmpty()) {
            // Cut on its only line: a shorter start of the text, then "…".
            QCOMPARE(shown.size(), 1);
            QVERIFY(shown.first().endsWith(kEllipsis));
            QVERIFY(c.text.startsWith(shown.first().chopped(1)));
            return;
        }
        QCOMPARE(shown.size(), c.shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            if (c.shown.at(i).isEmpty())
                QVERIFY2(shown.at(i).endsWith(kEllipsis), qPrintable(shown.at(i)));
            else
                QCOMPARE(shown.at(i), c.shown.at(i));
        }
        QCOMPARE(label.heightForWidth(width), int(shown.size()) * label.fontMetrics().lineSpacing());
    }

    // A one-line label is one line high at every width, so its layout never
    // lays its text out to ask; a label of more lines still asks.
    void asksForHeightOnlyWithMoreLines()
    {
        OVElidedLabel label(QStringLiteral("Κωδ. Περιστατικού"));
        QVERIFY(!label.hasHeightForWidth());
        QVERIFY(!label.sizePolicy().hasHeightForWidth());
        QCOMPARE(label.heightForWidth(5), label.fontMetrics().lineSpacing());
        label.setMaxLines(2);
        QVERIFY(label.hasHeightForWidth());
        QVERIFY(label.sizePolicy().hasHeightForWidth());
        QCOMPARE(label.heightForWidth(label.fontMetrics().horizontalAdvance(QStringLiteral("Κωδ."))), 2 * label.fontMetrics().lineSpacing());
    }

    // The cut of the last width is kept: a new text or font at the same width is cut anew.
    void cutsAnewAfterTextOrFont()
    {
        const QString shortText = QStringLiteral("Νοσηλεία");
        OVElidedLabel label(shortText);
        label.resize(label.fontMetrics().horizontalAdvance(shortText) + 4, 40);
        QCOMPARE(label.shownLines(), QStringList{shortText});
        label.setText(QStringLiteral("Νοσηλεία και εξιτήριο"));
        QVERIFY(label.shownLines().value(0).endsWith(kEllipsis));
        label.setText(shortText);
        QCOMPARE(label.shownLines(), QStringList{shortText});
        QFont bigger = label.font();
        bigger.setPixelSize(label.fontInfo().pixelSize() * 2);
        label.setFont(bigger);
        QVERIFY(label.shownLines().value(0).endsWith(kEllipsis));
    }

    // The cut is worked out at each width: narrower cuts, wider shows it whole.
    void followsResize()
    {
        TestWindow w(QSize(600, 200));
        auto *label = new OVElidedLabel(QStringLiteral("Αναζήτηση περιστατικού"));
        w.nav->push(label);
        w.window->show();
        QTRY_COMPARE(label->shownLines(), QStringList{label->text()});
        w.window->resize(label->fontMetrics().horizontalAdvance(label->text()) / 2, 200);
        QTRY_VERIFY(label->shownLines().value(0).endsWith(kEllipsis));
        w.window->resize(600, 200);
        QTRY_COMPARE(label->shownLines(), QStringList{label->text()});
    }
};

QTEST_MAIN(TstOvElidedLabel)
#include "tst_ov_elided_label.moc"

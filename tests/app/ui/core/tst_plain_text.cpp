// Data is plain text: a value from the backend or the user that looks like
// markup is shown as written on every kind of surface, never drawn as markup.

#include "kit_test_util.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_plain_text.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_detail_card.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/screens/dataset_card_parts.h"

#include <QLabel>
#include <QTest>
#include <QTextDocumentFragment>

namespace {

// What a label draws: its text as written, or what its markup renders to.
QString drawnText(const QLabel *label)
{
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

// What a tool tip shows: Qt renders a tip that looks like markup.
QString shownTip(const QString &tip)
{
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// The label of w whose text is the value (or, elided, starts like it).
const QLabel *labelHolding(const QWidget *w, const QString &value)
{
    for (const QLabel *l : w->findChildren<QLabel *>())
        if (l->text() == value)
            return l;
    return nullptr;
}

} // namespace

class TstPlainText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostileValuesShowAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("bold") << "<b>x</b>";
        QTest::newRow("image of a local file") << R"(<img src="file:///etc/passwd">)";
        QTest::newRow("link") << R"(<a href="http://x">y</a>)";
        QTest::newRow("entity") << "&amp;";
        QTest::newRow("escaped tag") << "&lt;b&gt;";
        QTest::newRow("a name") << "Παπαδοπούλου <Άννα>";
    }
    void hostileValuesShowAsWritten()
    {
        QFETCH(QString, value);
        TestWindow tw(QSize(1200, 800));
        auto *page = new QWidget;
        tw.nav->push(page);
        tw.window->show();

        // A card's line, its tip included.
        BuildRow row(QStringLiteral("person"), QStringLiteral("Ασθενής:"), value);
        row.resize(900, 40);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QLabel *cardValue = labelHolding(&row, value);
        QVERIFY(cardValue);
        QCOMPARE(drawnText(cardValue), value);
        QCOMPARE(shownTip(cardValue->toolTip()), value);
        legacy::CardLine line(QStringLiteral("Ασθενής:"), value);
        line.resize(900, 40);
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        QCOMPARE(line.value(), value);
        QVERIFY(labelHolding(&line, value));
        QCOMPARE(drawnText(labelHolding(&line, value)), value);
        QCOMPARE(shownTip(labelHolding(&line, value)->toolTip()), value);

        // A detail line and a display field, caption and value.
        OVLabel detail(false, value, value, 8);
        QCOMPARE(drawnText(detail.valueLabel()), value);
        for (const QLabel *l : detail.findChildren<QLabel *>())
            QCOMPARE(drawnText(l), value);
        OVDisplayField field(value, value);
        for (const QLabel *l : field.findChildren<QLabel *>())
            QCOMPARE(drawnText(l), value);

        // A grid cell and its tip: item views draw the display text as written.
        OVRecordsModel grid({ListField(QStringLiteral("Ασθενής"), QStringLiteral("name"))});
        grid.setTooltips(true);
        grid.setRows({Json{{"name", value.toStdString()}}});
        QCOMPARE(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), value);
        QCOMPARE(shownTip(grid.data(grid.index(0, 0), Qt::ToolTipRole).toString()), value);

        // A message strip.
        std::unique_ptr<QFrame> strip(ovMessageStrip(Qt::red, Qt::white, QStringLiteral("error_outline"), value,
                                                     QStringLiteral("Δοκιμάστε ξανά"), [] {}, nullptr));
        QCOMPARE(drawnText(strip->findChild<QLabel *>(QStringLiteral("stripText"))), value);

        // A confirmation dialog: title and question.
        OVModal *modal = OVConfirmDialog::show(page, value, value, [](bool) {});
        QVERIFY(modal);
        QCOMPARE(drawnText(modal->findChild<QLabel *>(QStringLiteral("ovDialogTitle"))), value);
        QCOMPARE(drawnText(modal->findChild<QLabel *>(QStringLiteral("ovDialogText"))), value);
        modal->close();

        // A snack bar.
        Messenger messenger(tw.window.get());
        messenger.showSnackBar(value, 4000);
        QVERIFY(messenger.currentSnackBar());
        const QLabel *snack = labelHolding(messenger.currentSnackBar(), value);
        QVERIFY(snack);
        QCOMPARE(drawnText(snack), value);
    }

    // A plain tip stays as it is; only one that would be read as markup is
    // wrapped.
    void plainTipsAreLeftAlone()
    {
        QCOMPARE(ovplain::toolTip(QStringLiteral("Άννα & Μαρία")), QStringLiteral("Άννα & Μαρία"));
        QCOMPARE(ovplain::toolTip(QString()), QString());
        QVERIFY(ovplain::toolTip(QStringLiteral("<b>x</b>")) != QStringLiteral("<b>x</b>"));
    }
};

QTEST_MAIN(TstPlainText)
#include "tst_plain_text.moc"

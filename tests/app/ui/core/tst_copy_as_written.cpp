// What the user copies from a label showing a backend's text is the text as
// written: a long run without a space is shown with invisible breaks so that
// it wraps within the window, and none of them reaches the clipboard, whether
// the user copies by keys or from the context menu, the whole or a part.

#include "kit_test_util.h"

#include "ui/core/ui/ov_dialog_card.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_label.h"
#include "utils/shown_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {

// An address of 249 characters, as a detail line shows it.
QString longAddress()
{
    const QString path = QStringLiteral("/ακτινογραφίες/2024/ΝΠΣ-2/θώρακας_προσθιοπίσθια_λήψη_");
    QString out = QStringLiteral("https://drive.orvanta.test") + path;
    while (out.size() < 249)
        out += QStringLiteral("a1B2c3");
    return out.left(249);
}

const QString kRun = QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0NTY3ODkrLw==").repeated(12);

struct Sample {
    const char *name;
    QString text;
};

const Sample kSamples[] = {
    {"an address of 249 characters", longAddress()},
    {"words around a base64 run", QStringLiteral("Συνημμένο: ") + kRun + QStringLiteral(" (τέλος)")},
    {"lines ending in CR LF around a run", QStringLiteral("Γραμμή 1\r\n") + kRun + QStringLiteral("\r\nΓραμμή 3")},
    {"a run with zero-width spaces of its own",
     kRun.left(230) + QChar(0x200B) + kRun.mid(230) + QChar(0x200B) + QStringLiteral("τέλος")},
};

const char *const kSurfaces[] = {"dataset detail line", "display field", "error details",
                                 "message card line",   "dialog text",   "detail card banner"};

// A window holding one surface with the text; label is where it is shown.
struct Surface {
    std::unique_ptr<QWidget> window{new QWidget};
    QLabel *label = nullptr;

    Surface(const QString &surface, const QString &text)
    {
        auto *column = new QVBoxLayout(window.get());
        window->resize(700, 600);
        if (surface == QLatin1String("dataset detail line")) {
            auto *line = new OVLabel(false, QStringLiteral("Διεύθυνση"), text, 8);
            column->addWidget(line);
            label = line->valueLabel();
        } else if (surface == QLatin1String("display field")) {
            auto *field = new OVDisplayField(QStringLiteral("Σχόλια"), text);
            column->addWidget(field);
            label = field->valueLabel();
        } else if (surface == QLatin1String("error details")) {
            auto *details = new OVErrorDetails;
            details->setText(text);
            details->setOpen(true, false);
            column->addWidget(details);
            label = details->body();
        } else if (surface == QLatin1String("message card line")) {
            auto *card = new OVMessageCard(QStringLiteral("Μηνύματα"), Qt::white);
            card->setLines({QStringLiteral("Πρώτο μήνυμα"), text});
            column->addWidget(card);
            label = card->lineLabels().last();
        } else if (surface == QLatin1String("dialog text")) {
            QFrame *card = ovDialogCard(QStringLiteral("Σφάλμα"), text);
            column->addWidget(card);
            label = card->findChild<QLabel *>(QStringLiteral("ovDialogText"));
        } else {
            auto *page = new OVRegisterEditorPage(QStringLiteral("W500 Ασθενής"), QStringLiteral("form"), new QWidget,
                                                  OVEditorSource());
            column->addWidget(page);
            page->showBanner(text, true);
            label = page->banner()->findChild<QLabel *>(QStringLiteral("stripText"));
        }
        window->show();
        QCoreApplication::processEvents();
    }

    // The label's context menu, opened as a right click opens it.
    QMenu *openMenu()
    {
        const QPoint at = label->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, label->mapToGlobal(at));
        QCoreApplication::sendEvent(label, &event);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Opens the label's context menu and triggers its action named name.
    bool fromMenu(const char *name)
    {
        QMenu *menu = openMenu();
        if (!menu)
            return false;
        QAction *action = menu->findChild<QAction *>(QLatin1String(name));
        const bool found = action && action->isEnabled();
        if (found)
            action->trigger();
        menu->close();
        return found;
    }
};

} // namespace

class TstCopyAsWritten : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->clear(); }

    // The whole text, selected and copied by keys or from the menu.
    void wholeAsWritten_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byMenu");
        for (const char *surface : kSurfaces)
            for (const bool byMenu : {false, true})
                QTest::addRow("%s, %s, %s", surface, kSamples[0].name, byMenu ? "from the menu" : "by keys")
                    << QString::fromLatin1(surface) << kSamples[0].text << byMenu;
        for (const Sample &sample : kSamples)
            for (const bool byMenu : {false, true})
                QTest::addRow("display field, %s, %s", sample.name, byMenu ? "from the menu" : "by keys")
                    << QStringLiteral("display field") << sample.text << byMenu;
    }
    void wholeAsWritten()
    {
        QFETCH(QString, surface);
        QFETCH(QString, text);
        QFETCH(bool, byMenu);
        Surface s(surface, text);
        QVERIFY(s.label);
        // Shown so that it wraps: the label holds more than the text.
        QVERIFY(s.label->text().size() > text.size());
        if (byMenu) {
            QVERIFY(s.fromMenu("select-all"));
            QVERIFY(s.label->hasSelectedText());
            QVERIFY(s.fromMenu("edit-copy"));
        } else {
            QTest::mouseClick(s.label, Qt::LeftButton);
            QTest::keyClick(s.label, Qt::Key_A, Qt::ControlModifier);
            QVERIFY(s.label->hasSelectedText());
            QTest::keyClick(s.label, Qt::Key_C, Qt::ControlModifier);
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    // A part selected across the breaks: what it shows of the text, without them.
    void partAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("byMenu");
        for (const Sample &sample : kSamples)
            for (const bool byMenu : {false, true}) {
                QTest::addRow("%s, from its start, %s", sample.name, byMenu ? "from the menu" : "by keys")
                    << sample.text << 0 << byMenu;
                QTest::addRow("%s, from its middle, %s", sample.name, byMenu ? "from the menu" : "by keys")
                    << sample.text << 97 << byMenu;
            }
    }
    void partAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(bool, byMenu);
        Surface s(QStringLiteral("display field"), text);
        // 150 places of what the label shows, across breaks added to wrap it.
        s.label->setSelection(from, 150);
        const QString selected = s.label->selectedText();
        QCOMPARE(selected.size(), 150);
        if (byMenu) {
            QVERIFY(s.fromMenu("edit-copy"));
        } else {
            QTest::keyClick(s.label, Qt::Key_C, Qt::ControlModifier);
        }
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(from == 0 ? text.startsWith(copied) : text.contains(copied), qPrintable(copied));
        // Every place selected is a character of the text or a break added to wrap it.
        const qsizetype lineBreaks = copied.count(QStringLiteral("\r\n"));
        const qsizetype added = selected.count(kShownTextBreak) - copied.count(kShownTextBreak);
        QCOMPARE(copied.size() - lineBreaks + added, selected.size());
    }

    // Where the system keeps a selection of its own (X11), what the mouse
    // selects goes there as written too.
    void mouseSelectionAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        for (const Sample &sample : kSamples)
            QTest::newRow(sample.name) << sample.text;
    }
    void mouseSelectionAsWritten()
    {
        QFETCH(QString, text);
        if (!QGuiApplication::clipboard()->supportsSelection())
            QSKIP("this platform keeps no selection of its own");
        Surface s(QStringLiteral("display field"), text);
        const QRect r = s.label->rect();
        QTest::mousePress(s.label, Qt::LeftButton, {}, QPoint(2, 4));
        QTest::mouseMove(s.label, QPoint(r.width() / 2, r.height() / 2));
        QTest::mouseMove(s.label, QPoint(r.width() - 2, r.height() - 4));
        QTest::mouseRelease(s.label, Qt::LeftButton, {}, QPoint(r.width() - 2, r.height() - 4));
        QVERIFY(s.label->selectedText().size() > 100);
        const QString selection = QGuiApplication::clipboard()->text(QClipboard::Selection);
        QVERIFY2(selection.size() > 100 && text.contains(selection), qPrintable(selection));
    }

    // The menu speaks Greek, as the rest of the client.
    void menuInGreek()
    {
        Surface s(QStringLiteral("dataset detail line"), longAddress());
        QMenu *menu = s.openMenu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        menu->close();
        QCOMPARE(texts, (QStringList{QStringLiteral("Αντιγραφή"), QStringLiteral("Επιλογή όλων")}));
    }
};

QTEST_MAIN(TstCopyAsWritten)
#include "tst_copy_as_written.moc"

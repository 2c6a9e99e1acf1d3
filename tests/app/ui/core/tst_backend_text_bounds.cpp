// A backend's text of a megabyte in a label, a tip, a banner or a card: each
// surface shows a bounded head of it that wraps, offers the whole in a
// read-only text area where it was cut, and shows and resizes about as fast
// as with a text within the bounds. Read-only text areas lay a line of a
// megabyte out as fast as the same text in short lines.

#include "kit_test_util.h"

#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_section_heading.h"
#include "ui/core/ui/ov_shown_text.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/widgets/common_actions.h"
#include "ui/core/widgets/ov_elided_label.h"
#include "ui/core/widgets/ov_label.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/screens/dataset_card_parts.h"
#include "utils/shown_text.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace {

const QString kWords = QStringLiteral("Ο ασθενής ανέφερε πόνο στην κοιλιά μετά το γεύμα. ");
const QString kRun = QStringLiteral("ΑΒΓΔ0123456789abcdef");

// A backend's text of size characters: words in one line, one run without a
// space, or words in lines of about eighty characters.
QString backendText(const QString &kind, qsizetype size)
{
    if (kind == QLatin1String("without a space"))
        return kRun.repeated(size / kRun.size() + 1).left(size);
    if (kind == QLatin1String("in short lines")) {
        QString out;
        out.reserve(size + 100);
        while (out.size() < size)
            out += kWords + kWords.left(28) + QLatin1Char('\n');
        return out.left(size);
    }
    return kWords.repeated(size / kWords.size() + 1).left(size);
}

// What the user reads of what a surface shows.
QString readText(const QString &shown)
{
    const QString plain = Qt::mightBeRichText(shown) ? QTextDocumentFragment::fromHtml(shown).toPlainText() : shown;
    return QString(plain).remove(kShownTextBreak);
}

// Text without its spaces and line breaks.
QString squeezed(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

struct Shown {
    QStringList texts;                  // what the surface shows of the text
    OVWholeTextButton *whole = nullptr; // where the whole is offered
    OVTextArea *area = nullptr;         // a surface that holds the whole
};

const QStringList kSurfaces{QStringLiteral("detail card banner"), QStringLiteral("dataset detail line"),
                            QStringLiteral("display field"),      QStringLiteral("grid cell"),
                            QStringLiteral("card line"),          QStringLiteral("card row"),
                            QStringLiteral("card text"),          QStringLiteral("card label"),
                            QStringLiteral("read-only history"),  QStringLiteral("remarks box")};

bool isArea(const QString &surface)
{
    return surface == QLatin1String("read-only history") || surface == QLatin1String("remarks box");
}

// A window of ordinary width holding one surface at a time.
struct Host {
    std::unique_ptr<QWidget> window{new QWidget};
    QVBoxLayout *column = new QVBoxLayout(window.get());

    Host()
    {
        window->resize(900, 700);
        window->show();
    }
    ~Host() { QToolTip::hideText(); }

    void clear()
    {
        QToolTip::hideText();
        for (OVModal *m : OVModal::shownIn(window.get()))
            delete m;
        while (QLayoutItem *item = column->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }

    // Puts the surface with text in the window and shows it, as the user sees it.
    Shown show(const QString &surface, const QString &text)
    {
        clear();
        Shown out;
        if (surface == QLatin1String("detail card banner")) {
            auto *page = new OVRegisterEditorPage(QStringLiteral("W500 Ασθενής"), QStringLiteral("form"), new QWidget,
                                                  OVEditorSource());
            column->addWidget(page);
            page->showBanner(text, false);
            out.texts << page->bannerText();
            out.whole = page->banner()->findChild<OVWholeTextButton *>();
        } else if (surface == QLatin1String("dataset detail line")) {
            auto *line = new OVLabel(false, QStringLiteral("Παρατηρήσεις"), text, 8);
            column->addWidget(line);
            out.texts << line->valueLabel()->text();
            out.whole = line->wholeTextButton();
        } else if (surface == QLatin1String("display field")) {
            auto *field = new OVDisplayField(QStringLiteral("Σχόλια"), text);
            column->addWidget(field);
            out.texts << field->valueLabel()->text();
            out.whole = field->wholeTextButton();
        } else if (surface == QLatin1String("grid cell")) {
            auto *view = new QTableView;
            auto *model = new OVRecordsModel({ListField(QStringLiteral("Σχόλια"), QStringLiteral("notes"))}, view);
            model->setTooltips(true);
            model->setRows({Json{{"notes", text.toStdString()}}});
            view->setModel(model);
            column->addWidget(view);
            const QModelIndex cell = model->index(0, 0);
            const QString tip = model->data(cell, Qt::ToolTipRole).toString();
            out.texts << model->data(cell, Qt::DisplayRole).toString() << tip;
            QToolTip::showText(view->viewport()->mapToGlobal(view->visualRect(cell).center()), tip, view);
        } else if (surface == QLatin1String("card line")) {
            auto *line = new legacy::CardLine(QStringLiteral("Σχόλια:"), text);
            column->addWidget(line);
            out.texts << line->shownValue() << line->findChildren<QLabel *>().last()->toolTip();
        } else if (surface == QLatin1String("card row")) {
            auto *row = new BuildRow(QStringLiteral("notes"), QStringLiteral("Σχόλια:"), text);
            column->addWidget(row);
            out.texts << row->shownValue() << row->findChildren<QLabel *>().last()->toolTip();
        } else if (surface == QLatin1String("card text")) {
            auto *label = new OVElidedLabel(text, 3);
            column->addWidget(label);
            out.texts << label->shownText();
        } else if (surface == QLatin1String("card label")) {
            QLabel *label = ovTextLabel(text, 13);
            column->addWidget(label);
            out.texts << label->text();
        } else if (surface == QLatin1String("read-only history")) {
            auto *field = new widgets::OVText(new TextController(text, window.get()), QStringLiteral("Ιστορικό επικοινωνίας"),
                                              true, false, 4, 4);
            column->addWidget(field);
            out.area = qobject_cast<OVTextArea *>(field->textEdit());
        } else {
            out.area = new OVTextArea;
            out.area->setText(text);
            column->addWidget(out.area, 1);
        }
        settle();
        return out;
    }

    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        window->repaint();
    }

    // Shows the surface, then resizes the window three times.
    qint64 timeToShowAndResize(const QString &surface, const QString &text)
    {
        QElapsedTimer t;
        t.start();
        show(surface, text);
        for (const int width : {600, 1200, 900}) {
            window->resize(width, 700);
            settle();
        }
        return t.elapsed();
    }

    // Opens the whole text of a cut surface.
    OVTextArea *openWhole(OVWholeTextButton *button)
    {
        button->click();
        settle();
        const QList<OVModal *> modals = OVModal::shownIn(window.get());
        return modals.isEmpty() ? nullptr : modals.last()->findChild<OVTextArea *>(QStringLiteral("ovWholeText"));
    }
};

// The longer of two runs: a pause of the machine makes a baseline look slow, never fast.
template <typename F>
qint64 slowerOfTwo(F f)
{
    return std::max(f(), f());
}

} // namespace

class TstBackendTextBounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void surfaces_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("kind");
        for (const QString &surface : kSurfaces)
            for (const char *kind : {"in one line", "without a space"})
                QTest::addRow("%s, 1 M characters %s", qPrintable(surface), kind) << surface << QString::fromLatin1(kind);
    }

    // The surface shows the text's start as a bounded head; where it was cut,
    // the whole is a press away, in a read-only area.
    void boundedWithTheWholeOnRequest_data() { surfaces_data(); }
    void boundedWithTheWholeOnRequest()
    {
        QFETCH(QString, surface);
        QFETCH(QString, kind);
        const QString text = backendText(kind, 1'000'000);
        Host host;
        const Shown shown = host.show(surface, text);
        if (isArea(surface)) {
            QVERIFY(shown.area);
            QCOMPARE(shown.area->text(), text);
            // A copy gives the text as it came, without the blocks it is laid out in.
            shown.area->selectAll();
            shown.area->copy();
            QCOMPARE(QGuiApplication::clipboard()->text(), text);
            return;
        }
        QVERIFY(!shown.texts.isEmpty());
        for (const QString &s : shown.texts) {
            const QString read = readText(s);
            QVERIFY2(read.size() <= kShownTextChars, qPrintable(QStringLiteral("%1 characters shown").arg(read.size())));
            QVERIFY2(read.startsWith(text.left(3)), qPrintable(read.left(100)));
            // Lines as laid out: compared without the spaces and breaks between them.
            const QString start = squeezed(read.left(200)).chopped(1);
            QVERIFY2(squeezed(text.left(400)).startsWith(start), qPrintable(read.left(300)));
        }
        if (!shown.whole)
            return; // a one-line card or a tip: the row's detail holds the whole
        QVERIFY(readText(shown.texts.first()).endsWith(kShownTextCut));
        QVERIFY(shown.whole->isVisibleTo(host.window.get()));
        OVTextArea *area = host.openWhole(shown.whole);
        QVERIFY(area);
        QCOMPARE(area->text(), text);

        // A text within the bounds is shown whole, with nothing to ask for.
        const QString small = backendText(kind, 300);
        const Shown whole = host.show(surface, small);
        QCOMPARE(readText(whole.texts.first()), small);
        QVERIFY(!whole.whole->isVisibleTo(host.window.get()));
    }

    // Showing a megabyte and resizing the window three times takes about as
    // long as with a text within the bounds (a read-only area: as with the
    // same text in short lines), and so does opening it whole.
    void staysFast_data() { surfaces_data(); }
    void staysFast()
    {
        QFETCH(QString, surface);
        QFETCH(QString, kind);
        const QString text = backendText(kind, 1'000'000);
        const QString baseline = isArea(surface) ? backendText(QStringLiteral("in short lines"), 1'000'000)
                                                 : backendText(kind, 3'000);
        Host host;
        host.timeToShowAndResize(surface, baseline); // the first run loads fonts and styles
        const qint64 base = slowerOfTwo([&] { return host.timeToShowAndResize(surface, baseline); });
        const qint64 big = host.timeToShowAndResize(surface, text);
        QVERIFY2(big <= 10 * std::max<qint64>(base, 1) + 20,
                 qPrintable(QStringLiteral("%1 ms against %2 ms for the baseline").arg(big).arg(base)));

        const Shown shown = host.show(surface, text);
        if (!shown.whole)
            return;
        const QString lines = backendText(QStringLiteral("in short lines"), 1'000'000);
        const auto timeToOpen = [&](const QString &whole) {
            const Shown s = host.show(surface, whole);
            QElapsedTimer t;
            t.start();
            host.openWhole(s.whole);
            return t.elapsed();
        };
        timeToOpen(lines);
        const qint64 openLines = slowerOfTwo([&] { return timeToOpen(lines); });
        const qint64 openLine = timeToOpen(text);
        QVERIFY2(openLine <= 4 * std::max<qint64>(openLines, 1) + 20,
                 qPrintable(QStringLiteral("%1 ms to open, against %2 ms for short lines").arg(openLine).arg(openLines)));
    }
};

QTEST_MAIN(TstBackendTextBounds)
#include "tst_backend_text_bounds.moc"

#include "ui/core/ui/ov_shown_text.h"

#include "ui/core/ui/ov_dialog_card.h"
#include "ui/core/ui/ov_modal.h"
#include "utils/shown_text.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Where a block of a long line ends: after a space near the limit when there
// is one, never inside a character.
qsizetype ovBlockEnd(QStringView line, qsizetype from)
{
    qsizetype end = from + OVTextArea::kBlockChars;
    if (end >= line.size())
        return line.size();
    for (qsizetype i = end; i > end - 100; --i)
        if (line[i - 1].isSpace())
            return i;
    while (end > from + 1 && (line[end].isLowSurrogate() || line[end].isMark()))
        --end;
    return end;
}

// What the user copies from a label showing a text from outside: the text as
// written, without the invisible breaks it is shown with (wrappable). The
// label's own copy would give what it shows, so copying by keys, from the
// context menu (ours, in Greek) and into the system's selection by mouse go
// through here while the label shows what it was given.
class OVLabelCopyGuard : public QObject {
public:
    static void attach(QLabel *label, const QString &written, const QString &shown)
    {
        auto *guard = dynamic_cast<OVLabelCopyGuard *>(label->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly));
        if (!guard)
            guard = new OVLabelCopyGuard(label);
        guard->_written = written;
        guard->_shown = shown;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent() || !isCurrent(event->type()))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // The label, not a shortcut of the window, answers its copy keys.
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
                key->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Copy)) {
                copy(QClipboard::Clipboard);
                return true;
            }
            if (key->matches(QKeySequence::SelectAll)) {
                selectAll();
                return true;
            }
            return false;
        }
        case QEvent::ContextMenu:
            showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            return false;
        }
    }

private:
    static inline const QString kName = QStringLiteral("ovLabelCopy");

    explicit OVLabelCopyGuard(QLabel *label) : QObject(label)
    {
        setObjectName(kName);
        label->installEventFilter(this);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection())
            connect(clipboard, &QClipboard::selectionChanged, this, &OVLabelCopyGuard::correctSelection);
    }

    QLabel *label() const { return static_cast<QLabel *>(parent()); }

    bool isCurrent(QEvent::Type type) const
    {
        return (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::ContextMenu)
               && label()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse) && label()->text() == _shown;
    }

    // Where a position of the label's document is in what it shows: a "\r\n"
    // there is one position.
    qsizetype shownIndex(qsizetype position) const
    {
        qsizetype i = 0;
        for (; i < _shown.size() && position > 0; --position)
            i += _shown[i] == u'\r' && i + 1 < _shown.size() && _shown[i + 1] == u'\n' ? 2 : 1;
        return i;
    }

    QString selectedWritten() const
    {
        const qsizetype start = label()->selectionStart();
        if (start < 0)
            return QString();
        const qsizetype from = shownIndex(start);
        const qsizetype to = shownIndex(start + label()->selectedText().size());
        // A label that does not wrap shows the text as it is.
        return _shown == _written ? _written.mid(from, to - from) : writtenBetween(_written, from, to);
    }

    void copy(QClipboard::Mode mode) const
    {
        if (label()->hasSelectedText())
            QGuiApplication::clipboard()->setText(selectedWritten(), mode);
    }

    void selectAll() const
    {
        label()->setSelection(0, int(_shown.size() - _shown.count(QStringLiteral("\r\n"))));
        if (QGuiApplication::clipboard()->supportsSelection())
            copy(QClipboard::Selection);
    }

    void showMenu(const QPoint &at)
    {
        auto *menu = new QMenu(label());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *copyAction = menu->addAction(QStringLiteral("Αντιγραφή"), this, [this] { copy(QClipboard::Clipboard); });
        copyAction->setObjectName(QStringLiteral("edit-copy"));
        copyAction->setShortcut(QKeySequence::Copy);
        copyAction->setEnabled(label()->hasSelectedText());
        QAction *all = menu->addAction(QStringLiteral("Επιλογή όλων"), this, [this] { selectAll(); });
        all->setObjectName(QStringLiteral("select-all"));
        all->setShortcut(QKeySequence::SelectAll);
        menu->popup(at);
    }

    // The label puts what it shows of a selection made by mouse into the
    // system's selection: it is put back as written.
    void correctSelection()
    {
        if (label()->text() != _shown || !label()->hasSelectedText())
            return;
        QClipboard *clipboard = QGuiApplication::clipboard();
        // As the label's copy gives it: lines apart, no-break spaces plain.
        const QString shown =
            label()->selectedText().replace(QChar::ParagraphSeparator, u'\n').replace(QChar::Nbsp, u' ');
        const QString written = selectedWritten();
        if (written != shown && clipboard->text(QClipboard::Selection) == shown)
            clipboard->setText(written, QClipboard::Selection);
    }

    QString _written;
    QString _shown;
};

} // namespace

OVTextArea::OVTextArea(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void OVTextArea::setText(const QString &text)
{
    _text = text;
    _continues.clear();
    QString blocks;
    blocks.reserve(text.size() + text.size() / kBlockChars + 1);
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        // Where the document starts a block of its own: "\n", "\r\n", "\r" or a paragraph separator.
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != QLatin1Char('\n') && text[lineEnd] != QLatin1Char('\r') &&
               text[lineEnd] != QChar::ParagraphSeparator)
            ++lineEnd;
        const qsizetype breakSize = QStringView(text).sliced(lineEnd).startsWith(u"\r\n") ? 2 : 1;
        const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
        qsizetype from = 0;
        do {
            const qsizetype end = ovBlockEnd(line, from);
            if (!_continues.isEmpty() || from > 0)
                blocks += QLatin1Char('\n');
            _continues << (from > 0);
            blocks += line.sliced(from, end - from);
            from = end;
        } while (from < line.size());
        lineStart = lineEnd + breakSize;
    }
    setPlainText(blocks);
}

QMimeData *OVTextArea::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return QPlainTextEdit::createMimeDataFromSelection();
    auto *data = new QMimeData;
    data->setText(shownBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

QString OVTextArea::shownBetween(int start, int end) const
{
    QString out;
    for (QTextBlock b = document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        const int from = qMax(start, b.position()) - b.position();
        const int to = qMin(end, b.position() + b.length() - 1) - b.position();
        if (b.position() > start && !_continues.value(b.blockNumber()))
            out += QLatin1Char('\n');
        out += b.text().mid(from, qMax(0, to - from));
    }
    return out;
}

OVModal *ovShowWholeText(QWidget *from, const QString &title, const QString &text)
{
    QWidget *window = from ? from->window() : nullptr;
    if (!window)
        return nullptr;
    QFrame *card = ovDialogFrame(title.isEmpty() ? OVWholeTextButton::kText : title);
    auto *col = static_cast<QVBoxLayout *>(card->layout());
    auto *area = new OVTextArea(card);
    area->setObjectName(QStringLiteral("ovWholeText"));
    area->setFrameShape(QFrame::NoFrame);
    // The modal sizes the card by its hint: the area carries it.
    area->setFixedSize(qBound(240, window->width() - 128, 720), qMax(120, window->height() - 260));
    area->setText(text);
    col->addWidget(area, 1);
    auto *close = new QPushButton(QStringLiteral("Κλείσιμο"), card);
    close->setFlat(true);
    col->addWidget(close, 0, Qt::AlignRight);
    auto *modal = new OVModal(window, card, OVModal::Placement::Center, true);
    QObject::connect(close, &QPushButton::clicked, modal, &OVModal::close);
    close->setFocus();
    return modal;
}

const QString OVWholeTextButton::kText = QStringLiteral("Όλο το κείμενο");

OVWholeTextButton::OVWholeTextButton(QWidget *parent) : QPushButton(kText, parent)
{
    setObjectName(QStringLiteral("ovWholeTextButton"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
    connect(this, &QPushButton::clicked, this, [this] { ovShowWholeText(this, _title, _text); });
}

void OVWholeTextButton::setWholeText(const QString &text, const QString &title)
{
    _text = text;
    _title = title;
    setVisible(shownHeadIsCut(text));
}

void ovShowText(QLabel *label, const QString &text, OVWholeTextButton *button)
{
    const QString head = shownHead(text);
    const QString shown = label->wordWrap() ? wrappable(head) : head;
    label->setText(shown);
    OVLabelCopyGuard::attach(label, head, shown);
    if (button)
        button->setWholeText(text);
}

#include "moc_ov_shown_text.cpp"

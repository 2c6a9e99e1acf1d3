#include "ui/core/ui/ov_shown_text.h"

#include "ui/core/ui/ov_dialog_card.h"
#include "ui/core/ui/ov_modal.h"
#include "utils/shown_text.h"

#include <QFrame>
#include <QLabel>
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
    label->setText(label->wordWrap() ? shownWrappedHead(text) : shownHead(text));
    if (button)
        button->setWholeText(text);
}

#include "moc_ov_shown_text.cpp"

/*
 * Cuts text to a width and a number of lines and paints the result with an ellipsis. Height and
 * painting both take their lines from linesFor(), which keeps the last cut and calls layOutLines()
 * when the width or the text differs. Other changes that affect the cut, such as the font or the
 * line limit, must reset _cutWidth.
 */
#include "ui/core/widgets/ov_elided_label.h"

#include "utils/shown_text.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace {

const QChar kOVEllipsis(0x2026);

// What can be shown of text on a few lines: its head. A text of a megabyte
// is never laid out or measured whole.
QString ovShownPart(const QString &text)
{
    return text.size() > kShownTextChars ? text.left(kShownTextChars) : text;
}

// A laid-out line without the break or the spaces it ended on.
QString ovLineText(const QString &text, int start, int length)
{
    QString line = text.mid(start, length);
    while (!line.isEmpty() && (line.back() == QLatin1Char('\n') || line.back().isSpace()))
        line.chop(1);
    return line;
}

} // namespace

QString ovElidedLine(const QFontMetrics &fm, const QString &text, int width)
{
    const QString shown = ovShownPart(text);
    // An ellipsis is added here when the head leaves text out, as elidedText() cannot know of the
    // missing rest.
    if (width <= 1)
        return shown.size() < text.size() ? shown + kOVEllipsis : shown;
    return fm.elidedText(shown.size() < text.size() ? shown + kOVEllipsis : shown, Qt::ElideRight, width);
}

OVElidedLabel::OVElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(text, parent), _maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(_maxLines > 1);
    setSizePolicy(policy);
}

// The kept cut is compared by width and text alone, so a new limit has to discard it. The size
// policy follows, since only several lines make the height depend on the width.
void OVElidedLabel::setMaxLines(int lines)
{
    _maxLines = std::max(1, lines);
    _cutWidth = -1;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void OVElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        _cutWidth = -1;
    QLabel::changeEvent(event);
}

QStringList OVElidedLabel::linesFor(int width) const
{
    // The text is compared, not watched: QLabel::setText is not virtual.
    if (width != _cutWidth || _cutText != text()) {
        _cutLines = layOutLines(width);
        _cutText = text();
        _cutWidth = width;
    }
    return _cutLines;
}

QStringList OVElidedLabel::layOutLines(int width) const
{
    const QString full = ovShownPart(text());
    const bool cut = full.size() < text().size();
    QStringList lines;
    if (full.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(font());
    // The layout breaks at line separators, not at "\n"; the positions stay.
    QString laidOut = full;
    // One character replaces one character, so the layout's positions can be used on full.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < _maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == _maxLines - 1) {
            // The last line allowed shows what fits of the rest.
            const QString rest = full.mid(line.textStart());
            const qsizetype brk = rest.indexOf(QLatin1Char('\n'));
            const QString shown = brk < 0 ? (cut ? rest + kOVEllipsis : rest) : rest.left(brk) + kOVEllipsis;
            lines << fm.elidedText(shown, Qt::ElideRight, width);
            break;
        }
        lines << ovLineText(full, line.textStart(), line.textLength());
    }
    layout.endLayout();
    // The head ran out before the line limit, so the loop has not marked the cut yet.
    if (cut && lines.size() < _maxLines && !lines.isEmpty())
        lines.last() = fm.elidedText(lines.last() + kOVEllipsis, Qt::ElideRight, width);
    return lines;
}

// A single line needs no layout. Three lines at a spacing of 16 with margins of 2 above and below
// give 3 * 16 + 4 = 52; an empty text keeps the height of one line.
int OVElidedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const qsizetype lines = _maxLines == 1 ? 1 : std::max<qsizetype>(1, linesFor(width - m.left() - m.right()).size());
    return int(lines) * fontMetrics().lineSpacing() + m.top() + m.bottom();
}

QSize OVElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    int widest = 0;
    for (const QString &part : ovShownPart(text()).split(QLatin1Char('\n')))
        widest = std::max(widest, fontMetrics().horizontalAdvance(part));
    const int width = widest + m.left() + m.right() + 1;
    return QSize(width, heightForWidth(width));
}

// Room for the ellipsis on one line, so a layout may shrink the label far below its text.
QSize OVElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(kOVEllipsis) + m.left() + m.right(), fontMetrics().lineSpacing() + m.top() + m.bottom());
}

void OVElidedLabel::paintEvent(QPaintEvent *event)
{
    // The frame and a style sheet's background, then the cut lines.
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const int step = fontMetrics().lineSpacing();
    const QStringList lines = linesFor(area.width());
    const int height = int(lines.size()) * step;
    int y = area.top();
    // Two lines of 16 in an area 100 high start (100 - 32) / 2 = 34 below its top. The floor of 0
    // keeps the first line visible when the lines are taller than the area.
    if (alignment() & Qt::AlignVCenter)
        y += std::max(0, (area.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        y += std::max(0, area.height() - height);
    for (const QString &line : lines) {
        p.drawText(QRect(area.left(), y, area.width(), step), int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += step;
    }
}

#include "moc_ov_elided_label.cpp"

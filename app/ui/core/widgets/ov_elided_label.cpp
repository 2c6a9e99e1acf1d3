#include "ui/core/widgets/ov_elided_label.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

OVElidedLabel::OVElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), _maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, _maxLines > 1 ? QSizePolicy::Minimum : QSizePolicy::Preferred);
}

QStringList OVElidedLabel::shownLines(int width) const
{
    if (width < 0)
        width = contentsRect().width();
    const QFontMetrics fm = fontMetrics();
    const QString whole = text();
    if (_maxLines == 1 || width <= 0)
        return {fm.elidedText(QString(whole).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, std::max(width, 1))};
    QStringList out;
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (out.size() == _maxLines - 1) {
            // The last line takes whatever is left, cut to fit.
            QString rest = whole.mid(line.textStart()).trimmed();
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            out << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (out.isEmpty())
        out << QString();
    return out;
}

int OVElidedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int lines = int(shownLines(width - m.left() - m.right()).size());
    return lines * fontMetrics().lineSpacing() + m.top() + m.bottom();
}

QSize OVElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Rounded up: a width one fraction short of the text would cut it.
    const QString first = _maxLines == 1 ? QString(text()).replace(QLatin1Char('\n'), QLatin1Char(' ')) : text().section(QLatin1Char('\n'), 0, 0);
    const int w = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(first))) + 1 + m.left() + m.right();
    const int h = (_maxLines > 1 && width() > 0 ? heightForWidth(width()) : fontMetrics().lineSpacing() + m.top() + m.bottom());
    return {w, h};
}

QSize OVElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {1, fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

void OVElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    const QRect r = contentsRect();
    const QStringList lines = shownLines(r.width());
    const int spacing = fontMetrics().lineSpacing();
    const int block = int(lines.size()) * spacing;
    int y = r.top();
    if (alignment() & Qt::AlignVCenter)
        y += std::max(0, (r.height() - block) / 2);
    else if (alignment() & Qt::AlignBottom)
        y += std::max(0, r.height() - block);
    const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
    for (const QString &line : lines) {
        p.drawText(QRect(r.left(), y, r.width(), spacing), horizontal | Qt::AlignVCenter, line);
        y += spacing;
    }
}

#include "moc_ov_elided_label.cpp"

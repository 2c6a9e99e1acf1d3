#include "ui/core/widgets/ov_label.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_shown_text.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

OVLabel::OVLabel(bool required, const QString &label, const QString &value, std::optional<int> maxLines, QWidget *parent)
    : QWidget(parent)
{
    const QColor accent = OVColors::forRequired(required);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette cp = caption->palette();
    cp.setColor(QPalette::WindowText, accent);
    caption->setPalette(cp);
    col->addWidget(caption);
    col->addSpacing(6);

    // The value came from the backend or the user: shown as written, and
    // of a text of any length, its head (the whole on request).
    _value = new QLabel;
    _value->setTextFormat(Qt::PlainText);
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _value->setWordWrap(true);
    _whole = new OVWholeTextButton(this);
    ovShowText(_value, value, _whole);
    _value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QFont body = OVTheme::bodyLarge();
    _value->setFont(body);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(_value);
    _scroll->viewport()->setAutoFillBackground(false);
    _value->setAutoFillBackground(false);
    if (maxLines) {
        const qreal px = body.pixelSize() > 0 ? body.pixelSize() : 14;
        _limit = maxValueHeight(px, kLineHeight, *maxLines);
    }
    // The area is as tall as the value, up to the limit (see fitValue).
    _scroll->setFixedHeight(_limit > 0 ? std::min(_limit, _value->sizeHint().height()) : _value->sizeHint().height());
    col->addWidget(_scroll);
    col->addWidget(_whole, 0, Qt::AlignLeft);
    col->addSpacing(6);

    auto *rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rp = rule->palette();
    rp.setColor(QPalette::Window, accent);
    rule->setPalette(rp);
    col->addWidget(rule);
}

int OVLabel::maxValueHeight(qreal fontPx, qreal lineHeight, int maxLines)
{
    return int(std::floor(fontPx * lineHeight * maxLines));
}

bool OVLabel::scrolls() const
{
    return _scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

// A value that fits shows whole, with no scroll bar; only one taller than the
// limit scrolls, and then the bar is live.
void OVLabel::fitValue()
{
    const auto heightAt = [this](int w) {
        return _value->hasHeightForWidth() ? _value->heightForWidth(w) : _value->sizeHint().height();
    };
    int h = heightAt(width());
    const bool over = _limit > 0 && h > _limit;
    if (over)
        h = _limit;
    _scroll->setVerticalScrollBarPolicy(over ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (h > 0 && h != _scroll->height())
        _scroll->setFixedHeight(h);
}

void OVLabel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fitValue();
}

#include "moc_ov_label.cpp"

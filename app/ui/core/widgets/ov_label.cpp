#include "ui/core/widgets/ov_label.h"

#include "ui/core/themes/ov_theme.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

OVLabel::OVLabel(bool required, const QString &label, const QString &value, std::optional<int> maxLines, QWidget *parent)
    : QWidget(parent)
{
    const QColor accent = OVColors::forRequired(required);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *caption = new QLabel(label, this);
    caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette cp = caption->palette();
    cp.setColor(QPalette::WindowText, accent);
    caption->setPalette(cp);
    col->addWidget(caption);
    col->addSpacing(6);

    _value = new QLabel(value);
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _value->setWordWrap(true);
    _value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QFont body = OVTheme::bodyLarge();
    _value->setFont(body);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(_value);
    _scroll->viewport()->setAutoFillBackground(false);
    _value->setAutoFillBackground(false);
    _limited = maxLines.has_value();
    if (maxLines) {
        const qreal px = body.pixelSize() > 0 ? body.pixelSize() : 14;
        _scroll->setMaximumHeight(maxValueHeight(px, kLineHeight, *maxLines));
    } else {
        // No limit: the area is as tall as the whole value (see resizeEvent).
        _scroll->setFixedHeight(_value->sizeHint().height());
    }
    col->addWidget(_scroll);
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

void OVLabel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (_limited)
        return;
    const int w = _scroll->viewport()->width();
    const int h = _value->hasHeightForWidth() ? _value->heightForWidth(w) : _value->sizeHint().height();
    if (h > 0 && h != _scroll->height())
        _scroll->setFixedHeight(h);
}

#include "moc_ov_label.cpp"

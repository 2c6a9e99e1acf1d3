/*
 * Sizes and paints a labelled on/off row, while QAbstractButton supplies the checked state, the
 * clicks and the key handling. The size hints, trackRect() and paintEvent() share the same padding
 * and kTrack, so a change to the spacing has to be made in all of them.
 */
#include "ui/core/widgets/ov_switch.h"

#include "ui/core/themes/ov_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kOVSwitchPadding = 12;
constexpr int kOVSwitchHeight = 48;
} // namespace

OVSwitch::OVSwitch(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize OVSwitch::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // The 16 is the gap between text and track that paintEvent keeps too: a text 100 wide gives 12
    // + 100 + 16 + 52 + 12 = 192.
    return {kOVSwitchPadding + textWidth + 16 + kTrack.width() + kOVSwitchPadding, kOVSwitchHeight};
}

// Leaves out the text, which is elided when the row gets narrower than its hint.
QSize OVSwitch::minimumSizeHint() const { return {2 * kOVSwitchPadding + kTrack.width(), kOVSwitchHeight}; }

QRect OVSwitch::trackRect() const
{
    return QRect(QPoint(width() - kOVSwitchPadding - kTrack.width(), (height() - kTrack.height()) / 2), kTrack);
}

void OVSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect track = trackRect();
    // In a row 300 wide the track starts at 236, so the text gets 236 - 16 - 12 = 208.
    const QRect textRect(kOVSwitchPadding, 0, track.left() - 16 - kOVSwitchPadding, height());
    p.setPen(isEnabled() ? OVColors::onSurface() : OVColors::outline());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));

    // Material's switch: a filled track with a large light thumb at the end
    // when on, an outlined track with a small dark thumb at the start when off.
    const QRectF t = QRectF(track).adjusted(1, 1, -1, -1);
    // The inset leaves 50 by 30, room for the 2 px outline inside the track, and so a radius of
    // 15.
    const qreal radius = t.height() / 2;
    const bool on = isChecked();
    p.setPen(on ? Qt::NoPen : QPen(OVColors::outline(), 2));
    p.setBrush(on ? OVColors::primary() : OVColors::surfaceVariant());
    p.drawRoundedRect(t, radius, radius);
    const qreal thumb = on ? 24 : 16;
    const QPointF centre(on ? t.right() - radius : t.left() + radius, t.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(on ? OVColors::onPrimary() : OVColors::outline());
    p.drawEllipse(centre, thumb / 2, thumb / 2);
    if (hasFocus()) {
        p.setPen(QPen(OVColors::primary(), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }
}

#include "moc_ov_switch.cpp"

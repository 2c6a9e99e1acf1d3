/*
 * Lays out a caption and a selectable value label in a row or a column, then fills the value
 * through setValue. Both layouts hold the same three widgets, so a later setValue need not know
 * which one was chosen.
 */
#include "ui/core/ui/ov_display_field.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_shown_text.h"

#include <QBoxLayout>
#include <QLabel>

namespace {
// Only the text role changes, on a copy of the label's palette, so its other colours stay.
void colour(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}
} // namespace

OVDisplayField::OVDisplayField(const QString &title, const QString &value, std::optional<QColor> color,
                               bool inlineLayout, QWidget *parent)
    : QWidget(parent), _caption(new QLabel(title, this)), _value(new QLabel(this))
{
    _whole = new OVWholeTextButton(this);
    _caption->setTextFormat(Qt::PlainText);
    _value->setTextFormat(Qt::PlainText);
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colour(_caption, OVColors::caption());
    if (inlineLayout) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        row->addWidget(_caption);
        // The stretch gives the value the spare width, while the caption has none.
        row->addWidget(_value, 1);
        row->addWidget(_whole, 0, Qt::AlignTop);
        colour(_value, color.value_or(OVColors::kitBlue()));
    } else {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(8, 8, 8, 8);
        col->setSpacing(2);
        QFont cf = _caption->font();
        cf.setPixelSize(12);
        _caption->setFont(cf);
        col->addWidget(_caption);
        col->addWidget(_value);
        col->addWidget(_whole, 0, Qt::AlignLeft);
        colour(_value, OVColors::kitBlue());
    }
    _value->setWordWrap(true);
    // Comes last because it passes on both the value label and the button, which must exist by
    // then.
    setValue(value);
}

// A record's value: its head, the whole on request.
void OVDisplayField::setValue(const QString &value) { ovShowText(_value, value, _whole); }

#include "moc_ov_display_field.cpp"

/*
 * Switches between two child widgets as the link comes and goes: the empty field and the card.
 * setValue() stores the link, fills the label and sets which of the two is visible; the
 * constructor ends with it, so the first state takes the same path. A click on the button only
 * emits the stored link, and opening it is left to the receiver.
 */
#include "ui/core/widgets/ov_link_field.h"

#include "ui/core/ui/ov_section_heading.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "utils/shown_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

OVLinkField::OVLinkField(const QString &label, QWidget *parent)
    : QWidget(parent), _empty(new OVDisplayField(label, QString(), std::nullopt, false, this)), _card(new QFrame(this)),
      _linkLabel(new QLabel(_card)), _open(new QPushButton(QStringLiteral("Άνοιγμα"), _card))
{
    _linkLabel->setTextFormat(Qt::PlainText);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_empty);
    // Lined up with the kit's fields, which keep 8 pixels on each side.
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(8, 4, 8, 4);
    cardRow->addWidget(_card);
    outer->addLayout(cardRow);
    _card->setObjectName(QStringLiteral("ovLinkCard"));
    _card->setStyleSheet(QStringLiteral("#ovLinkCard { background: %1; border-radius: 8px; }")
                             .arg(OVColors::surfaceVariant().name()));
    auto *col = new QVBoxLayout(_card);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(4);
    col->addWidget(ovTextLabel(label, 14, QFont::Medium, _card));
    auto *row = new QHBoxLayout;
    _linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _linkLabel->setTextFormat(Qt::PlainText);
    _linkLabel->setWordWrap(true);
    _linkLabel->setMinimumWidth(0);
    // Ignored takes the text's width out of the layout: a long link with no place to wrap cannot
    // push the button aside or widen the page.
    _linkLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(_linkLabel, 1);
    _open->setIcon(OVIcons::icon(QStringLiteral("open_in_new"), OVColors::primary()));
    _open->setFlat(true);
    _open->setCursor(Qt::PointingHandCursor);
    row->addWidget(_open);
    col->addLayout(row);
    connect(_open, &QPushButton::clicked, this, [this] { Q_EMIT openRequested(_link); });
    setValue(QString());
}

void OVLinkField::setValue(const QString &link)
{
    // The second test matters for the constructor's call: _link is already empty there, but the
    // card is not hidden yet, so the call must go on to hide it.
    if (link == _link && (_card->isHidden() == link.isEmpty()))
        return;
    // Kept whole, since value() and openRequested use this and not the label's text, which may be
    // only the head.
    _link = link;
    // A link is copied from here: its head, with no invisible breaks (the
    // label takes only the width it is given).
    _linkLabel->setText(shownHead(link));
    _empty->setVisible(link.isEmpty());
    _card->setVisible(!link.isEmpty());
}

#include "moc_ov_link_field.cpp"

/*
 * Builds the white rounded card of a dialog: ovDialogFrame() makes the frame with its title, and
 * ovDialogCard() adds a selectable, wrapping text below it. Callers append further rows, such as
 * buttons, to the card's vertical layout.
 */
#include "ui/core/ui/ov_dialog_card.h"

#include "ui/core/ui/ov_shown_text.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

QFrame *ovDialogFrame(const QString &title)
{
    // Made without a parent, so the caller has to place it in a widget or delete it.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("ovDialog"));
    card->setStyleSheet(QStringLiteral("#ovDialog { background: white; border-radius: 28px; }"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(16);
    auto *titleLabel = new QLabel(title, card);
    // Markup in a title is shown literally.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setObjectName(QStringLiteral("ovDialogTitle"));
    QFont tf = titleLabel->font();
    tf.setPixelSize(24);
    titleLabel->setFont(tf);
    col->addWidget(titleLabel);
    return card;
}

QFrame *ovDialogCard(const QString &title, const QString &text)
{
    QFrame *card = ovDialogFrame(title);
    auto *textLabel = new QLabel(card);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setObjectName(QStringLiteral("ovDialogText"));
    textLabel->setWordWrap(true);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ovShowText(textLabel, text);
    // Depends on ovDialogFrame() installing a QVBoxLayout.
    static_cast<QVBoxLayout *>(card->layout())->addWidget(textLabel);
    return card;
}

/*
 * Keeps the lines as given apart from the lines left after filtering, and builds one label for
 * each line of their head. Both setters end in setLines, which filters, compares with what is
 * shown, rebuilds the labels if needed and sets the card's visibility.
 */
#include "ui/core/ui/ov_message_card.h"

#include "ui/core/ui/ov_shown_text.h"
#include "utils/shown_text.h"

#include <QLabel>
#include <QVBoxLayout>

OVMessageCard::OVMessageCard(const QString &title, const QColor &background, QWidget *parent)
    : QFrame(parent), _background(background), _title(new QLabel(title, this))
{
    _title->setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("ovMessageCard"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    setPalette(p);
    // The rule names this object, so the labels inside do not take on the background and rounded
    // corners.
    setStyleSheet(QStringLiteral("#ovMessageCard { background: %1; border-radius: 12px; }").arg(background.name()));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 12, 16, 12);
    _column->setSpacing(4);
    QFont f = _title->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    _title->setFont(f);
    _column->addWidget(_title);
    setVisible(false);
}

QString OVMessageCard::title() const { return _title->text(); }

void OVMessageCard::setWithheld(const QStringList &texts)
{
    _withheld = texts;
    // Filters the full given list again, so a line that is no longer withheld comes back.
    setLines(_given);
}

void OVMessageCard::setLines(const QStringList &given)
{
    _given = given;
    QStringList lines;
    for (const QString &line : given)
        if (!_withheld.contains(line))
            lines << line;
    // Unchanged lines keep their labels, and with them any text the user has selected.
    if (lines == _lines && !_lineLabels.isEmpty() == !lines.isEmpty())
        return;
    _lines = lines;
    // Deleting a label also takes it out of the layout.
    qDeleteAll(_lineLabels);
    _lineLabels.clear();
    // A server may send any number of messages of any length: their head is shown.
    for (const QString &line : shownHeadLines(lines)) {
        auto *label = new QLabel(this);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setTextFormat(Qt::PlainText);
        ovShowText(label, line);
        _column->addWidget(label);
        _lineLabels << label;
    }
    setVisible(!lines.isEmpty());
}

#include "moc_ov_message_card.cpp"

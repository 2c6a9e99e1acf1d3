#include "ui/screens/data_set_card_parts.h"

#include "ui/core/themes/ov_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace legacy {

namespace {

// One line that ends with an ellipsis when it does not fit; text() stays whole.
class CardElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return QSize(1, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

} // namespace

QWidget *cardHalves(QWidget *left, QWidget *right)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return line;
}

QWidget *cardIconText(const QString &icon, const QColor &color, int iconSize, const QString &text, int pixelSize,
                      int maxLines, bool bold)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(OVIcons::label(icon, color, iconSize), 0, Qt::AlignTop);
    QLabel *label = maxLines <= 1 ? new CardElidedLabel(text) : new QLabel(text);
    label->setObjectName(QStringLiteral("DataSetCardText"));
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (maxLines > 1) {
        label->setWordWrap(true);
        label->setMaximumHeight(QFontMetrics(f).lineSpacing() * maxLines);
    }
    row->addWidget(label, 1);
    return line;
}

QWidget *cardDivider()
{
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    return rule;
}

QString cardOrNa(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

} // namespace legacy

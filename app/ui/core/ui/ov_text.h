#pragma once

#include <QLabel>

namespace ui {

// A plain text with 8 pixels around it.
class OVText : public QLabel {
    Q_OBJECT
public:
    explicit OVText(const QString &text, Qt::Alignment textAlign = Qt::AlignLeading | Qt::AlignVCenter, QWidget *parent = nullptr)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(textAlign);
        setContentsMargins(8, 8, 8, 8);
    }
};

} // namespace ui

#pragma once

#include <QLabel>

// A section heading of the wizard: medium title style, black at 54 %.
class OVHeader : public QLabel {
    Q_OBJECT
public:
    explicit OVHeader(const QString &text, QWidget *parent = nullptr) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        QFont f = font();
        f.setPixelSize(16);
        f.setWeight(QFont::Medium);
        setFont(f);
        setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 138);"));
    }
};

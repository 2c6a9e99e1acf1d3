#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

// A plain-text label of the case pages in one size, weight and colour.
template <typename Label = QLabel>
Label *n314Label(const QString &text, int pointSize, bool bold, const QColor &color)
{
    auto *l = new Label(text);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

#pragma once

#include <QColor>
#include <QFrame>
#include <QStringList>

class QLabel;
class QVBoxLayout;

// A card of messages in one colour role: the title in the small title style
// and one text per line under it, as far as their head reaches
// (shownHeadLines). With no lines the card is hidden, so a page can keep one
// per message list and just hand it the current lines.
class OVMessageCard : public QFrame {
    Q_OBJECT
public:
    OVMessageCard(const QString &title, const QColor &background, QWidget *parent = nullptr);

    void setLines(const QStringList &lines);
    // The lines shown: those given, but for the withheld ones.
    const QStringList &lines() const { return _lines; }
    // Lines the card never shows, as another part of the page says them.
    void setWithheld(const QStringList &texts);
    QString title() const;
    QColor background() const { return _background; }
    // The labels of the lines, in order.
    QList<QLabel *> lineLabels() const { return _lineLabels; }

private:
    QColor _background;
    QLabel *_title;
    QVBoxLayout *_column;
    QStringList _given;
    QStringList _withheld;
    QStringList _lines;
    QList<QLabel *> _lineLabels;
};

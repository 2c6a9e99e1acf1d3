#pragma once

#include <QWidget>

class OVDisplayField;
class QFrame;
class QLabel;
class QPushButton;

// A record's link: with no link, a read-only field with the label and empty
// text; otherwise a card with the label, the link as selectable text and
// "Άνοιγμα", which asks the page to open it (openRequested).
class OVLinkField : public QWidget {
    Q_OBJECT
public:
    explicit OVLinkField(const QString &label, QWidget *parent = nullptr);

    void setValue(const QString &link);
    QString value() const { return _link; }
    // Shown while there is no link.
    OVDisplayField *emptyField() const { return _empty; }
    // Shown while there is one.
    QFrame *card() const { return _card; }
    QLabel *linkLabel() const { return _linkLabel; }
    QPushButton *openButton() const { return _open; }

Q_SIGNALS:
    void openRequested(const QString &link);

private:
    QString _link;
    OVDisplayField *_empty;
    QFrame *_card;
    QLabel *_linkLabel;
    QPushButton *_open;
};

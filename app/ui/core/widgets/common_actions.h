#pragma once

#include <QColor>
#include <QToolButton>
#include <QWidget>

// Contact buttons: with a value they copy it to the clipboard and hand it on
// (e-mail: opens a mailto: link; telephones: show the number in a snack bar);
// without one they say so in a snack bar. A missing value counts as empty.
class OVActionEmail : public QToolButton {
    Q_OBJECT
public:
    explicit OVActionEmail(const QString &address, QWidget *parent = nullptr);
    QString iconName() const;
};

class OVActionPhone : public QToolButton {
    Q_OBJECT
public:
    explicit OVActionPhone(const QString &address, QWidget *parent = nullptr);
    QString iconName() const;
};

class OVActionMobile : public QToolButton {
    Q_OBJECT
public:
    explicit OVActionMobile(const QString &address, QWidget *parent = nullptr);
    QString iconName() const;
};

// A telephone button and an e-mail button side by side, in equal halves.
class EmailPhoneRow : public QWidget {
    Q_OBJECT
public:
    EmailPhoneRow(const QString &phone, const QString &email, QWidget *parent = nullptr);
    QToolButton *phoneButton() const { return _phone; }
    QToolButton *emailButton() const { return _email; }
    void _handlePhoneTap();
    void _handleEmailTap();

private:
    QString _phoneNumber, _emailAddress;
    QToolButton *_phone, *_email;
};

// The family paediatrician's and the attending doctor's telephones.
class PhonesRow : public QWidget {
    Q_OBJECT
public:
    PhonesRow(const QString &familyPhone, const QString &attendingPhone, QWidget *parent = nullptr);
    QToolButton *familyButton() const { return _family; }
    QToolButton *attendingButton() const { return _attending; }
    static void _handlePhoneTap(const QString &trimmedNumber);

private:
    QWidget *side(const QString &phone, const QString &label, const QColor &activeColor, QToolButton **button);
    QToolButton *_family = nullptr, *_attending = nullptr;
};

// One line of a list card: icon, bold title, value cut with an ellipsis.
class BuildRow : public QWidget {
    Q_OBJECT
public:
    BuildRow(const QString &icon, const QString &title, const QString &value, qreal fontSize = 13,
             bool boldValue = false, bool gapBelow = false, const QColor &color = QColor(0x1B, 0x5B, 0xBB),
             QWidget *parent = nullptr);
    QString shownValue() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void elide();
    class QLabel *_value;
    QString _full;
};

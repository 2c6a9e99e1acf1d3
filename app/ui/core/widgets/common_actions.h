#pragma once

#include <QColor>
#include <QToolButton>
#include <QWidget>

class QUrl;

// A contact button: its icon and colour say whether there is a value. With
// one, a tap copies it to the clipboard and hands it on: a link made from it
// is opened, or else the value shows in a snack bar. Without one, a tap says
// `missing` in a snack bar, or the button is disabled when there is no such
// text. A missing value counts as empty.
class OVContactButton : public QToolButton {
    Q_OBJECT
public:
    struct Look {
        QString icon;
        QString emptyIcon;
        QColor color;
        QString missing;
        QUrl (*link)(const QString &) = nullptr;
    };
    static const Look kEmail;       // opens a mailto: link
    static const Look kPhone;       // the landline
    static const Look kMobile;
    static const Look kDoctorPhone; // the doctor's telephone

    OVContactButton(const QString &value, const Look &look, QWidget *parent = nullptr);
    QString iconName() const;
    // What a tap does, for a value (empty or not) and a look.
    static void tap(const QString &value, const Look &look);
};

// The kit's contact buttons of their kind.
class OVActionEmail : public OVContactButton {
    Q_OBJECT
public:
    explicit OVActionEmail(const QString &address, QWidget *parent = nullptr) : OVContactButton(address, kEmail, parent) {}
};

class OVActionPhone : public OVContactButton {
    Q_OBJECT
public:
    explicit OVActionPhone(const QString &address, QWidget *parent = nullptr) : OVContactButton(address, kPhone, parent) {}
};

class OVActionMobile : public OVContactButton {
    Q_OBJECT
public:
    explicit OVActionMobile(const QString &address, QWidget *parent = nullptr) : OVContactButton(address, kMobile, parent) {}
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
    OVContactButton *_phone, *_email;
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

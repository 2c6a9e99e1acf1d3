#include "ui/core/widgets/common_actions.h"
#include "ui/core/ui/ov_plain_text.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_elided_label.h"
#include "utils/snackbar_service.h"
#include "utils/url_launcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

void styleButton(QToolButton *b, const QString &name, const QColor &c)
{
    b->setIcon(OVIcons::icon(name, c, 24));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("ovIcon", name);
}

void copyAndShow(const QString &number)
{
    QGuiApplication::clipboard()->setText(number);
    SnackbarService::show(number);
}

void copyAndMail(const QString &address)
{
    QGuiApplication::clipboard()->setText(address);
    UrlLauncher::launch(UrlLauncher::mailto(address)); // not awaited; its outcome does not matter
}

const QString kNoEmail = QStringLiteral("Δεν έχει καταχωρηθεί email");
const QString kNoDoctorPhone = QStringLiteral("Δεν έχει καταχωρηθεί τηλέφωνο ιατρίου");

} // namespace

OVActionEmail::OVActionEmail(const QString &address, QWidget *parent) : QToolButton(parent)
{
    const bool has = !address.isEmpty();
    styleButton(this, has ? QStringLiteral("email") : QStringLiteral("unsubscribe"), has ? OVColors::blue() : OVColors::grey());
    connect(this, &QToolButton::clicked, this, [address] {
        if (address.isEmpty())
            SnackbarService::show(kNoEmail);
        else
            copyAndMail(address);
    });
}
QString OVActionEmail::iconName() const { return property("ovIcon").toString(); }

OVActionPhone::OVActionPhone(const QString &address, QWidget *parent) : QToolButton(parent)
{
    const bool has = !address.isEmpty();
    styleButton(this, has ? QStringLiteral("phone") : QStringLiteral("phone_disabled"), has ? OVColors::green700() : OVColors::grey());
    connect(this, &QToolButton::clicked, this, [address] {
        if (address.isEmpty())
            SnackbarService::show(QStringLiteral("Δεν έχει καταχωρηθεί σταθερό τηλέφωνο"));
        else
            copyAndShow(address);
    });
}
QString OVActionPhone::iconName() const { return property("ovIcon").toString(); }

OVActionMobile::OVActionMobile(const QString &address, QWidget *parent) : QToolButton(parent)
{
    const bool has = !address.isEmpty();
    styleButton(this, has ? QStringLiteral("smartphone") : QStringLiteral("mobile_off"), has ? OVColors::green700() : OVColors::grey());
    connect(this, &QToolButton::clicked, this, [address] {
        if (address.isEmpty())
            SnackbarService::show(QStringLiteral("Δεν έχει καταχωρηθεί κινητό τηλέφωνο"));
        else
            copyAndShow(address);
    });
}
QString OVActionMobile::iconName() const { return property("ovIcon").toString(); }

EmailPhoneRow::EmailPhoneRow(const QString &phone, const QString &email, QWidget *parent)
    : QWidget(parent), _phoneNumber(phone), _emailAddress(email), _phone(new QToolButton(this)), _email(new QToolButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    styleButton(_phone, phone.isEmpty() ? QStringLiteral("phone_disabled") : QStringLiteral("phone"),
            phone.isEmpty() ? OVColors::grey() : OVColors::green700());
    styleButton(_email, email.isEmpty() ? QStringLiteral("unsubscribe") : QStringLiteral("email"),
            email.isEmpty() ? OVColors::grey() : OVColors::blue());
    row->addWidget(_phone, 1, Qt::AlignCenter);
    row->addWidget(_email, 1, Qt::AlignCenter);
    connect(_phone, &QToolButton::clicked, this, &EmailPhoneRow::_handlePhoneTap);
    connect(_email, &QToolButton::clicked, this, &EmailPhoneRow::_handleEmailTap);
}

void EmailPhoneRow::_handlePhoneTap()
{
    if (_phoneNumber.isEmpty())
        SnackbarService::show(kNoDoctorPhone);
    else
        copyAndShow(_phoneNumber);
}

void EmailPhoneRow::_handleEmailTap()
{
    if (_emailAddress.isEmpty())
        SnackbarService::show(kNoEmail);
    else
        copyAndMail(_emailAddress);
}

PhonesRow::PhonesRow(const QString &familyPhone, const QString &attendingPhone, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(side(familyPhone, QStringLiteral("Οικ. Παιδίατρος"), OVColors::teal700(), &_family), 1);
    row->addWidget(side(attendingPhone, QStringLiteral("Υπ. Επιμελητής"), OVColors::green700(), &_attending), 1);
}

QWidget *PhonesRow::side(const QString &phone, const QString &label, const QColor &activeColor, QToolButton **button)
{
    const QString number = phone.trimmed();
    auto *w = new QWidget(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto *b = new QToolButton(w);
    styleButton(b, number.isEmpty() ? QStringLiteral("phone_disabled") : QStringLiteral("phone"),
            number.isEmpty() ? OVColors::grey() : activeColor);
    b->setToolTip(ovplain::toolTip(label));
    connect(b, &QToolButton::clicked, this, [number] { _handlePhoneTap(number); });
    col->addWidget(b, 0, Qt::AlignHCenter);
    auto *l = new OVElidedLabel(label, 1, w);
    QFont f = l->font();
    f.setPixelSize(12);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setToolTip(ovplain::toolTip(label));
    col->addWidget(l);
    *button = b;
    return w;
}

void PhonesRow::_handlePhoneTap(const QString &trimmedNumber)
{
    if (trimmedNumber.isEmpty())
        SnackbarService::show(kNoDoctorPhone);
    else
        copyAndShow(trimmedNumber);
}

BuildRow::BuildRow(const QString &icon, const QString &title, const QString &value, qreal fontSize, bool boldValue,
                   bool gapBelow, const QColor &color, QWidget *parent)
    : QWidget(parent), _full(value)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, gapBelow ? 6 : 0);
    row->setSpacing(0);
    row->addWidget(OVIcons::label(icon, color, 18, this));
    row->addSpacing(6);
    auto *t = new QLabel(title, this);
    t->setTextFormat(Qt::PlainText);
    QFont tf = t->font();
    tf.setPixelSize(int(fontSize));
    tf.setBold(true);
    t->setFont(tf);
    row->addWidget(t);
    row->addSpacing(4);
    _value = new QLabel(this);
    _value->setTextFormat(Qt::PlainText);
    QFont vf = _value->font();
    vf.setPixelSize(int(fontSize));
    vf.setBold(boldValue);
    _value->setFont(vf);
    _value->setMinimumWidth(1);
    _value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _value->setToolTip(ovplain::toolTip(value));
    row->addWidget(_value, 1);
    elide();
}

QString BuildRow::shownValue() const { return _value->text(); }

void BuildRow::resizeEvent(QResizeEvent *) { elide(); }

void BuildRow::elide()
{
    const int w = std::max(1, _value->width());
    _value->setText(_value->fontMetrics().elidedText(_full, Qt::ElideRight, w));
}

#include "moc_common_actions.cpp"

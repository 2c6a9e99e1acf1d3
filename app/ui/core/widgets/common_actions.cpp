/*
 * Builds small rows of contact buttons and labelled values. A contact button is given a value and
 * a Look, which sets its icons, colour, message for a missing value and optional link; its click
 * ends in the static tap, which copies the value and then opens the link or shows the value.
 * EmailPhoneRow and PhonesRow only arrange such buttons. BuildRow stands apart from them: it shows
 * an icon, a title and a value shortened to the width at hand.
 */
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

// The one Look here with a link: a tap opens a mail to the address, where the phone Looks leave
// link unset and show the number instead.
const OVContactButton::Look OVContactButton::kEmail{QStringLiteral("email"), QStringLiteral("unsubscribe"), OVColors::blue(),
                                                   QStringLiteral("Δεν έχει καταχωρηθεί email"), &UrlLauncher::mailto};
const OVContactButton::Look OVContactButton::kPhone{QStringLiteral("phone"), QStringLiteral("phone_disabled"), OVColors::green700(),
                                                   QStringLiteral("Δεν έχει καταχωρηθεί σταθερό τηλέφωνο")};
const OVContactButton::Look OVContactButton::kMobile{QStringLiteral("smartphone"), QStringLiteral("mobile_off"), OVColors::green700(),
                                                    QStringLiteral("Δεν έχει καταχωρηθεί κινητό τηλέφωνο")};
const OVContactButton::Look OVContactButton::kDoctorPhone{QStringLiteral("phone"), QStringLiteral("phone_disabled"),
                                                         OVColors::green700(),
                                                         QStringLiteral("Δεν έχει καταχωρηθεί τηλέφωνο ιατρίου")};

OVContactButton::OVContactButton(const QString &value, const Look &look, QWidget *parent) : QToolButton(parent)
{
    const bool has = !value.isEmpty();
    const QString name = has ? look.icon : look.emptyIcon;
    setIcon(OVIcons::icon(name, has ? look.color : OVColors::grey(), 24));
    setIconSize(QSize(24, 24));
    setAutoRaise(true);
    // A QIcon drawn here does not give its name back, so the name is kept as a property for
    // iconName.
    setProperty("ovIcon", name);
    // A button without a value stays clickable while it has a message to show; with neither, it is
    // disabled.
    setEnabled(has || !look.missing.isEmpty());
    if (isEnabled())
        setCursor(Qt::PointingHandCursor);
    // Both are captured by copy because the click comes long after the constructor:
    // PhonesRow::side, for one, passes a Look that is a local variable.
    connect(this, &QToolButton::clicked, this, [value, look] { tap(value, look); });
}

QString OVContactButton::iconName() const { return property("ovIcon").toString(); }

void OVContactButton::tap(const QString &value, const Look &look)
{
    if (value.isEmpty()) {
        if (!look.missing.isEmpty())
            SnackbarService::show(look.missing);
        return;
    }
    // The copy is made before the choice below, so the value is on the clipboard whether or not a
    // link is opened.
    QGuiApplication::clipboard()->setText(value);
    if (look.link)
        UrlLauncher::launch(look.link(value)); // not awaited; its outcome does not matter
    else
        SnackbarService::show(value);
}

EmailPhoneRow::EmailPhoneRow(const QString &phone, const QString &email, QWidget *parent)
    : QWidget(parent), _phone(new OVContactButton(phone, OVContactButton::kDoctorPhone, this)),
      _email(new OVContactButton(email, OVContactButton::kEmail, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_phone, 1, Qt::AlignCenter);
    row->addWidget(_email, 1, Qt::AlignCenter);
}

// Going through click() gives the same result as a user's tap, and does nothing on a disabled
// button.
void EmailPhoneRow::_handlePhoneTap() { _phone->click(); }

void EmailPhoneRow::_handleEmailTap() { _email->click(); }

PhonesRow::PhonesRow(const QString &familyPhone, const QString &attendingPhone, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(side(familyPhone, QStringLiteral("Οικ. Παιδίατρος"), OVColors::teal700(), &_family), 1);
    row->addWidget(side(attendingPhone, QStringLiteral("Υπ. Επιμελητής"), OVColors::green700(), &_attending), 1);
}

QWidget *PhonesRow::side(const QString &phone, const QString &label, const QColor &activeColor, QToolButton **button)
{
    auto *w = new QWidget(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // A copy, so that the side's own colour does not change the shared Look.
    OVContactButton::Look look = OVContactButton::kDoctorPhone;
    look.color = activeColor;
    // Trimming comes first, so a number of spaces alone counts as missing and gets the grey icon
    // and the message.
    auto *b = new OVContactButton(phone.trimmed(), look, w);
    b->setToolTip(ovplain::toolTip(label));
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

// The number must come trimmed: tap tests only for an empty text, and would copy one made of
// spaces. The side's colour plays no part in a tap, so the shared Look will do.
void PhonesRow::_handlePhoneTap(const QString &trimmedNumber) { OVContactButton::tap(trimmedNumber, OVContactButton::kDoctorPhone); }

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
    // With this and the Ignored policy the text's own length does not set the label's width.
    // Otherwise a long value would hold the row wide and never be shortened.
    _value->setMinimumWidth(1);
    _value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The tooltip carries the whole value, since the label may show only part of it.
    _value->setToolTip(ovplain::toolTip(value));
    row->addWidget(_value, 1);
    elide();
}

QString BuildRow::shownValue() const { return _value->text(); }

void BuildRow::resizeEvent(QResizeEvent *) { elide(); }

void BuildRow::elide()
{
    // Shortening starts from _full each time, not from the label's text, so a row that grows wider
    // gets its lost characters back. The width is kept at 2 or more, as a label not yet laid out
    // can be narrower.
    _value->setText(ovElidedLine(_value->fontMetrics(), _full, std::max(2, _value->width())));
}

#include "moc_common_actions.cpp"

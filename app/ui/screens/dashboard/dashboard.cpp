/*
 * Shows the main screen: a top bar with photo and sign-out, a date strip, one content panel and a
 * row of tabs. A click on a tab goes through _onItemTapped to rebuild, which deletes the current
 * panel and makes the new one, so just one panel exists at a time and its state is lost on a
 * switch. The avatar draws an empty circle at once and replaces it if its photo loads.
 */
#include "ui/screens/dashboard/dashboard.h"

#include "models/legacy/staff.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/round_photo.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/screens/dashboard/dashboard_menu.h"
#include "ui/screens/dashboard/dashboard_panel.h"
#include "ui/screens/dashboard/duty_roaster_panel.h"
#include "ui/screens/dashboard/user_dashboard_panel.h"
#include "utils/clock.h"

#include <QDate>
#include <QHBoxLayout>
#include <QImage>
#include <QNetworkRequest>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct Tab {
    const char *icon;
    const char *label;
};

// The position is the tab's index, which is also its button id and the case in makeContent. Adding
// a tab means changing the loop in the constructor and the upper bound in _onItemTapped as well.
const Tab kTabs[] = {
    {"home", "Μενού"},
    {"dashboard", "Πίνακας Ελέγχου"},
    {"assignment_ind", "Υπηρεσίες"},
    {"account_box", "Στοιχεία Χρήστη"},
};

QToolButton *makeTabButton(const Tab &tab, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(QString::fromUtf8(tab.label));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->setIconSize(QSize(24, 24));
    QIcon icon;
    const QString name = QString::fromUtf8(tab.icon);
    icon.addPixmap(OVIcons::pixmap(name, OVColors::onSurfaceVariant()), QIcon::Normal, QIcon::Off);
    // Qt draws the On pixmap while the button is checked, so the icon changes colour without code
    // of its own.
    icon.addPixmap(OVIcons::pixmap(name, OVColors::primary()), QIcon::Normal, QIcon::On);
    b->setIcon(icon);
    b->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 14px; padding: 6px 4px; font-size: 12px; color: %1; }"
        "QToolButton:checked { background: %2; color: %3; font-weight: 600; }"
        "QToolButton:hover:!checked { background: #E9EEF6; }")
                         .arg(OVColors::onSurfaceVariant().name(), OVColors::primaryContainer().name(),
                              OVColors::onPrimaryContainer().name()));
    return b;
}

} // namespace

DashboardAvatar::DashboardAvatar(const QString &photoUrl, int diameter, QWidget *parent)
    : QLabel(parent), _diameter(diameter)
{
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(diameter, diameter);
    // Drawn before the address is looked at, so the circle is there during the load and stays if
    // there is nothing to fetch.
    setEmpty();
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(photoUrl, QUrl::StrictMode);
    // Only a web address is fetched; anything else leaves the circle empty.
    if (photoUrl.isEmpty() || !round_photo::isFetchable(url))
        return;
    load(url);
}

void DashboardAvatar::load(QUrl url)
{
    QNetworkRequest request(url);
    // In milliseconds: a transfer that makes no progress for a minute is aborted.
    request.setTransferTimeout(60000);
    round_photo::load(this, _decode, request, _diameter, [this](const QImage &image) {
        // A null image leaves the empty circle in place. The signal follows in both cases, but it
        // is not sent when the constructor starts no load.
        if (!image.isNull())
            setPhoto(image);
        emit photoSettled();
    });
}

void DashboardAvatar::setEmpty()
{
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones: a diameter of 40 at a
    // ratio of 2 gives 80 by 80 pixels, still drawn as 0 to 40. The ratio must be set before the
    // painter starts.
    QPixmap out(QSize(_diameter, _diameter) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(OVColors::primaryContainer());
    p.drawEllipse(QRectF(0, 0, _diameter, _diameter));
    // The painter must be finished before the pixmap is handed on.
    p.end();
    setPixmap(out);
}

void DashboardAvatar::setPhoto(const QImage &image)
{
    setPixmap(round_photo::circle(image, _diameter, devicePixelRatioF()));
    _hasPhoto = true;
}

QString Dashboard::stripDate(const QDate &day) { return OVDateStrip::format(day); }

Dashboard::Dashboard(std::function<void()> onLogout, QWidget *parent) : QWidget(parent), _onLogout(std::move(onLogout))
{
    setObjectName(QStringLiteral("Dashboard"));
    const auto &staff = StaffManager::instance().staff();

    _avatar = new DashboardAvatar(staff && staff->photoURL ? *staff->photoURL : QString());
    _logout = ovLogoutButton(_onLogout, this);
    _logout->setObjectName(QStringLiteral("logout"));

    _strip = new OVDateStrip;

    auto *body = new QWidget;
    _body = new QVBoxLayout(body);
    _body->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomNavigationBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    barRow->setSpacing(4);
    _tabs = new QButtonGroup(this);
    // Checking one tab unchecks the others, so rebuild only has to check the selected one.
    _tabs->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        QToolButton *b = makeTabButton(kTabs[i], bar);
        b->setObjectName(QStringLiteral("tab%1").arg(i));
        _tabs->addButton(b, i);
        barRow->addWidget(b);
    }
    // idClicked comes from clicks and not from setChecked, so checking a tab in rebuild does not
    // lead back here.
    connect(_tabs, &QButtonGroup::idClicked, this, &Dashboard::_onItemTapped);

    OVScaffold::Parts parts;
    parts.actions = {_avatar, _logout};
    parts.header = _strip;
    parts.bottomNavigationBar = bar;
    auto *scaffold = new OVScaffold(QStringLiteral("Ορβάντα"), body, parts);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    // Needs the strip, the tabs and the body layout, so it comes after all of them are made.
    rebuild();
}

QToolButton *Dashboard::tabButton(int index) const
{
    return qobject_cast<QToolButton *>(_tabs->button(index));
}

void Dashboard::_onItemTapped(int index)
{
    if (index < 0 || index > 3)
        return;
    // A click on the open tab keeps its panel and whatever state it has.
    if (index == _selected && _content) {
        tabButton(index)->setChecked(true);
        return;
    }
    _selected = index;
    rebuild();
}

// The panel is made without a parent; adding it to the body layout in rebuild gives it one. Index
// 0 falls under the default.
QWidget *Dashboard::makeContent(int index)
{
    switch (index) {
    case 1:
        return new DashboardPanel;
    case 2:
        return new DutyRoasterPanel;
    case 3:
        return new UserDashboardPanel;
    default:
        return new DashboardMenu;
    }
}

void Dashboard::rebuild()
{
    // The day is read again on each switch, so a dashboard left open past midnight catches up at
    // the next one.
    _strip->showDay(Clock::now().date());
    tabButton(_selected)->setChecked(true);
    // The panel that is left is dropped with its load; the new one starts afresh.
    if (_content) {
        // The proxy is released before the panel it points to is deleted.
        setFocusProxy(nullptr);
        _body->removeWidget(_content);
        // Deleting at once is possible because the clicked tab button sits in the bar, not inside
        // the panel.
        delete _content;
    }
    _content = makeContent(_selected);
    _body->addWidget(_content);
    // Keyboard focus that comes back to the dashboard lands on its content
    // (the menu's first tile), never on the sign-out icon of the bar.
    setFocusProxy(_content);
}

#include "moc_dashboard.cpp"

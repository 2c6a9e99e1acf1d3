/*
 * Shows who is signed in, the server and version in use, and offers sign-out and the choice of
 * another environment. The staff record is read once while the page is built, so a later change to
 * it does not show on an existing page. Sign-out is handed to the callback given by the creator,
 * and the environment page is pushed on the navigator around this page.
 */
#include "auth/signed_in_placeholder.h"

#include "auth/account_avatar.h"
#include "models/legacy/staff.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/switch_env/switch_env.h"
#include "utils/config.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SignedInPlaceholder::SignedInPlaceholder(std::function<void()> onLogout, QWidget *parent)
    : QWidget(parent), _onLogout(std::move(onLogout))
{
    setObjectName(QStringLiteral("DashboardPlaceholder"));
    const auto &staff = StaffManager::instance().staff();

    // An absent record and an absent photo address both become an empty text, with which the
    // avatar keeps its symbol and starts no download.
    auto *avatar = new AccountAvatar(staff && staff->photoURL ? *staff->photoURL : QString());
    _logout = new QToolButton;
    _logout->setIcon(OVIcons::icon(QStringLiteral("logout"), OVColors::onSurface()));
    _logout->setIconSize(QSize(24, 24));
    _logout->setAutoRaise(true);
    _logout->setToolTip(QStringLiteral("Αποσύνδεση"));
    connect(_logout, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so without a callback the button does
        // nothing.
        if (_onLogout)
            _onLogout();
    });

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    auto *welcome = new QLabel(staff ? QStringLiteral("Καλώς ήρθατε, %1").arg(staff->staffRealName) : QString(), body);
    QFont wf = welcome->font();
    wf.setPixelSize(24);
    welcome->setFont(wf);
    col->addWidget(welcome);
    if (staff) {
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // chained calls, a "%2" inside the staff name would itself be replaced by the e-mail.
        auto *who = new QLabel(QStringLiteral("%1 · %2").arg(staff->staffName, staff->staffeMail), body);
        who->setStyleSheet(QStringLiteral("color: %1;").arg(OVColors::onSurfaceVariant().name()));
        col->addWidget(who);
    }
    auto *host = new QLabel(QStringLiteral("Διακομιστής: %1 · Έκδοση %2").arg(Config::host(), Config::version()), body);
    host->setStyleSheet(QStringLiteral("color: %1;").arg(OVColors::onSurfaceVariant().name()));
    col->addWidget(host);
    col->addSpacing(12);

    _switchEnv = new QPushButton(QStringLiteral("Αλλαγή περιβάλλοντος"), body);
    _switchEnv->setIcon(OVIcons::icon(QStringLiteral("settings"), OVColors::primary(), 20));
    // Hidden only if there is a staff record and it restricts "switch_env"; without a record the
    // button is shown.
    _switchEnv->setVisible(!(staff && staff->restrictScreen(QStringLiteral("switch_env"))));
    connect(_switchEnv, &QPushButton::clicked, this, [this] {
        // Looked up at the click, because the page is not yet inside a navigator while its
        // constructor runs. If none is found, the click has no effect.
        if (Navigator *nav = Navigator::of(this))
            nav->push(new SwitchEnv);
    });
    col->addWidget(_switchEnv, 0, Qt::AlignLeft);
    // Takes up the spare height, so the texts and the button stay together at the top.
    col->addStretch(1);

    OVScaffold::Parts parts;
    parts.actions = {avatar, _logout};
    auto *scaffold = new OVScaffold(QStringLiteral("Ορβάντα"), body, parts);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);
}

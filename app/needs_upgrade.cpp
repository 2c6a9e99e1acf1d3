/*
 * Builds a full page that tells the user to upgrade, with an account avatar, a sign-out button, a
 * date and version strip and a download link. The constructor assembles all of it inside one
 * scaffold and keeps pointers to the button, strip and link, which the accessors rely on later.
 */
#include "needs_upgrade.h"

#include "auth/account_avatar.h"
#include "auth/auth_service.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_date_strip.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/url_launcher.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#ifndef ORV_DOWNLOAD_HOST
#define ORV_DOWNLOAD_HOST "https://downloads.orvanta.invalid"
#endif

QUrl NeedsUpgrade::downloadUrl()
{
    // The host is joined to the path as adjacent string literals, so a build that overrides the
    // macro must give a quoted literal, without a trailing slash.
    return QUrl(QStringLiteral(ORV_DOWNLOAD_HOST "/downloads/OrvantaApp.zip"));
}

NeedsUpgrade::NeedsUpgrade(std::function<void()> onLogout, QWidget *parent)
    : QWidget(parent), _onLogout(std::move(onLogout))
{
    setObjectName(QStringLiteral("NeedsUpgrade"));
    const auto user = AuthService::instance().currentUser();
    auto *avatar = new AccountAvatar(user ? user->photoUrl : QString());
    // The member is passed because the parameter has already been moved from.
    _logout = ovLogoutButton(_onLogout, this);

    // Between the bar and the content, as on the dashboard: today and the version.
    _strip = new OVDateStrip;

    auto *centre = new QWidget;
    auto *centreCol = new QVBoxLayout(centre);
    centreCol->setContentsMargins(16, 16, 16, 16);
    // Equal stretches above and below keep the notice and link vertically centred.
    centreCol->addStretch(1);
    auto *notice = new QLabel(QStringLiteral("Υπάρχει νέα έκδοση της εφαρμογής.\nΑπαιτείται αναβάθμιση."), centre);
    notice->setAlignment(Qt::AlignCenter);
    centreCol->addWidget(notice);
    centreCol->addSpacing(12);
    _link = new QLabel(centre);
    _link->setObjectName(QStringLiteral("downloadLink"));
    // The href only makes the text a link; the address opened comes from downloadUrl() in the
    // handler below.
    _link->setText(QStringLiteral("<a href=\"download\" style=\"color:%1; text-decoration: underline;\">"
                                  "Κατεβάστε την νέα έκδοση</a>")
                       .arg(OVColors::primary().name()));
    _link->setAlignment(Qt::AlignCenter);
    _link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    _link->setCursor(Qt::PointingHandCursor);
    connect(_link, &QLabel::linkActivated, this, [] {
        // Refused quietly when the platform will not open it.
        const QUrl url = downloadUrl();
        if (url.isValid() && UrlLauncher::isAllowed(url))
            UrlLauncher::launch(url);
    });
    centreCol->addWidget(_link);
    centreCol->addStretch(1);

    OVScaffold::Parts parts;
    parts.actions = {avatar, _logout};
    parts.header = _strip;
    auto *scaffold = new OVScaffold(QStringLiteral("Ορβάντα"), centre, parts);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);
}

QLabel *NeedsUpgrade::dateLabel() const { return _strip->dateLabel(); }

QLabel *NeedsUpgrade::versionLabel() const { return _strip->versionLabel(); }

#include "moc_needs_upgrade.cpp"

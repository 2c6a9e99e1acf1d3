#include "utils/url_launcher.h"

#include "platform_channel.h"

#include <QDesktopServices>
#include <QJsonObject>

namespace {

// The URL-launching plug-in opens the link (on Windows through the shell's
// URL handler); where no plug-in answers (tests, no engine) the desktop's
// handler does.
bool urlLauncherThroughPlugin(const QUrl &url)
{
    const QJsonObject args{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}};
    platform_channel::invoke(QStringLiteral("orvanta/url_launcher"), QStringLiteral("launch"), args,
                             [url](const platform_channel::Reply &reply) {
                                 if (reply.kind == platform_channel::Reply::Kind::NotImplemented)
                                     QDesktopServices::openUrl(url);
                             });
    return true;
}

UrlLauncher::Handler &handler()
{
    static UrlLauncher::Handler h = urlLauncherThroughPlugin;
    return h;
}

} // namespace

bool UrlLauncher::isAllowed(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return url.isValid() && (s == u"http" || s == u"https" || s == u"mailto" || s == u"tel");
}

bool UrlLauncher::launch(const QUrl &url)
{
    if (!isAllowed(url) || !handler())
        return false;
    return handler()(url);
}

void UrlLauncher::setHandler(Handler h) { handler() = h ? std::move(h) : Handler(urlLauncherThroughPlugin); }

// Built from scheme and path: the address can never add a query or another scheme.
QUrl UrlLauncher::mailto(const QString &address)
{
    QUrl u;
    u.setScheme(QStringLiteral("mailto"));
    u.setPath(address.trimmed(), QUrl::DecodedMode);
    return u;
}

QUrl UrlLauncher::tel(const QString &number)
{
    QUrl u;
    u.setScheme(QStringLiteral("tel"));
    u.setPath(number.trimmed(), QUrl::DecodedMode);
    return u;
}

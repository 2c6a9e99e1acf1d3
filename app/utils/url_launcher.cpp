#include "utils/url_launcher.h"

#include <QDesktopServices>

namespace {
UrlLauncher::Handler &handler()
{
    static UrlLauncher::Handler h = [](const QUrl &u) { return QDesktopServices::openUrl(u); };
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

void UrlLauncher::setHandler(Handler h) { handler() = std::move(h); }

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

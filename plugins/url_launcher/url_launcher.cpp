/*
 * Judges a link by its scheme and by its host or path, then hands an accepted one to the system or
 * to the opener set through setSystemOpener. launch repeats the check itself, so callers need not
 * ask "canLaunch" first; that method opens nothing.
 */
#include "url_launcher.h"

#include "method_channel.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QProcess>

namespace orv::url_launcher {
namespace {

std::function<bool(const QUrl &)> &opener()
{
    // An empty function here means that launch uses the system handler.
    static std::function<bool(const QUrl &)> o;
    return o;
}

bool openWithSystem(const QUrl &url)
{
#ifdef _WIN32
    // The shell's URL handler, with the link as its own argument: no command
    // interpreter ever parses it.
    return QProcess::startDetached(QStringLiteral("rundll32.exe"),
                                   {QStringLiteral("url.dll,FileProtocolHandler"),
                                    url.toString(QUrl::FullyEncoded)});
#else
    return QDesktopServices::openUrl(url);
#endif
}

} // namespace

bool isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // These links have no host: tel:112 parses to the path 112, so a bare tel: is refused.
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel"))
        return !url.path().isEmpty();
    return false;
}

bool launch(const QUrl &url)
{
    if (!isAllowed(url))
        return false;
    return opener() ? opener()(url) : openWithSystem(url);
}

void setSystemOpener(std::function<bool(const QUrl &)> o)
{
    opener() = std::move(o);
}

} // namespace orv::url_launcher

extern "C" void OrvUrlLauncherPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    auto *channel = orv::plugin::openChannel(registrar, QStringLiteral("orvanta/url_launcher"));
    if (!channel)
        return;
    channel->setHandler([](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result) {
        // StrictMode leaves a malformed link invalid where the tolerant mode would repair it. An
        // absent or non-text "url" gives an empty QUrl, which is invalid too, so both methods
        // answer false.
        const QUrl url(call.args.toObject().value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        if (call.method == QLatin1String("canLaunch"))
            result->success(orv::url_launcher::isAllowed(url));
        else if (call.method == QLatin1String("launch"))
            result->success(orv::url_launcher::launch(url));
        else
            result->notImplemented();
    });
}

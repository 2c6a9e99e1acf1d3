/*
 * Picks the start-up link out of the command line once, at registration, and answers each later
 * call from that result. The handler holds its own copy, so repeated calls get the same answer.
 */
#include "deep_links.h"

#include "method_channel.h"

#include <QCoreApplication>
#include <QUrl>

namespace orv::deep_links {

std::optional<QString> initialLink(const QStringList &args)
{
    for (const QString &a : args) {
        const QUrl url(a, QUrl::StrictMode);
        // The path test lets in links without a host, such as mailto:a@b; a bare "https:" has
        // neither and is skipped.
        if (url.isValid() && url.scheme().size() >= 2 && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0
            && !url.isRelative() && (!url.host().isEmpty() || !url.path().isEmpty()))
            return a;
    }
    return std::nullopt;
}

} // namespace orv::deep_links

extern "C" void OrvDeepLinksPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar)
{
    // Taken at registration: the link the process was started with.
    QStringList args = QCoreApplication::arguments();
    // The first entry is the program itself, and removeFirst() must not be called on an empty
    // list.
    if (!args.isEmpty())
        args.removeFirst();
    const std::optional<QString> link = orv::deep_links::initialLink(args);

    auto *channel = orv::plugin::openChannel(registrar, QStringLiteral("orvanta/deep_links"));
    if (!channel)
        return;
    channel->setHandler([link](const orv::channel::MethodCall &call, std::shared_ptr<orv::plugin::MethodResult> result) {
        if (call.method == QLatin1String("getInitialLink"))
            result->success(link ? QJsonValue(*link) : QJsonValue(QJsonValue::Null));
        else
            result->notImplemented();
    });
}

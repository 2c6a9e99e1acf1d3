#pragma once

#include <QUrl>

#include <functional>

// Hands a link to the platform (mail client, browser). Only http, https,
// mailto and tel links are handed on; anything else is refused. By default
// the link goes to the URL-launching plug-in ("orvanta/url_launcher"), and to
// the desktop's handler when no plug-in answers. Tests can put their own
// handler in place; an empty one puts the default back.
class UrlLauncher {
public:
    using Handler = std::function<bool(const QUrl &)>;
    // Returns whether the link was handed on.
    static bool launch(const QUrl &url);
    static bool isAllowed(const QUrl &url);
    static void setHandler(Handler handler);

    static QUrl mailto(const QString &address);
    static QUrl tel(const QString &number);
};

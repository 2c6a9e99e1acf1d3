#pragma once

#include "auth_types.h"

#include <QObject>
#include <QUrl>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orv::signin {
class LoopbackSignIn;
struct RedirectResult;
}

namespace orv::auth {

// Opens the given address in the user's browser; false when it could not.
using Browser = std::function<bool(const QUrl &)>;

// The system's URL handler (empty command), or a configured program given the
// address as its last argument.
Browser systemBrowser(const QString &command);

struct AuthorizationResponse {
    QString code;
    QString redirectUri;
    std::optional<AuthError> error;
};

// The installed-application half of the authorization-code flow, over the
// desktop sign-in plug-in: it listens on 127.0.0.1, the browser is sent to the
// provider's consent page with a redirect to that address, and the code comes
// back on it. The outcome is turned into texts for the sign-in page.
class LoopbackAuthorizer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackAuthorizer(QObject *parent = nullptr);
    ~LoopbackAuthorizer() override;

    // buildUrl receives the redirect address and gives the consent page's
    // address. A reply whose "state" differs from expectedState is refused.
    QCoro::Task<AuthorizationResponse> authorize(std::function<QUrl(const QString &)> buildUrl,
                                                 QString expectedState, int port, int timeoutSec,
                                                 Browser browser);
    // Ends a waiting authorization with a Cancelled error.
    void cancel();

signals:
    void done();

private:
    void onFinished(const orv::signin::RedirectResult &result);

    std::unique_ptr<orv::signin::LoopbackSignIn> _session;
    QString _expectedState;
    QString _redirectUri;
    // The waiting attempt's outcome; each attempt keeps its own.
    std::shared_ptr<std::optional<AuthorizationResponse>> _attempt;
};

} // namespace orv::auth

/*
 * Runs one browser sign-in at a time and reports it as an AuthorizationResponse. authorize() opens
 * the loopback listener, builds the consent address around its redirect address, starts the
 * session and waits on done(). onFinished() or cancel() writes the outcome into the slot the
 * waiting coroutine shares, then emits done() to wake it. The signal carries no data; the slot is
 * what says whether an attempt has ended.
 */
#include "loopback_authorizer.h"

#include "desktop_signin/desktop_signin.h"

#include <QPointer>
#include <QProcess>
#include <qcorosignal.h>

#include <chrono>

namespace orv::auth {

namespace {

AuthError cancelled()
{
    return AuthError{AuthErrorCode::Cancelled, QStringLiteral("Η σύνδεση διακόπηκε.")};
}

} // namespace

Browser systemBrowser(const QString &command)
{
    if (command.trimmed().isEmpty())
        return {}; // the plug-in's own: the system's URL handler
    return [command](const QUrl &url) {
        // Splits on spaces and honours quotes, without a shell. "firefox --new-window" gives the
        // program firefox and the arguments --new-window and the address.
        QStringList args = QProcess::splitCommand(command);
        if (args.isEmpty())
            return false;
        const QString program = args.takeFirst();
        args << QString::fromUtf8(url.toEncoded());
        auto *p = new QProcess;
        p->setProgram(program);
        p->setArguments(args);
        // The browser's output is of no interest, and it could echo the address.
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        // The process has to outlive this call, so it deletes itself when the browser exits. A
        // program that fails to start emits no finished signal, which is why that path calls
        // deleteLater itself.
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        p->start();
        // Blocks the calling thread for up to five seconds, only until the program has started and
        // not until it exits.
        if (!p->waitForStarted(5000)) {
            p->deleteLater();
            return false;
        }
        return true;
    };
}

LoopbackAuthorizer::LoopbackAuthorizer(QObject *parent)
    : QObject(parent), _session(std::make_unique<orv::signin::LoopbackSignIn>())
{
    connect(_session.get(), &orv::signin::LoopbackSignIn::finished, this, &LoopbackAuthorizer::onFinished);
}

// Defined here because the header only forward-declares LoopbackSignIn, and unique_ptr needs the
// complete type to delete it.
LoopbackAuthorizer::~LoopbackAuthorizer() = default;

void LoopbackAuthorizer::cancel()
{
    // A waiting session reports back through onFinished(). An attempt whose session is not waiting
    // is closed here directly, so that its coroutine still wakes.
    if (_session->isWaiting())
        _session->cancel();
    else if (_attempt) {
        *_attempt = AuthorizationResponse{{}, {}, cancelled()};
        _attempt.reset();
        emit done();
    }
}

QCoro::Task<AuthorizationResponse> LoopbackAuthorizer::authorize(std::function<QUrl(const QString &)> buildUrl,
                                                                 QString expectedState, int port, int timeoutSec,
                                                                 Browser browser)
{
    cancel(); // one authorization waits at a time
    QPointer<LoopbackAuthorizer> self(this);
    // The slot is shared between this coroutine and _attempt, so a later attempt can replace
    // _attempt without overwriting this one's outcome.
    auto attempt = std::make_shared<std::optional<AuthorizationResponse>>();
    _attempt = attempt;
    // A port past 16 bits is refused, never listened for as its low bits.
    if (port < 0 || port > 65535) {
        _attempt.reset();
        co_return AuthorizationResponse{
            {}, {},
            AuthError{AuthErrorCode::NotConfigured,
                      QStringLiteral("Η θύρα %1 δεν είναι θύρα του υπολογιστή (0 έως 65535), οπότε η σύνδεση δεν "
                                     "ξεκίνησε.")
                          .arg(port)}};
    }
    if (!_session->listen(quint16(port))) {
        _attempt.reset();
        co_return AuthorizationResponse{
            {}, {},
            AuthError{AuthErrorCode::PortInUse,
                      QStringLiteral("Η θύρα %1 του υπολογιστή χρησιμοποιείται από άλλο πρόγραμμα, οπότε η σύνδεση "
                                     "δεν μπορεί να ολοκληρωθεί. Κλείστε το πρόγραμμα αυτό και δοκιμάστε ξανά.")
                          .arg(port)}};
    }
    // The state and the redirect address are stored before the session starts, since onFinished()
    // compares and returns them.
    _expectedState = expectedState;
    // Read only after listen(): with port 0 the actual port is not known earlier.
    _redirectUri = _session->redirectUri();
    orv::signin::LoopbackSignIn::setBrowserOpener(std::move(browser));
    _session->authorize(buildUrl(_redirectUri), std::chrono::seconds(timeoutSec));
    // done() may belong to another attempt, so the coroutine looks at its own slot after each
    // wake. An outcome already present skips the wait. Once self is null the object is gone, and
    // only locals may be used.
    while (!attempt->has_value() && self)
        co_await qCoro(this, &LoopbackAuthorizer::done);
    if (!attempt->has_value())
        co_return AuthorizationResponse{{}, {}, cancelled()};
    co_return **attempt;
}

void LoopbackAuthorizer::onFinished(const orv::signin::RedirectResult &r)
{
    // An outcome that arrives when no attempt is open has nobody to receive it.
    if (!_attempt)
        return;
    using O = orv::signin::RedirectResult::Outcome;
    AuthorizationResponse response;
    switch (r.outcome) {
    case O::Cancelled:
        response.error = cancelled();
        break;
    case O::TimedOut:
        response.error = AuthError{AuthErrorCode::TimedOut,
                                   QStringLiteral("Η σύνδεση δεν ολοκληρώθηκε στο πρόγραμμα περιήγησης εγκαίρως. "
                                                  "Δοκιμάστε ξανά.")};
        break;
    case O::Failed:
        response.error = AuthError{AuthErrorCode::BrowserFailed,
                                   QStringLiteral("Δεν ήταν δυνατό να ανοίξει το πρόγραμμα περιήγησης για τη σύνδεση.")};
        break;
    case O::Redirected:
        // Compared before the error and the code are looked at, so a redirect from elsewhere can
        // neither deliver a code nor pass as the provider's refusal.
        if (r.state != _expectedState) {
            // A redirect of another attempt, or forged: never exchanged.
            response.error = AuthError{AuthErrorCode::Refused,
                                       QStringLiteral("Η απάντηση του προγράμματος περιήγησης δεν αντιστοιχεί σε αυτή "
                                                      "τη σύνδεση. Δοκιμάστε ξανά.")};
        } else if (!r.error.isEmpty() || r.code.isEmpty()) {
            // A redirect with neither error nor code also lands here. Its meaning is empty, so the
            // sentence ends without the colon; access_denied adds its explanation after one.
            const QString meaning = refusalMeaning(safeErrorCode(r.error));
            response.error = AuthError{AuthErrorCode::Refused,
                                       QStringLiteral("Η υπηρεσία ταυτοποίησης δεν έδωσε άδεια σύνδεσης%1.")
                                           .arg(meaning.isEmpty() ? QString() : QStringLiteral(": ") + meaning)};
        } else {
            response.code = r.code;
            // Handed back because the token exchange must repeat the same redirect address the
            // consent page was given.
            response.redirectUri = _redirectUri;
        }
        break;
    }
    *_attempt = std::move(response);
    // Cleared before the signal, because a coroutine woken by done() may start a new attempt at
    // once, and a later reset would discard that attempt's slot.
    _attempt.reset();
    emit done();
}

} // namespace orv::auth

#include "moc_loopback_authorizer.cpp"

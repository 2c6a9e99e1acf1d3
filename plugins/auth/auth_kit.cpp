/*
 * Signs a user in with Google through the browser and keeps the resulting session. initializeApp()
 * has to finish first; it restores a stored record if there is one. signInWithGoogle() trades the
 * browser's code for Google's tokens, and those for an account at the identity service. idToken()
 * and accessToken() hand out the tokens in _session and renew them near expiry, while persist()
 * writes the session to the credential store. The kit can be destroyed while a coroutine waits, so
 * a QPointer is tested before members are used again.
 */
#include "auth_kit.h"

#include "auth_replies.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>

namespace orv::auth {

// The signed-in session is what the credential store remembers of it.
struct AuthKit::Session : SignInRecord {};

namespace {

// A token is renewed a minute before it runs out.
constexpr qint64 kExpiryMarginMs = 60'000;

// The URL alphabet without "=" padding, as PKCE requires: a 32-byte SHA-256 digest gives 43
// characters.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray randomUrlSafe(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QByteArray out(length, '\0');
    // The alphabet has 66 characters; the subtraction leaves out the terminating null, and
    // bounded() excludes its upper limit. The system generator is used because these values must
    // not be predictable.
    for (int i = 0; i < length; ++i)
        out[i] = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return out;
}

// Encodes all but the unreserved characters, so "&", "=" and "+" inside a value cannot be taken
// for form syntax: "a b&c" becomes "a%20b%26c".
QByteArray pct(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

// Joins the fields as "key=value" with "&" between them. Values are encoded and keys are not, so
// keys must be plain names.
QByteArray form(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += key;
        out += '=';
        out += pct(value);
    }
    return out;
}

QUrl withKey(const QString &endpoint, const QString &apiKey)
{
    QUrl url(endpoint);
    // A query the endpoint already has is kept: "a=1" becomes "a=1&key=K", and no query becomes
    // "key=K". Strict mode takes the text as already encoded.
    const QString sep = url.hasQuery() ? QStringLiteral("&") : QString();
    url.setQuery(url.query(QUrl::FullyEncoded) + sep + QStringLiteral("key=") + QString::fromLatin1(pct(apiKey)),
                 QUrl::StrictMode);
    return url;
}

// The user reads Greek only: the transport library's words and the
// provider's codes stay out of every text.
AuthError badReplyError()
{
    return AuthError{AuthErrorCode::BadReply,
                     QStringLiteral("Η απάντηση της υπηρεσίας ταυτοποίησης δεν ήταν αναγνώσιμη. Δοκιμάστε ξανά.")};
}

// Turns a request that brought no HTTP status into an error for the user. An oversized reply
// counts as unreadable and not as a network fault; faults without a text of their own get the
// general one at the end.
AuthError networkError(const HttpReply &reply)
{
    switch (reply.fault) {
    case TransportFault::NoConnection:
        return AuthError{AuthErrorCode::Network,
                         QStringLiteral("Δεν ήταν δυνατή η σύνδεση με την υπηρεσία ταυτοποίησης. Ελέγξτε τη σύνδεσή σας "
                                        "με το δίκτυο και δοκιμάστε ξανά.")};
    case TransportFault::TimedOut:
        return AuthError{AuthErrorCode::Network,
                         QStringLiteral("Η υπηρεσία ταυτοποίησης δεν απάντησε εγκαίρως. Δοκιμάστε ξανά.")};
    case TransportFault::Insecure:
        return AuthError{AuthErrorCode::Network,
                         QStringLiteral("Η ασφαλής σύνδεση με την υπηρεσία ταυτοποίησης δεν ήταν δυνατή. Δοκιμάστε ξανά.")};
    case TransportFault::TooLarge:
        return badReplyError();
    case TransportFault::None:
    case TransportFault::Broken:
        break;
    }
    return AuthError{AuthErrorCode::Network,
                     QStringLiteral("Η σύνδεση με την υπηρεσία ταυτοποίησης διακόπηκε πριν έρθει απάντηση. Δοκιμάστε ξανά.")};
}

AuthError refusedError(const HttpReply &reply)
{
    // A server failure is reported as a network error because trying again may help. Other
    // statuses count as a refusal, explained when refusalMeaning() knows the code in the body.
    if (reply.status >= 500)
        return AuthError{AuthErrorCode::Network,
                         QStringLiteral("Η υπηρεσία ταυτοποίησης δεν απάντησε. Δοκιμάστε ξανά σε λίγο.")};
    const QString meaning = refusalMeaning(replyErrorCode(reply.body));
    return AuthError{AuthErrorCode::Refused, meaning.isEmpty()
                                                 ? QStringLiteral("Η υπηρεσία ταυτοποίησης αρνήθηκε τη σύνδεση. Δοκιμάστε ξανά.")
                                                 : QStringLiteral("Η υπηρεσία ταυτοποίησης αρνήθηκε τη σύνδεση: %1.").arg(meaning)};
}

} // namespace

AuthKit::AuthKit(std::shared_ptr<CredentialStore> store, QObject *parent)
    : QObject(parent), _store(std::move(store)), _authorizer(this)
{
    if (!_store)
        _store = std::make_shared<UnavailableCredentialStore>();
}

AuthKit::~AuthKit() = default;

AuthKit &AuthKit::defaultApp()
{
    // Held by pointer and never deleted, so it is not torn down among the static objects at
    // program exit.
    static AuthKit *kit = new AuthKit(std::make_shared<KeychainCredentialStore>());
    return *kit;
}

QString AuthKit::recordKey(const QString &projectId)
{
    // Separates the records by project: "shop" gives "shop/[DEFAULT]/signed-in-user", and an empty
    // id uses "default" in its place.
    return QStringLiteral("%1/[DEFAULT]/signed-in-user").arg(projectId.isEmpty() ? QStringLiteral("default") : projectId);
}

qint64 AuthKit::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::optional<AuthUser> AuthKit::currentUser() const
{
    if (!_session)
        return std::nullopt;
    return _session->user;
}

QCoro::Task<void> AuthKit::initializeApp(AuthOptions options)
{
    QPointer<AuthKit> self(this);
    _options = std::move(options);
    // With "none" the kit gets the unavailable store in place of the one it was built with.
    if (_options.credentialStore == QLatin1String("none"))
        _store = std::make_shared<UnavailableCredentialStore>();
    // A browser that is already set stays, so a later initialisation does not replace it.
    if (!_browser)
        _browser = systemBrowser(_options.browserCommand);

    // A user who is already signed in is not overwritten by the stored record when the kit is
    // initialised again.
    if (!_session) {
        const QString key = recordKey(_options.projectId);
        const auto stored = co_await _store->read(key);
        if (!self)
            co_return;
        // A read that fails leaves the record alone; it is removed only after it was read and then
        // rejected.
        if (stored.status == CredentialStore::Status::Ok) {
            if (auto record = readSignInRecord(stored.data, _options.projectId)) {
                _session = std::make_unique<Session>(Session{std::move(*record)});
                _remembered = true;
            } else {
                // A record of another project or one that does not verify is dropped.
                co_await _store->remove(key);
                if (!self)
                    co_return;
            }
        }
    }
    _initialized = true;
    // Sent even when nobody is signed in, so a listener learns that the stored session has been
    // looked for.
    emit authStateChanged();
}

QCoro::Task<SignInOutcome> AuthKit::signInWithGoogle(QStringList scopes)
{
    QPointer<AuthKit> self(this);
    if (!_initialized)
        co_return SignInOutcome{std::nullopt, AuthError{AuthErrorCode::NotConfigured,
                                                        QStringLiteral("Η υπηρεσία σύνδεσης δεν έχει αρχικοποιηθεί.")}};
    const QStringList missing = _options.missingForSignIn();
    if (!missing.isEmpty()) {
        co_return SignInOutcome{
            std::nullopt,
            AuthError{AuthErrorCode::NotConfigured,
                      QStringLiteral("Η σύνδεση δεν έχει ρυθμιστεί: λείπει η ρύθμιση «%1» από τις ρυθμίσεις "
                                     "σύνδεσης της εφαρμογής.")
                          .arg(missing.join(QStringLiteral("», «")))}};
    }
    if (const QString unusable = _options.unusableNumbers(); !unusable.isEmpty())
        co_return SignInOutcome{std::nullopt, AuthError{AuthErrorCode::NotConfigured, unusable}};
    // A copy, because initializeApp() may replace _options while this coroutine waits, and one
    // sign-in must use the same settings throughout.
    const AuthOptions opts = _options;
    if (!scopes.contains(QStringLiteral("openid")))
        scopes.prepend(QStringLiteral("openid")); // Google gives an ID token only with it

    // PKCE: the browser request carries only the hash, and the verifier itself goes out with the
    // code exchange. That ties the code to this sign-in. 64 characters lie within the 43 to 128
    // the standard allows.
    const QByteArray verifier = randomUrlSafe(64);
    const QByteArray challenge = base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
    // Sent in the URL and also given to the authorizer as the value that belongs to this request.
    // 24 characters become 32 in base64.
    const QString state = QString::fromLatin1(base64Url(randomUrlSafe(24)));

    // The authorizer calls this with the redirect URI, which is not settled here. It captures
    // locals by reference; they live in the coroutine frame and so last through the wait.
    const auto buildUrl = [&](const QString &redirectUri) {
        QUrl url(opts.authorizationEndpoint);
        QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
        const auto add = [&](const char *key, const QString &value) {
            if (!query.isEmpty())
                query += '&';
            query += key;
            query += '=';
            query += pct(value);
        };
        add("client_id", opts.oauthClientId);
        add("redirect_uri", redirectUri);
        add("response_type", QStringLiteral("code"));
        add("scope", scopes.join(QLatin1Char(' ')));
        add("code_challenge", QString::fromLatin1(challenge));
        add("code_challenge_method", QStringLiteral("S256"));
        add("state", state);
        if (!opts.loginHint.isEmpty())
            add("login_hint", opts.loginHint);
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        return url;
    };

    const AuthorizationResponse auth = co_await _authorizer.authorize(buildUrl, state, opts.loopbackPort,
                                                                      opts.authorizationTimeoutSec, _browser);
    // With the kit gone the outcome is empty, neither user nor error. Callers have to expect that
    // third case.
    if (!self)
        co_return SignInOutcome{};
    if (auth.error)
        co_return SignInOutcome{std::nullopt, auth.error};

    // The code for Google's tokens.
    QByteArray exchange = form({{"grant_type", QStringLiteral("authorization_code")},
                                {"code", auth.code},
                                {"client_id", opts.oauthClientId},
                                {"redirect_uri", auth.redirectUri},
                                {"code_verifier", QString::fromLatin1(verifier)}});
    // Sent only when configured, so that a client without a secret does not send an empty one.
    if (!opts.oauthClientSecret.isEmpty())
        exchange += "&client_secret=" + pct(opts.oauthClientSecret);
    const HttpReply tokenReply =
        co_await _http.post(QUrl(opts.tokenEndpoint), "application/x-www-form-urlencoded", exchange);
    if (!self)
        co_return SignInOutcome{};
    // Status 0 means that no HTTP reply came, so the transport fault explains the failure. Any
    // other status but 200 is the service's own answer.
    if (tokenReply.status == 0)
        co_return SignInOutcome{std::nullopt, networkError(tokenReply)};
    if (tokenReply.status != 200)
        co_return SignInOutcome{std::nullopt, refusedError(tokenReply)};
    const auto tokens = readTokenReply(tokenReply.body);
    // The next step rests on the ID token, so a reply without one is as unusable as one that
    // cannot be read.
    if (!tokens || tokens->idToken.isEmpty())
        co_return SignInOutcome{std::nullopt, badReplyError()};

    // Google's ID token for the identity service's account.
    const QByteArray postBody = "id_token=" + pct(tokens->idToken) + "&providerId=google.com";
    // postBody is a form-encoded string inside the JSON, which is why the token is percent-encoded
    // before it goes in.
    const QJsonObject signInBody{{QStringLiteral("postBody"), QString::fromLatin1(postBody)},
                                 {QStringLiteral("requestUri"), auth.redirectUri},
                                 {QStringLiteral("returnIdpCredential"), true},
                                 {QStringLiteral("returnSecureToken"), true}};
    const HttpReply idpReply = co_await _http.post(withKey(opts.signInWithIdpEndpoint, opts.apiKey), "application/json",
                                                   QJsonDocument(signInBody).toJson(QJsonDocument::Compact));
    if (!self)
        co_return SignInOutcome{};
    if (idpReply.status == 0)
        co_return SignInOutcome{std::nullopt, networkError(idpReply)};
    if (idpReply.status != 200)
        co_return SignInOutcome{std::nullopt, refusedError(idpReply)};
    const auto account = readAccountReply(idpReply.body);
    if (!account)
        co_return SignInOutcome{std::nullopt, badReplyError()};

    // Lifetimes arrive in seconds and are kept as absolute milliseconds: 3600 becomes now +
    // 3,600,000.
    const qint64 now = nowMs();
    auto s = std::make_unique<Session>();
    s->user = account->user;
    s->idToken = account->idToken;
    s->refreshToken = account->refreshToken;
    s->idTokenExpiresAt = now + account->expiresIn * 1000;
    s->googleAccessToken = tokens->accessToken;
    s->googleAccessExpiresAt = now + tokens->expiresIn * 1000;
    s->googleRefreshToken = tokens->refreshToken;
    // Replaced as a whole and only after both services have answered, so a failed sign-in leaves
    // the earlier session as it was.
    _session = std::move(s);
    // Copied before the wait: the session may be cleared, or the kit destroyed, while the record
    // is written.
    const AuthUser user = _session->user;

    // A failed write does not undo the sign-in. The session stays usable and _remembered turns
    // false.
    co_await persist();
    if (!self)
        co_return SignInOutcome{user, std::nullopt};
    emit authStateChanged();
    emit idTokenChanged();
    co_return SignInOutcome{user, std::nullopt};
}

QCoro::Task<void> AuthKit::persist()
{
    if (!_session) {
        _remembered = false;
        co_return;
    }
    // Copies the record part out of the session, so the bytes to write no longer depend on
    // _session while the store works.
    SignInRecord record = *_session;
    record.projectId = _options.projectId;
    const QByteArray bytes = writeSignInRecord(record);
    QPointer<AuthKit> self(this);
    const auto status = co_await _store->write(recordKey(_options.projectId), bytes);
    if (self)
        _remembered = status == CredentialStore::Status::Ok;
}

QCoro::Task<void> AuthKit::forget()
{
    // Cleared before the wait, and it stays false whatever the store answers.
    _remembered = false;
    co_await _store->remove(recordKey(_options.projectId));
}

void AuthKit::clearSession()
{
    _session.reset();
}

QCoro::Task<void> AuthKit::signOut()
{
    QPointer<AuthKit> self(this);
    // Ends a browser sign-in that is still waiting for its answer.
    _authorizer.cancel();
    const bool hadUser = _session != nullptr;
    // Done before the wait, so currentUser() is empty at once and a token renewal under way finds
    // its session gone.
    clearSession();
    co_await forget();
    // The stored record is removed even if nobody was signed in, but listeners hear of it only
    // when a user really left.
    if (!self || !hadUser)
        co_return;
    emit authStateChanged();
    emit idTokenChanged();
}

QCoro::Task<std::optional<QString>> AuthKit::idToken(bool forceRefresh)
{
    if (!_session)
        co_return std::nullopt;
    // With 61 seconds left the stored token is returned; with 60 or fewer it is renewed first.
    // forceRefresh skips this shortcut.
    if (!forceRefresh && _session->idTokenExpiresAt > nowMs() + kExpiryMarginMs)
        co_return _session->idToken;

    QPointer<AuthKit> self(this);
    // Kept for comparison after the wait and never dereferenced, since the session it points to
    // may be deleted by then.
    const Session *asked = _session.get();
    const QByteArray body = "grant_type=refresh_token&refresh_token=" + pct(_session->refreshToken);
    const HttpReply reply = co_await _http.post(withKey(_options.secureTokenEndpoint, _options.apiKey),
                                                "application/x-www-form-urlencoded", body);
    // Signed out (or in as someone else) meanwhile: the answer is stale.
    if (!self || _session.get() != asked)
        co_return std::nullopt;
    if (reply.status == 400) {
        static const QStringList gone{QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("USER_DISABLED"),
                                      QStringLiteral("USER_NOT_FOUND"), QStringLiteral("INVALID_REFRESH_TOKEN")};
        // These codes mean that the refresh token or its account can no longer be used, so the
        // user is signed out. Other failures return nothing but keep the session, and a later call
        // can try again.
        if (gone.contains(replyErrorCode(reply.body)))
            co_await signOut();
        co_return std::nullopt;
    }
    const auto o = reply.status == 200 ? readTokenReply(reply.body) : std::nullopt;
    if (!o || o->idToken.isEmpty())
        co_return std::nullopt;
    _session->idToken = o->idToken;
    // The service may leave out a new refresh token; the old one then stays in use and must not be
    // overwritten with nothing.
    if (!o->refreshToken.isEmpty())
        _session->refreshToken = o->refreshToken;
    _session->idTokenExpiresAt = nowMs() + o->expiresIn * 1000;
    const QString token = _session->idToken;
    co_await persist();
    // The user is the same, so authStateChanged() is not sent. The new token is returned even if
    // the kit went away during the write.
    if (self)
        emit idTokenChanged();
    co_return token;
}

// Gives Google's own access token, renewed at the OAuth token endpoint and not at the identity
// service. A failed renewal returns nothing and, unlike in idToken(), does not sign the user out.
QCoro::Task<std::optional<QString>> AuthKit::accessToken()
{
    if (!_session)
        co_return std::nullopt;
    if (!_session->googleAccessToken.isEmpty() && _session->googleAccessExpiresAt > nowMs() + kExpiryMarginMs)
        co_return _session->googleAccessToken;
    // Without a refresh token an expired access token cannot be renewed; a new sign-in has to
    // bring another.
    if (_session->googleRefreshToken.isEmpty())
        co_return std::nullopt;

    QPointer<AuthKit> self(this);
    const Session *asked = _session.get();
    QByteArray body = form({{"grant_type", QStringLiteral("refresh_token")},
                            {"refresh_token", _session->googleRefreshToken},
                            {"client_id", _options.oauthClientId}});
    if (!_options.oauthClientSecret.isEmpty())
        body += "&client_secret=" + pct(_options.oauthClientSecret);
    const HttpReply reply = co_await _http.post(QUrl(_options.tokenEndpoint), "application/x-www-form-urlencoded", body);
    if (!self || _session.get() != asked)
        co_return std::nullopt;
    const auto o = reply.status == 200 ? readTokenReply(reply.body) : std::nullopt;
    // Checks for the access token, where idToken() asks for the ID token in the same kind of
    // reply.
    if (!o || o->accessToken.isEmpty())
        co_return std::nullopt;
    _session->googleAccessToken = o->accessToken;
    _session->googleAccessExpiresAt = nowMs() + o->expiresIn * 1000;
    if (!o->refreshToken.isEmpty())
        _session->googleRefreshToken = o->refreshToken;
    // Copied before the wait, because a sign-out during the write would delete the session that
    // holds it.
    const QString token = _session->googleAccessToken;
    co_await persist();
    co_return token;
}

} // namespace orv::auth

#include "moc_auth_kit.cpp"

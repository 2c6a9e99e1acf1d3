#include "auth_kit.h"

#include "sign_in_record_generated.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>

namespace orv::auth {

struct AuthKit::Session {
    AuthUser user;
    QString idToken;
    QString refreshToken;
    qint64 idTokenExpiresAt = 0;
    QString googleAccessToken;
    qint64 googleAccessExpiresAt = 0;
    QString googleRefreshToken;
};

namespace {

// A token is renewed a minute before it runs out.
constexpr qint64 kExpiryMarginMs = 60'000;

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray randomUrlSafe(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QByteArray out(length, '\0');
    for (int i = 0; i < length; ++i)
        out[i] = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return out;
}

QByteArray pct(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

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
    const QString sep = url.hasQuery() ? QStringLiteral("&") : QString();
    url.setQuery(url.query(QUrl::FullyEncoded) + sep + QStringLiteral("key=") + QString::fromLatin1(pct(apiKey)),
                 QUrl::StrictMode);
    return url;
}

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// "expires_in" comes as a number from Google and as a text from the identity service.
qint64 seconds(const QJsonObject &o, const char *key, qint64 fallback)
{
    const auto v = o.value(QLatin1String(key));
    if (v.isDouble())
        return qint64(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? n : fallback;
}

// The error code of a failed reply: Google's {"error": "invalid_grant"} or the
// identity service's {"error": {"message": "INVALID_IDP_RESPONSE : …"}}.
QString replyErrorCode(const QByteArray &body)
{
    const auto o = jsonObject(body);
    if (!o)
        return {};
    const auto e = o->value(QStringLiteral("error"));
    if (e.isString())
        return safeErrorCode(e.toString());
    return safeErrorCode(e.toObject().value(QStringLiteral("message")).toString());
}

AuthError networkError(const HttpReply &reply)
{
    return AuthError{AuthErrorCode::Network,
                     QStringLiteral("Δεν ήταν δυνατή η επικοινωνία με την υπηρεσία ταυτοποίησης (%1). Δοκιμάστε ξανά.")
                         .arg(reply.transportError)};
}

AuthError refusedError(const HttpReply &reply)
{
    const QString code = replyErrorCode(reply.body);
    return AuthError{AuthErrorCode::Refused,
                     QStringLiteral("Η υπηρεσία ταυτοποίησης αρνήθηκε τη σύνδεση (%1).")
                         .arg(code.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.status) : code)};
}

AuthError badReplyError()
{
    return AuthError{AuthErrorCode::BadReply,
                     QStringLiteral("Η απάντηση της υπηρεσίας ταυτοποίησης δεν ήταν αναγνώσιμη. Δοκιμάστε ξανά.")};
}

QString fbText(const flatbuffers::String *s)
{
    return s ? QString::fromUtf8(s->c_str(), qsizetype(s->size())) : QString();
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
    static AuthKit *kit = new AuthKit(std::make_shared<KeychainCredentialStore>());
    return *kit;
}

QString AuthKit::recordKey(const QString &projectId)
{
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
    if (_options.credentialStore == QLatin1String("none"))
        _store = std::make_shared<UnavailableCredentialStore>();
    if (!_browser)
        _browser = systemBrowser(_options.browserCommand);

    if (!_session) {
        const QString key = recordKey(_options.projectId);
        const auto stored = co_await _store->read(key);
        if (!self)
            co_return;
        if (stored.status == CredentialStore::Status::Ok) {
            flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t *>(stored.data.constData()),
                                           size_t(stored.data.size()));
            const bool valid = fb::SignInRecordBufferHasIdentifier(stored.data.constData()) &&
                               fb::VerifySignInRecordBuffer(verifier);
            const fb::SignInRecord *r = valid ? fb::GetSignInRecord(stored.data.constData()) : nullptr;
            if (r && fbText(r->project_id()) == _options.projectId && r->refresh_token() && r->uid()) {
                auto s = std::make_unique<Session>();
                s->user = AuthUser{fbText(r->uid()), fbText(r->email()), fbText(r->display_name()),
                                   fbText(r->photo_url()), fbText(r->provider_id())};
                s->idToken = fbText(r->id_token());
                s->refreshToken = fbText(r->refresh_token());
                s->idTokenExpiresAt = r->id_token_expires_at();
                s->googleAccessToken = fbText(r->google_access_token());
                s->googleAccessExpiresAt = r->google_access_expires_at();
                s->googleRefreshToken = fbText(r->google_refresh_token());
                _session = std::move(s);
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
    const AuthOptions opts = _options;
    if (!scopes.contains(QStringLiteral("openid")))
        scopes.prepend(QStringLiteral("openid")); // Google gives an ID token only with it

    const QByteArray verifier = randomUrlSafe(64);
    const QByteArray challenge = base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
    const QString state = QString::fromLatin1(base64Url(randomUrlSafe(24)));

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
    if (!opts.oauthClientSecret.isEmpty())
        exchange += "&client_secret=" + pct(opts.oauthClientSecret);
    const HttpReply tokenReply =
        co_await _http.post(QUrl(opts.tokenEndpoint), "application/x-www-form-urlencoded", exchange);
    if (!self)
        co_return SignInOutcome{};
    if (tokenReply.status == 0)
        co_return SignInOutcome{std::nullopt, networkError(tokenReply)};
    if (tokenReply.status != 200)
        co_return SignInOutcome{std::nullopt, refusedError(tokenReply)};
    const auto tokens = jsonObject(tokenReply.body);
    if (!tokens || text(*tokens, "id_token").isEmpty())
        co_return SignInOutcome{std::nullopt, badReplyError()};

    // Google's ID token for the identity service's account.
    const QByteArray postBody = "id_token=" + pct(text(*tokens, "id_token")) + "&providerId=google.com";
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
    const auto account = jsonObject(idpReply.body);
    if (!account || text(*account, "localId").isEmpty() || text(*account, "idToken").isEmpty() ||
        text(*account, "refreshToken").isEmpty())
        co_return SignInOutcome{std::nullopt, badReplyError()};

    const qint64 now = nowMs();
    auto s = std::make_unique<Session>();
    s->user = AuthUser{text(*account, "localId"), text(*account, "email"), text(*account, "displayName"),
                       text(*account, "photoUrl"),
                       text(*account, "providerId").isEmpty() ? QStringLiteral("google.com")
                                                              : text(*account, "providerId")};
    s->idToken = text(*account, "idToken");
    s->refreshToken = text(*account, "refreshToken");
    s->idTokenExpiresAt = now + seconds(*account, "expiresIn", 3600) * 1000;
    s->googleAccessToken = text(*tokens, "access_token");
    s->googleAccessExpiresAt = now + seconds(*tokens, "expires_in", 3600) * 1000;
    s->googleRefreshToken = text(*tokens, "refresh_token");
    _session = std::move(s);
    const AuthUser user = _session->user;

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
    const Session &s = *_session;
    flatbuffers::FlatBufferBuilder b(1024);
    const auto str = [&](const QString &v) { return b.CreateString(v.toStdString()); };
    const auto project = str(_options.projectId), uid = str(s.user.uid), email = str(s.user.email),
               name = str(s.user.displayName), photo = str(s.user.photoUrl), provider = str(s.user.providerId),
               idToken = str(s.idToken), refresh = str(s.refreshToken), access = str(s.googleAccessToken),
               googleRefresh = str(s.googleRefreshToken);
    fb::SignInRecordBuilder rb(b);
    rb.add_version(1);
    rb.add_project_id(project);
    rb.add_uid(uid);
    rb.add_email(email);
    rb.add_display_name(name);
    rb.add_photo_url(photo);
    rb.add_provider_id(provider);
    rb.add_id_token(idToken);
    rb.add_refresh_token(refresh);
    rb.add_id_token_expires_at(s.idTokenExpiresAt);
    rb.add_google_access_token(access);
    rb.add_google_access_expires_at(s.googleAccessExpiresAt);
    rb.add_google_refresh_token(googleRefresh);
    fb::FinishSignInRecordBuffer(b, rb.Finish());
    const QByteArray bytes(reinterpret_cast<const char *>(b.GetBufferPointer()), qsizetype(b.GetSize()));
    QPointer<AuthKit> self(this);
    const auto status = co_await _store->write(recordKey(_options.projectId), bytes);
    if (self)
        _remembered = status == CredentialStore::Status::Ok;
}

QCoro::Task<void> AuthKit::forget()
{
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
    _authorizer.cancel();
    const bool hadUser = _session != nullptr;
    clearSession();
    co_await forget();
    if (!self || !hadUser)
        co_return;
    emit authStateChanged();
    emit idTokenChanged();
}

QCoro::Task<std::optional<QString>> AuthKit::idToken(bool forceRefresh)
{
    if (!_session)
        co_return std::nullopt;
    if (!forceRefresh && _session->idTokenExpiresAt - kExpiryMarginMs > nowMs())
        co_return _session->idToken;

    QPointer<AuthKit> self(this);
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
        if (gone.contains(replyErrorCode(reply.body)))
            co_await signOut();
        co_return std::nullopt;
    }
    const auto o = reply.status == 200 ? jsonObject(reply.body) : std::nullopt;
    if (!o || text(*o, "id_token").isEmpty())
        co_return std::nullopt;
    _session->idToken = text(*o, "id_token");
    if (!text(*o, "refresh_token").isEmpty())
        _session->refreshToken = text(*o, "refresh_token");
    _session->idTokenExpiresAt = nowMs() + seconds(*o, "expires_in", 3600) * 1000;
    const QString token = _session->idToken;
    co_await persist();
    if (self)
        emit idTokenChanged();
    co_return token;
}

QCoro::Task<std::optional<QString>> AuthKit::accessToken()
{
    if (!_session)
        co_return std::nullopt;
    if (!_session->googleAccessToken.isEmpty() && _session->googleAccessExpiresAt - kExpiryMarginMs > nowMs())
        co_return _session->googleAccessToken;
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
    const auto o = reply.status == 200 ? jsonObject(reply.body) : std::nullopt;
    if (!o || text(*o, "access_token").isEmpty())
        co_return std::nullopt;
    _session->googleAccessToken = text(*o, "access_token");
    _session->googleAccessExpiresAt = nowMs() + seconds(*o, "expires_in", 3600) * 1000;
    if (!text(*o, "refresh_token").isEmpty())
        _session->googleRefreshToken = text(*o, "refresh_token");
    const QString token = _session->googleAccessToken;
    co_await persist();
    co_return token;
}

} // namespace orv::auth

#include "moc_auth_kit.cpp"

// The development identity provider: stands in for both Google's OAuth 2.0
// endpoints (authorization with PKCE, token exchange, refresh) and the identity
// service's REST sign-in with a provider's token and its token refresh. The
// authentication kit is pointed at these addresses by its settings.
//
//   GET  /dev-idp/authorize             consent: redirects to the loopback address
//   GET  /dev-idp/approve               the choice made on the consent page
//   POST /dev-idp/token                 authorization_code and refresh_token grants
//   POST /dev-idp/v1/accounts:signInWithIdp
//   POST /dev-idp/v1/token              the identity service's refresh
//   GET  /dev-idp/photo/<sub>.svg       an account's photo
//
// Nothing here is secure: it is a peer for trying the client, never deployed.

#include "devserver.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <chrono>
#include <map>

namespace {

using devserver::Json;
using Clock = std::chrono::steady_clock;

// What an authorization code stands for between the redirect that hands it out and the exchange at
// /dev-idp/token. The exchange must repeat the same client and redirect address, and bring the
// verifier whose hash is the stored challenge.
struct Grant {
    std::string sub;
    std::string clientId;
    std::string redirectUri;
    std::string challenge;
    // Kept on the steady clock, so a change of the system's time neither shortens nor extends it.
    Clock::time_point expires;
};

// The account behind an access or ID token and the moment it stops counting. Expired entries stay
// in their maps, so each lookup has to compare the time as well as find the token.
struct Issued {
    std::string sub;
    Clock::time_point expires;
};

// Everything the endpoints share, held in memory only: after a restart, codes and tokens handed
// out earlier are unknown. The one mutex covers all the fields. The lookup helpers and
// redirectWithCode do not take it, so their callers must hold it.
struct IdentityState {
    std::mutex mutex;
    Json accounts;
    std::map<std::string, Grant> codes;
    // Refresh tokens carry no expiry and are not used up by a refresh, so one works for as long as
    // the process runs.
    std::map<std::string, std::string> googleRefresh;  // token → sub
    // ID tokens are kept whole, as keys: the sign-in recognises one by finding its exact text here
    // and does not parse it.
    std::map<std::string, Issued> googleIdTokens;
    std::map<std::string, Issued> googleAccess;
    std::map<std::string, std::string> identityRefresh; // token → sub
};

IdentityState &state()
{
    // Built on the first call, which the language makes safe between threads, and the same object
    // for every caller after that.
    static IdentityState s;
    return s;
}

std::string base64Url(const QByteArray &bytes)
{
    // The URL alphabet without padding is the form that PKCE challenges and JWT segments use. A
    // SHA-256 hash of 32 bytes becomes 43 characters; with the trailing "=" it would not equal the
    // challenge a client sends.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

std::string randomToken(const char *prefix)
{
    // fillRange counts 32-bit words, not bytes: 32 / 4 = 8 words fill the whole array. Another
    // length must stay a multiple of 4, or its last bytes remain zero.
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return prefix + base64Url(bytes);
}

// The pointer leads into the shared accounts: hold the mutex while calling and for as long as the
// result is used. Null when no account has this sub.
const Json *accountBySub(const std::string &sub)
{
    for (const auto &a : state().accounts)
        if (a.value("sub", "") == sub)
            return &a;
    return nullptr;
}

// Same terms as accountBySub: mutex held, null when nothing matches. The comparison is exact, so a
// different letter case is a different address.
const Json *accountByEmail(const std::string &email)
{
    for (const auto &a : state().accounts)
        if (a.value("email", "") == email)
            return &a;
    return nullptr;
}

bool isLoopbackRedirect(const std::string &uri)
{
    return uri.rfind("http://127.0.0.1:", 0) == 0 || uri.rfind("http://localhost:", 0) == 0 ||
           uri.rfind("http://[::1]:", 0) == 0;
}

std::string withQuery(const std::string &uri, const std::string &query)
{
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + query;
}

// The flat error body of OAuth's token endpoint. The identity service's routes answer with the
// nested one of identityRefused instead, so the two are not interchangeable for a client.
void oauthError(httplib::Response &res, const std::string &error, const std::string &description)
{
    devserver::sendJson(res, 400, Json{{"error", error}, {"error_description", description}});
}

// The identity service's error body.
Json identityRefused(const std::string &message, int status = 400)
{
    const char *reason = devserver::serverFault(status) ? "backendError" : "invalid";
    return Json{{"error", {{"code", status}, {"message", message}, {"errors", Json::array({{{"message", message}, {"domain", "global"}, {"reason", reason}}})}}}};
}

void identityError(httplib::Response &res, const std::string &message)
{
    devserver::sendJson(res, 400, identityRefused(message));
}

// Builds a JWT with alg "none": its third segment is a constant, not a signature. The times are
// wall-clock seconds since 1970, because the token's reader has to compare them, unlike the
// steady-clock expiry kept in the state. Two tokens for the same account, client, lifetime and
// second come out identical and share one entry in googleIdTokens.
std::string idTokenFor(const Json &account, const std::string &clientId, int lifetime)
{
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const Json header{{"alg", "none"}, {"typ", "JWT"}};
    const Json payload{{"iss", "orvanta-dev-idp"}, {"aud", clientId}, {"sub", account["sub"]},
                       {"email", account["email"]}, {"email_verified", true}, {"name", account["name"]},
                       {"iat", now}, {"exp", now + lifetime}};
    return base64Url(QByteArray::fromStdString(header.dump())) + "." +
           base64Url(QByteArray::fromStdString(payload.dump())) + "." + base64Url(QByteArray("dev"));
}

// The photo route matches digits only, so the address leads to a picture just for accounts whose
// sub is a number.
std::string photoUrl(const devserver::Context &ctx, const Json &account)
{
    return ctx.baseUrl() + "/dev-idp/photo/" + account["sub"].get<std::string>() + ".svg";
}

// Issues a code for the account and sends the browser back to the client.
void redirectWithCode(httplib::Response &res, const Json &account, const httplib::Request &req)
{
    // The caller holds the mutex and has already checked redirect_uri, which is read from the
    // request again here without a test.
    const auto code = randomToken("code-");
    // The exchange arrives as a separate request, so what it will be compared with is copied now.
    // The code lasts five minutes.
    state().codes[code] = Grant{account["sub"].get<std::string>(), req.get_param_value("client_id"),
                                req.get_param_value("redirect_uri"), req.get_param_value("code_challenge"),
                                Clock::now() + std::chrono::minutes(5)};
    // The client's state goes back unchanged, and only if it was sent, so that the client can
    // match the answer to its own request.
    std::string query = "code=" + httplib::detail::encode_query_param(code);
    if (req.has_param("state"))
        query += "&state=" + httplib::detail::encode_query_param(req.get_param_value("state"));
    res.set_redirect(withQuery(req.get_param_value("redirect_uri"), query), 302);
}

// For text and for attributes in double quotes; a single quote passes through as it is. Each
// character is handled once, so the "&" of an entity just written is not escaped again.
std::string htmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

namespace devserver {

// Answers the email of the account a Google access token was issued to, or nothing when the
// header, token or account is missing or the token has expired. It takes the mutex itself, so
// calling it with the mutex held would deadlock. Tokens beginning "dev-fid-" are not recorded in
// googleAccess and so are not accepted here.
std::optional<std::string> bearerAccount(const httplib::Request &req)
{
    const auto header = req.get_header_value("Authorization");
    if (header.rfind("Bearer ", 0) != 0)
        return std::nullopt;
    std::lock_guard lock(state().mutex);
    // 7 is the length of "Bearer " with its space, the prefix just tested.
    const auto it = state().googleAccess.find(header.substr(7));
    if (it == state().googleAccess.end() || it->second.expires < Clock::now())
        return std::nullopt;
    const Json *account = accountBySub(it->second.sub);
    if (!account)
        return std::nullopt;
    return (*account)["email"].get<std::string>();
}

} // namespace devserver

using namespace devserver;

DEVSERVER_ROUTES(identity)
{
    {
        // Replacing the accounts invalidates any pointer the lookup helpers gave out, so the list
        // is loaded before the routes that use it are registered.
        std::lock_guard lock(state().mutex);
        state().accounts = ctx.loadData("accounts.json");
    }

    server.Get("/dev-idp/authorize", [&ctx](const httplib::Request &req, httplib::Response &res) {
        const auto redirectUri = req.get_param_value("redirect_uri");
        // This comes before the other checks because they report by redirecting to this very
        // address; a refused one is answered in place.
        if (!isLoopbackRedirect(redirectUri)) {
            res.status = 400;
            res.set_content("redirect_uri must be a loopback address", "text/plain; charset=utf-8");
            return;
        }
        // Reports an error to the client through the browser. The error is put in the query
        // unencoded, so pass plain words such as "invalid_request".
        const auto back = [&](const std::string &error) {
            std::string query = "error=" + error;
            if (req.has_param("state"))
                query += "&state=" + httplib::detail::encode_query_param(req.get_param_value("state"));
            res.set_redirect(withQuery(redirectUri, query), 302);
        };
        if (req.get_param_value("response_type") != "code" || req.get_param_value("client_id").empty())
            return back("unsupported_response_type");
        // PKCE is mandatory here, and only with S256: the token endpoint has no other way to
        // compare a verifier.
        if (req.get_param_value("code_challenge_method") != "S256" || req.get_param_value("code_challenge").empty())
            return back("invalid_request");

        std::lock_guard lock(state().mutex);
        // A login_hint that is present wins over the configured account even when empty, so an
        // empty one brings up the page. A hint that matches no account ends there too.
        const std::string hint = req.has_param("login_hint") ? req.get_param_value("login_hint") : ctx.autoAccount;
        if (const Json *account = hint.empty() ? nullptr : accountByEmail(hint))
            return redirectWithCode(res, *account, req);

        // No account chosen in advance: a page to pick one (or refuse).
        std::string query;
        // The whole original request travels on in the page's links, since nothing about it is
        // stored: approve reads the redirect address, client, challenge and state from its own
        // query.
        for (const auto &[k, v] : req.params)
            query += (query.empty() ? "" : "&") + k + "=" + httplib::detail::encode_query_param(v);
        std::string page = "<!doctype html><html lang=\"el\"><head><meta charset=\"utf-8\">"
                           "<title>Orvanta dev sign-in</title></head><body style=\"font-family:sans-serif\">"
                           "<h2>Ορβάντα — development sign-in</h2><ul>";
        for (const auto &a : state().accounts) {
            // Two layers: the email is encoded for the query, then the link is escaped for HTML.
            // The browser undoes the second, so approve receives the plain parameters.
            page += "<li><a href=\"/dev-idp/approve?" + htmlEscape(query) + "&amp;account=" +
                    htmlEscape(httplib::detail::encode_query_param(a["email"].get<std::string>())) + "\">" +
                    htmlEscape(a["name"].get<std::string>()) + " &lt;" + htmlEscape(a["email"].get<std::string>()) +
                    "&gt;</a></li>";
        }
        page += "</ul><p><a href=\"/dev-idp/approve?" + htmlEscape(query) + "&amp;deny=1\">Refuse</a></p></body></html>";
        res.set_content(page, "text/html; charset=utf-8");
    });

    server.Get("/dev-idp/approve", [](const httplib::Request &req, httplib::Response &res) {
        const auto redirectUri = req.get_param_value("redirect_uri");
        // Checked again because approve is a request of its own and can be opened without passing
        // through authorize.
        if (!isLoopbackRedirect(redirectUri)) {
            res.status = 400;
            return;
        }
        std::lock_guard lock(state().mutex);
        const Json *account = accountByEmail(req.get_param_value("account"));
        // A refusal wins over an account named in the same request, and an unknown account is
        // answered like a refusal.
        if (req.has_param("deny") || !account) {
            std::string query = "error=access_denied";
            if (req.has_param("state"))
                query += "&state=" + httplib::detail::encode_query_param(req.get_param_value("state"));
            res.set_redirect(withQuery(redirectUri, query), 302);
            return;
        }
        redirectWithCode(res, *account, req);
    });

    server.Post("/dev-idp/token", [&ctx](const httplib::Request &req, httplib::Response &res) {
        const auto form = formBody(req);
        // A missing field reads as empty text, so it fails the comparisons and lookups below like
        // a wrong value and needs no branch of its own.
        const auto param = [&](const char *key) {
            const auto it = form.find(key);
            return it == form.end() ? std::string() : it->second;
        };
        std::lock_guard lock(state().mutex);
        std::string sub;
        std::string clientId = param("client_id");
        Json reply;
        if (param("grant_type") == "authorization_code") {
            const auto it = state().codes.find(param("code"));
            if (it == state().codes.end())
                return oauthError(res, "invalid_grant", "Malformed auth code.");
            // A copy, because erasing the entry ends the life of what the iterator points to. The
            // erase precedes the checks, so an exchange that fails them uses up the code too.
            const Grant grant = it->second;
            state().codes.erase(it); // a code is good for one exchange
            if (grant.expires < Clock::now())
                return oauthError(res, "invalid_grant", "Auth code expired.");
            if (grant.redirectUri != param("redirect_uri") || grant.clientId != clientId)
                return oauthError(res, "invalid_grant", "Bad request.");
            const auto verifier = QByteArray::fromStdString(param("code_verifier"));
            // The PKCE proof: the SHA-256 of the verifier, encoded as the client encoded it, must
            // give the challenge sent to authorize.
            if (base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)) != grant.challenge)
                return oauthError(res, "invalid_grant", "Invalid code verifier.");
            sub = grant.sub;
            const auto refresh = randomToken("dev-rt-");
            // Only the code exchange hands out a refresh token. A refresh reply carries none, and
            // the client goes on using the one it has.
            state().googleRefresh[refresh] = sub;
            reply["refresh_token"] = refresh;
        } else if (param("grant_type") == "refresh_token") {
            const auto it = state().googleRefresh.find(param("refresh_token"));
            if (it == state().googleRefresh.end())
                return oauthError(res, "invalid_grant", "Token has been expired or revoked.");
            sub = it->second;
        } else {
            return oauthError(res, "unsupported_grant_type", "Invalid grant_type.");
        }
        const Json *account = accountBySub(sub);
        if (!account)
            return oauthError(res, "invalid_grant", "Account not found.");
        const auto access = randomToken("dev-at-");
        const auto idToken = idTokenFor(*account, clientId, ctx.tokenLifetime);
        // One lifetime governs the stored expiry, the token's exp claim and expires_in. With 3600,
        // all three end an hour from now.
        const auto expires = Clock::now() + std::chrono::seconds(ctx.tokenLifetime);
        state().googleAccess[access] = Issued{sub, expires};
        state().googleIdTokens[idToken] = Issued{sub, expires};
        reply["access_token"] = access;
        reply["expires_in"] = ctx.tokenLifetime;
        reply["id_token"] = idToken;
        reply["scope"] = "openid https://www.googleapis.com/auth/userinfo.email https://www.googleapis.com/auth/userinfo.profile";
        reply["token_type"] = "Bearer";
        sendJson(res, 200, reply);
    });

    devserver::refuseAs(identityRefused, {"/dev-idp/v1/accounts:signInWithIdp"});
    server.Post(R"(/dev-idp/v1/accounts:signInWithIdp)", [&ctx](const httplib::Request &req, httplib::Response &res) {
        if (req.get_param_value("key").empty())
            return identityError(res, "API key not valid. Please pass a valid API key.");
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        // postBody is a form inside a JSON string, such as "id_token=...&providerId=google.com".
        // When it is absent or not text the form stays empty, and the request is refused for its
        // provider.
        httplib::Params post;
        if (body->contains("postBody") && (*body)["postBody"].is_string())
            httplib::detail::parse_query_text((*body)["postBody"].get<std::string>(), post);
        const auto idToken = post.find("id_token");
        const auto provider = post.find("providerId");
        if (provider == post.end() || provider->second != "google.com")
            return identityError(res, "INVALID_PROVIDER_ID");
        std::lock_guard lock(state().mutex);
        // Without an id_token the iterator is set to the end, so the one test below covers a
        // missing, an unknown and an expired token.
        const auto it = idToken == post.end() ? state().googleIdTokens.end() : state().googleIdTokens.find(idToken->second);
        if (it == state().googleIdTokens.end() || it->second.expires < Clock::now())
            return identityError(res, "INVALID_IDP_RESPONSE : Invalid Idp Response: id_token is not valid");
        const Json *account = accountBySub(it->second.sub);
        if (!account)
            return identityError(res, "USER_NOT_FOUND");
        const auto refresh = randomToken("dev-srt-");
        state().identityRefresh[refresh] = it->second.sub;
        // The idToken here is random text, not a JWT, and is not recorded. The lifetime goes out
        // as text ("3600"), where /dev-idp/token sends a number.
        sendJson(res, 200, Json{
            {"federatedId", "https://accounts.google.com/" + (*account)["sub"].get<std::string>()},
            {"providerId", "google.com"},
            {"localId", "dev-" + (*account)["sub"].get<std::string>()},
            {"emailVerified", true},
            {"email", (*account)["email"]},
            {"displayName", (*account)["name"]},
            {"fullName", (*account)["name"]},
            {"photoUrl", photoUrl(ctx, *account)},
            {"idToken", randomToken("dev-fid-")},
            {"refreshToken", refresh},
            {"expiresIn", std::to_string(ctx.tokenLifetime)},
            {"kind", "identitytoolkit#VerifyAssertionResponse"}});
    });

    server.Post("/dev-idp/v1/token", [&ctx](const httplib::Request &req, httplib::Response &res) {
        const auto form = formBody(req);
        const auto grant = form.find("grant_type");
        const auto token = form.find("refresh_token");
        if (grant == form.end() || grant->second != "refresh_token" || token == form.end())
            return identityError(res, "INVALID_GRANT_TYPE");
        std::lock_guard lock(state().mutex);
        const auto it = state().identityRefresh.find(token->second);
        if (it == state().identityRefresh.end())
            return identityError(res, "INVALID_REFRESH_TOKEN");
        // The same refresh token is returned and stays valid, while the access and ID tokens are
        // drawn anew, each with its own random text.
        sendJson(res, 200, Json{{"access_token", randomToken("dev-fid-")},
                                {"expires_in", std::to_string(ctx.tokenLifetime)},
                                {"token_type", "Bearer"},
                                {"refresh_token", it->first},
                                {"id_token", randomToken("dev-fid-")},
                                {"user_id", "dev-" + it->second},
                                {"project_id", "orvanta-dev"}});
    });

    server.Get(R"(/dev-idp/photo/([0-9]+)\.svg)", [](const httplib::Request &req, httplib::Response &res) {
        // Held until the picture is built, because the account is read in place from the shared
        // list.
        std::lock_guard lock(state().mutex);
        const Json *account = accountBySub(req.matches[1]);
        if (!account) {
            res.status = 404;
            return;
        }
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">"
            "<circle cx=\"48\" cy=\"48\" r=\"48\" fill=\"" + (*account)["colour"].get<std::string>() + "\"/>"
            "<text x=\"48\" y=\"60\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"36\" fill=\"#ffffff\" "
            "text-anchor=\"middle\">" + htmlEscape((*account)["initials"].get<std::string>()) + "</text></svg>";
        res.set_content(svg, "image/svg+xml");
    });
}

/*
 * Plays the whole sign-in exchange for tests, with public atomics that choose failures and count
 * requests. The authorize handler redirects straight back with a code and remembers its challenge;
 * the token handler consumes that code and issues tokens, and two further handlers answer the
 * identity sign-in and its refresh. Handlers run on the server's threads, so the code table, the
 * token counter and the list of issued tokens share one mutex. The constructor returns only once
 * the server is running, so a test may send its first request right away.
 */
#pragma once

// A scripted stand-in for Google's OAuth endpoints and the identity service,
// served over loopback on a thread of its own. It checks what a real provider
// checks (PKCE, one use per code, the redirect address) and records what it got.

#include <httplib.h>

#include <QCryptographicHash>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeIdentityProvider {
public:
    // What the next requests meet.
    std::atomic<bool> denyConsent{false};
    // Refuses the exchange even when the code, verifier and redirect address all match.
    std::atomic<bool> refuseExchange{false};
    // Applies to both refresh paths, the OAuth one at /token and the identity one at /v1/token.
    std::atomic<bool> revokeRefresh{false};
    // The reply keeps its success status and only the body is not JSON, so a client that looks at
    // the status alone would miss it.
    std::atomic<bool> signInNotJson{false};
    // A status other than 0: the code exchange is answered with it and a
    // gateway's page, as a provider that is down would answer.
    std::atomic<int> exchangeStatus{0};
    // Used by the code exchange and the identity sign-in. Refresh replies state 3600 whatever is
    // set here, so a short lifetime forces one refresh without shortening the tokens that follow.
    std::atomic<int> tokenLifetime{3600};
    // A plain string read on the server's threads, so set it before a sign-in request can be under
    // way.
    std::string email = "g.papadopoulos@orvanta.test";

    // The counters rise as soon as a request is recognised, so refused and failed ones are
    // included.
    std::atomic<int> exchanges{0};
    std::atomic<int> googleRefreshes{0};
    std::atomic<int> identityRefreshes{0};
    std::atomic<int> identitySignIns{0};

    FakeIdentityProvider()
    {
        _server.Get("/authorize", [this](const httplib::Request &req, httplib::Response &res) { authorize(req, res); });
        _server.Post("/token", [this](const httplib::Request &req, httplib::Response &res) { token(req, res); });
        _server.Post("/v1/accounts:signInWithIdp", [this](const httplib::Request &req, httplib::Response &res) {
            signIn(req, res);
        });
        _server.Post("/v1/token", [this](const httplib::Request &req, httplib::Response &res) { refresh(req, res); });
        // Binding to a free port comes before the thread starts, so base() has its number and
        // tests running side by side do not collide.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Waits for the accept loop, so that neither a first request nor an early stop() can come
        // ahead of it.
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~FakeIdentityProvider()
    {
        // Stopping must come first: the thread leaves listen_after_bind() only then, and join()
        // would otherwise wait forever.
        _server.stop();
        _thread.join();
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

    // Every token handed out so far, to look for in places they must not be.
    std::vector<std::string> issuedTokens()
    {
        std::lock_guard lock(_mutex);
        return _issued;
    }

private:
    // Reads a field from the form body, decoded. An absent field and an empty one both give an
    // empty string.
    static std::string form(const httplib::Request &req, const char *key)
    {
        httplib::Params p;
        httplib::detail::parse_query_text(req.body, p);
        const auto it = p.find(key);
        return it == p.end() ? std::string() : it->second;
    }

    // One counter serves every prefix, so no two tokens are equal: a first code starts with
    // code-1- and the next access token with g-at-2-. It takes the mutex, which is not recursive,
    // so it must not be called with the lock held.
    std::string issue(const char *prefix)
    {
        std::lock_guard lock(_mutex);
        std::string t = prefix + std::to_string(++_counter) + "-Zq9xWv7Ut5Sr3Qp1";
        _issued.push_back(t);
        return t;
    }

    void authorize(const httplib::Request &req, httplib::Response &res)
    {
        const auto redirect = req.get_param_value("redirect_uri");
        // The parameter was decoded on reading and has to be encoded again for the redirect. A
        // state of a&b goes back as a%26b; unencoded, it would be cut at the ampersand.
        const auto state = httplib::detail::encode_query_param(req.get_param_value("state"));
        if (denyConsent) {
            res.set_redirect(redirect + "?error=access_denied&state=" + state, 302);
            return;
        }
        // Checked before a code is issued, so a request without S256 or a client id leaves nothing
        // in the table.
        if (req.get_param_value("code_challenge_method") != "S256" || req.get_param_value("client_id").empty()) {
            res.set_redirect(redirect + "?error=invalid_request&state=" + state, 302);
            return;
        }
        const auto code = issue("code-");
        {
            // Keeps what the exchange must prove later: the challenge its verifier has to hash to,
            // and the redirect address it has to repeat.
            std::lock_guard lock(_mutex);
            _codes[code] = {req.get_param_value("code_challenge"), redirect};
        }
        res.set_redirect(redirect + "?code=" + code + "&state=" + state, 302);
    }

    void token(const httplib::Request &req, httplib::Response &res)
    {
        const auto grant = form(req, "grant_type");
        if (grant == "authorization_code") {
            ++exchanges;
            // Answered before the code is looked up, so the code survives the outage and can still
            // be exchanged once the status is set back to 0.
            if (const int status = exchangeStatus.load()) {
                res.status = status;
                res.set_content("<html><body><h1>Service Unavailable</h1></body></html>", "text/html");
                return;
            }
            std::pair<std::string, std::string> expected;
            {
                std::lock_guard lock(_mutex);
                const auto it = _codes.find(form(req, "code"));
                if (it != _codes.end()) {
                    expected = it->second;
                    // Removed on its first use, even if the checks below then refuse it. A second
                    // try finds nothing and leaves expected empty.
                    _codes.erase(it);
                }
            }
            const QByteArray verifier = QByteArray::fromStdString(form(req, "code_verifier"));
            // The S256 rule of PKCE: the verifier's SHA-256 in URL-safe base64 without padding, so
            // the 32 hash bytes become 43 characters.
            const std::string challenge =
                QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                    .toStdString();
            // An empty challenge means an unknown or used code, or an authorization that sent
            // none; all are refused.
            if (refuseExchange || expected.first.empty() || challenge != expected.first ||
                form(req, "redirect_uri") != expected.second) {
                // Providers echo what they got; the kit must not pass it on.
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant","error_description":"Bad code )" + form(req, "code") + R"("})",
                                "application/json");
                return;
            }
            // The lifetime is a JSON number here, while the identity replies below give it as a
            // quoted string, so a client must read both forms.
            res.set_content(R"({"access_token":")" + issue("g-at-") + R"(","expires_in":)" +
                                std::to_string(tokenLifetime.load()) + R"(,"id_token":")" + issue("g-id-") +
                                R"(","refresh_token":")" + issue("g-rt-") + R"(","token_type":"Bearer"})",
                            "application/json");
        } else if (grant == "refresh_token") {
            ++googleRefreshes;
            if (revokeRefresh) {
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            // No refresh token is included, so the client has to go on using the one it holds.
            res.set_content(R"({"access_token":")" + issue("g-at-") + R"(","expires_in":3600,"token_type":"Bearer"})",
                            "application/json");
        } else {
            res.status = 400;
        }
    }

    void signIn(const httplib::Request &req, httplib::Response &res)
    {
        ++identitySignIns;
        if (signInNotJson) {
            res.set_content("<html>oops</html>", "text/html");
            return;
        }
        // The body is searched undecoded, so the field must stand in it literally; a nested form
        // whose equals sign is encoded as %3D does not match.
        if (req.get_param_value("key") != "test-api-key" || req.body.find("providerId=google.com") == std::string::npos) {
            res.status = 400;
            res.set_content(R"({"error":{"code":400,"message":"INVALID_IDP_RESPONSE : bad"}})", "application/json");
            return;
        }
        res.set_content(R"({"localId":"uid-1","email":")" + email +
                            R"(","displayName":"Γεώργιος Παπαδόπουλος","photoUrl":"https://photos.example/p.png","idToken":")" +
                            issue("f-id-") + R"(","refreshToken":")" + issue("f-rt-") + R"(","expiresIn":")" +
                            std::to_string(tokenLifetime.load()) + R"("})",
                        "application/json");
    }

    void refresh(const httplib::Request &req, httplib::Response &res)
    {
        ++identityRefreshes;
        if (revokeRefresh) {
            res.status = 400;
            res.set_content(R"({"error":{"code":400,"message":"TOKEN_EXPIRED"}})", "application/json");
            return;
        }
        if (form(req, "grant_type") != "refresh_token" || form(req, "refresh_token").empty()) {
            res.status = 400;
            return;
        }
        // Gives a new refresh token each time, so a test can see whether the client stores the
        // replacement. The one received is only checked for being non-empty.
        res.set_content(R"({"id_token":")" + issue("f-id-") + R"(","refresh_token":")" + issue("f-rt-") +
                            R"(","expires_in":"3600"})",
                        "application/json");
    }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    // Guards _counter, _codes and _issued. Handlers hold it just for the table access and release
    // it before building a reply.
    std::mutex _mutex;
    int _counter = 0;
    std::map<std::string, std::pair<std::string, std::string>> _codes; // code → (challenge, redirect)
    std::vector<std::string> _issued;
};

#pragma once

#include <QHashFunctions>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// Which backend and which account the client works for now. Whatever is kept
// beyond one page or one request (a queue, a store of what a save wrote, a
// mark, a lock) is kept under the key it came from, and whatever runs past
// its page checks, before each request, that it still works for the session
// it started in: the environment can change at run time, and another account
// can sign in while a run waits.
struct SessionKey {
    QString host;    // the backend's base address
    QString account; // the signed-in staff e-mail, normalised (legacy::normalisedEmail); "" with nobody signed in

    friend bool operator==(const SessionKey &, const SessionKey &) = default;
};

inline size_t qHash(const SessionKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.host, key.account);
}

class Session : public QObject {
    Q_OBJECT
public:
    static Session &instance();

    // The backend and account requests go to and under right now.
    static SessionKey key();
    // Grows whenever the backend or the signed-in account changes, and when a
    // session ends: signing out and in again as the same account is a new
    // session, so nothing waiting from the old one is sent in it.
    static quint64 epoch();

    // Called where the backend or the signed-in account changes (only when it
    // does: the same record stored again ends nothing).
    static void changed();
    // The epoch of the session whose end is being told, while ended() is
    // emitted; 0 at any other time.
    static quint64 endingEpoch();

signals:
    // The session the client worked for has ended: what still waits for it
    // goes back to the user instead of being sent.
    void ended();

private:
    quint64 _epoch = 1;
    quint64 _ending = 0;
};

// A run's session, taken when the run starts (the press, or the flow's
// start): the backend, the account and the staff identity it works under.
// Every write carries one down to the HTTP client, which refuses it once the
// session has ended, whatever the run awaited meanwhile (a token, a check, a
// lookup); its identity header and staff name come from here, never from
// whoever is signed in when it leaves. A run that checks between its own
// steps calls ensureCurrent(): after a switch of environment or account it
// stops there with the Greek text below, and nothing more is sent.
class SessionScope {
public:
    SessionScope();
    // Nobody's session on host, current as long as the session it was made
    // in: a check of the signed-in account on a backend the client does not
    // work for yet goes under it, naming nobody there.
    static SessionScope anonymousOn(const QString &host);

    const SessionKey &key() const { return _key; }
    quint64 epoch() const { return _epoch; }
    // The staff record's e-mail as requests name the user
    // (legacy::Staff::identity; "" with nobody signed in): what the identity
    // header carries.
    const QString &email() const { return _email; }
    // The account's e-mail as the sign-in service knows it ("" with nobody
    // signed in): what the N77 update names as "currentUser".
    const QString &signInEmail() const { return _signInEmail; }
    // The staff name the bodies carry ("ActiveUser" and the like), or nothing.
    const std::optional<QString> &staffName() const { return _staffName; }
    bool isCurrent() const;
    // Whether this session is the one whose end is being told now (its
    // sign-out, its switch of environment).
    bool isEnding() const;
    // Throws OVFailure (kind Plain, kChangedText) when the session has changed.
    void ensureCurrent() const;
    // Whether url is on this session's backend (scheme, host, port and base
    // path): an address made under another session is not.
    bool isOnBackend(const QUrl &url) const;

    static const QString kChangedText;

private:
    struct Anonymous {};
    SessionScope(Anonymous, const QString &host);

    SessionKey _key;
    quint64 _epoch;
    QString _email;
    QString _signInEmail;
    std::optional<QString> _staffName;
};

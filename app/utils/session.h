#pragma once

#include <QHashFunctions>
#include <QObject>
#include <QString>

// Which backend and which account the client works for now. Whatever is kept
// beyond one page or one request (a queue, a store of what a save wrote, a
// mark, a lock) is kept under the key it came from, and whatever runs past
// its page checks, before each request, that it still works for the session
// it started in: the environment can change at run time, and another account
// can sign in while a run waits.
struct SessionKey {
    QString host;    // the backend's base address
    QString account; // the signed-in staff e-mail, lower-case; "" with nobody signed in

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

signals:
    // The session the client worked for has ended: what still waits for it
    // goes back to the user instead of being sent.
    void ended();

private:
    quint64 _epoch = 1;
};

// A run's session, taken when the run starts. Before each request the run
// calls ensureCurrent(): after a switch of environment or account it stops
// there with the Greek text below, and nothing more is sent.
class SessionScope {
public:
    SessionScope();

    const SessionKey &key() const { return _key; }
    quint64 epoch() const { return _epoch; }
    bool isCurrent() const;
    // Throws OVFailure (kind Plain, kChangedText) when the session has changed.
    void ensureCurrent() const;

    static const QString kChangedText;

private:
    SessionKey _key;
    quint64 _epoch;
};

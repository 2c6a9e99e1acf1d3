/*
 * Counts sessions, so that work begun in one can tell when it is over. Session::changed() advances
 * the epoch before it emits ended(), so listeners already find older scopes out of date. A
 * SessionScope copies the host, account and names once, when built; its later checks compare the
 * epoch, or a URL with the copied host.
 */
#include "utils/session.h"

#include "auth/auth_service.h"
#include "models/legacy/staff.h"
#include "utils/config.h"
#include "utils/result.h"

#include <utility>

const QString SessionScope::kChangedText = QStringLiteral(
    "Η σύνδεση ή το περιβάλλον εργασίας άλλαξε πριν ολοκληρωθεί η ενέργεια. "
    "Δεν στάλθηκε τίποτα περισσότερο· ελέγξτε την εγγραφή και επαναλάβετε.");

Session &Session::instance()
{
    static Session session;
    return session;
}

SessionKey Session::key()
{
    const auto &staff = StaffManager::instance().staff();
    return SessionKey{Config::host(), staff ? legacy::normalisedEmail(staff->staffeMail) : QString()};
}

quint64 Session::epoch()
{
    return instance()._epoch;
}

// From epoch 5, directly called listeners see epoch() 6 and endingEpoch() 5; a nested call ends 6,
// moves to 7, then restores 5 for the listeners still to be told.
void Session::changed()
{
    Session &self = instance();
    // A listener may change the session again while this end is told: the
    // outer end is told on as its own once that inner one is over.
    const quint64 outer = std::exchange(self._ending, self._epoch);
    ++self._epoch;
    emit self.ended();
    self._ending = outer;
}

quint64 Session::endingEpoch()
{
    return instance()._ending;
}

SessionScope::SessionScope() : _key(Session::key()), _epoch(Session::epoch())
{
    if (const auto &staff = StaffManager::instance().staff()) {
        _email = staff->identity();
        _staffName = staff->staffName;
    }
    if (const auto user = AuthService::instance().currentUser())
        _signInEmail = user->email;
}

SessionScope::SessionScope(Anonymous, const QString &host) : _key{host, QString()}, _epoch(Session::epoch()) {}

SessionScope SessionScope::anonymousOn(const QString &host)
{
    return SessionScope(Anonymous{}, host);
}

bool SessionScope::isCurrent() const
{
    return _epoch == Session::epoch();
}

bool SessionScope::isEnding() const
{
    // Outside a change the ending epoch is 0, which matches no scope, since epochs start at 1.
    return _epoch == Session::endingEpoch();
}

void SessionScope::ensureCurrent() const
{
    if (!isCurrent())
        throw OVFailure(FailureKind::Plain, kChangedText);
}

bool SessionScope::isOnBackend(const QUrl &url) const
{
    const QUrl base(_key.host);
    if (!base.isValid() || !url.isValid())
        return false;
    if (url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host().compare(base.host(), Qt::CaseInsensitive) != 0)
        return false;
    // A port left out counts as the default, so an https base without one matches a URL that
    // spells out 443.
    const int defaultPort = base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port(defaultPort) != base.port(defaultPort))
        return false;
    const QString root = base.path(QUrl::FullyEncoded);
    if (root.isEmpty() || root == QLatin1String("/"))
        return true;
    const QString path = url.path(QUrl::FullyEncoded);
    // The closing slash keeps siblings out: under root /api, /api/x matches but /apiary does not.
    const QString withSlash = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path == root || path.startsWith(withSlash);
}

#include "moc_session.cpp"

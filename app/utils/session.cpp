#include "utils/session.h"

#include "models/legacy/staff.h"
#include "utils/config.h"
#include "utils/result.h"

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
    return SessionKey{Config::host(), staff ? staff->staffeMail.trimmed().toLower() : QString()};
}

quint64 Session::epoch()
{
    return instance()._epoch;
}

void Session::changed()
{
    Session &self = instance();
    ++self._epoch;
    emit self.ended();
}

SessionScope::SessionScope() : _key(Session::key()), _epoch(Session::epoch()) {}

bool SessionScope::isCurrent() const
{
    return _epoch == Session::epoch();
}

void SessionScope::ensureCurrent() const
{
    if (!isCurrent())
        throw OVFailure(FailureKind::Plain, kChangedText);
}

#include "moc_session.cpp"

#pragma once

#include "utils/json.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace legacy {

// An e-mail address without the spaces, tabs and line ends around it, every
// character as written: how the client sends the address a record holds.
QString trimmedEmail(const QString &email);
// An e-mail address as the client compares it: trimmedEmail with its letters
// A to Z in lower case, every other character as written. Nothing else is
// folded or mapped: the Kelvin sign is not K, a long s is not s, a final ς is
// not σ, and a no-break space is part of the address.
QString normalisedEmail(const QString &email);

// One row of the staff member's rights; only the function name is kept.
struct StaffRights {
    QString functionName;

    static StaffRights fromJson(const Json &row);
};

// The signed-in member of staff, as the sign-in check reads it.
struct Staff {
    QString staffName;
    QString staffRealName;
    QString staffeMail;
    QHash<QString, StaffRights> rights;
    std::optional<QString> photoURL;
    QStringList restrictScreens;

    // Strict: any required field missing or of the wrong type fails the whole
    // record with a format failure.
    static Staff fromJson(const Json &obj);

    // Whether the route key is hidden from this user (exact comparison).
    bool restrictScreen(const QString &routeKey) const;
    // Whether this is the record of the sign-in account with this e-mail:
    // both the same once normalised (normalisedEmail).
    bool isAccount(const QString &email) const;
    // Whom requests name this member of staff by: staffeMail as the backend
    // wrote it, trimmed (trimmedEmail), since a backend may compare it as it
    // stores it. The sign-in check holds a record only once it is the
    // account's and this text can go into a header.
    QString identity() const { return trimmedEmail(staffeMail); }
};

} // namespace legacy

// The process-wide holder of the signed-in staff record.
class StaffManager {
public:
    static StaffManager &instance();

    const std::optional<legacy::Staff> &staff() const { return _staff; }
    // The held record's identity(), "" with none: where every request that
    // names the user reads it (the identity header, the queries and bodies
    // that carry the user's e-mail, the lists' "mine").
    QString identity() const { return _staff ? _staff->identity() : QString(); }
    // A change of account (or of having one) ends the session; the same
    // account's record stored again does not.
    void setStaff(std::optional<legacy::Staff> staff);
    void clear() { setStaff(std::nullopt); }

private:
    std::optional<legacy::Staff> _staff;
};

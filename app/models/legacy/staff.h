#pragma once

#include "utils/json.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace legacy {

// An e-mail address as the client compares and sends it: without the spaces,
// tabs and line ends around it, its letters A to Z in lower case, every other
// character as written. Nothing else is folded or mapped: the Kelvin sign is
// not K, a long s is not s, a final ς is not σ, and a no-break space is part
// of the address.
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
    // both the same once normalised (normalisedEmail). Once the record is
    // accepted, the account's own e-mail, normalised, takes the place of
    // staffeMail: it is the identity every request carries.
    bool isAccount(const QString &email) const;
};

} // namespace legacy

// The process-wide holder of the signed-in staff record.
class StaffManager {
public:
    static StaffManager &instance();

    const std::optional<legacy::Staff> &staff() const { return _staff; }
    // A change of account (or of having one) ends the session; the same
    // account's record stored again does not.
    void setStaff(std::optional<legacy::Staff> staff);
    void clear() { setStaff(std::nullopt); }

private:
    std::optional<legacy::Staff> _staff;
};

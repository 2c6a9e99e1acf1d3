/*
 * Reads the staff record from JSON, matches its e-mail against a sign-in account and holds the
 * current record for the process. The comparisons in isAccount and setStaff both go through
 * normalisedEmail, so they agree on what counts as the same account. setStaff replaces the held
 * record and tells Session when the account differs.
 */
#include "models/legacy/staff.h"

#include "utils/session.h"

namespace legacy {

QString trimmedEmail(const QString &email)
{
    const auto isAsciiSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype from = 0;
    qsizetype to = email.size();
    // Both loops stop when the ends meet: " ab\n" gives from 1 and to 3, so "ab", while a blank
    // text ends with from equal to to and gives an empty one.
    while (from < to && isAsciiSpace(email.at(from)))
        ++from;
    while (to > from && isAsciiSpace(email.at(to - 1)))
        --to;
    return email.mid(from, to - from);
}

QString normalisedEmail(const QString &email)
{
    QString out = trimmedEmail(email);
    for (QChar &c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return out;
}

StaffRights StaffRights::fromJson(const Json &row)
{
    if (!row.is_object())
        json::formatFailure(QStringLiteral("A staff right is not an object"));
    // Checked but not kept: a row without a roleName text fails the whole record.
    json::requiredText(row, "roleName");
    StaffRights r;
    r.functionName = json::requiredText(row, "functionName");
    return r;
}

Staff Staff::fromJson(const Json &obj)
{
    if (!obj.is_object())
        json::formatFailure(QStringLiteral("The staff record is not an object"));
    Staff s;
    s.staffName = json::requiredText(obj, "staffName");
    s.staffRealName = json::requiredText(obj, "staffRealName");
    s.staffeMail = json::requiredText(obj, "staffeMail");

    // The number must be there as an integer, though Staff has no field for it.
    const Json *number = json::find(obj, "staff");
    if (!number || !number->is_number_integer())
        json::formatFailure(QStringLiteral("\"staff\" is not an integer"));

    const Json *rights = json::find(obj, "staffRights");
    if (!rights || !rights->is_array())
        json::formatFailure(QStringLiteral("\"staffRights\" is not a list"));
    for (const Json &row : *rights) {
        StaffRights r = StaffRights::fromJson(row);
        // A repeated function name replaces the earlier entry, so the last row wins.
        s.rights.insert(r.functionName, r);
    }

    const Json &restricted = json::listOrEmpty(obj, "restrictScreens");
    for (const Json &key : restricted) {
        if (!key.is_string())
            json::formatFailure(QStringLiteral("A restricted screen is not a text"));
        s.restrictScreens.append(json::qs(key.get_ref<const std::string &>()));
    }
    return s;
}

bool Staff::restrictScreen(const QString &routeKey) const
{
    return !restrictScreens.isEmpty() && restrictScreens.contains(routeKey, Qt::CaseSensitive);
}

bool Staff::isAccount(const QString &email) const
{
    // QString's own case-insensitive comparison folds Unicode (the Kelvin
    // sign matches k): another account's record must not pass for this one.
    const QString mine = normalisedEmail(staffeMail);
    // A record with a blank e-mail belongs to nobody, not even to a blank sign-in address.
    return !mine.isEmpty() && mine == normalisedEmail(email);
}

} // namespace legacy

StaffManager &StaffManager::instance()
{
    static StaffManager manager;
    return manager;
}

void StaffManager::setStaff(std::optional<legacy::Staff> staff)
{
    const auto account = [](const std::optional<legacy::Staff> &s) {
        return s ? std::optional<QString>(legacy::normalisedEmail(s->staffeMail)) : std::nullopt;
    };
    // Compared before the move overwrites _staff. "ANA " and "ana" are one account; no record and
    // a record with a blank e-mail are different, since nullopt is not equal to an empty text.
    const bool changed = account(_staff) != account(staff);
    _staff = std::move(staff);
    // Runs after the new record is stored, so a reader of staff() called from here sees the new
    // one.
    if (changed)
        Session::changed();
}

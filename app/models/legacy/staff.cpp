#include "models/legacy/staff.h"

#include "utils/session.h"

namespace legacy {

StaffRights StaffRights::fromJson(const Json &row)
{
    if (!row.is_object())
        json::formatFailure(QStringLiteral("A staff right is not an object"));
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

    const Json *number = json::find(obj, "staff");
    if (!number || !number->is_number_integer())
        json::formatFailure(QStringLiteral("\"staff\" is not an integer"));

    const Json *rights = json::find(obj, "staffRights");
    if (!rights || !rights->is_array())
        json::formatFailure(QStringLiteral("\"staffRights\" is not a list"));
    for (const Json &row : *rights) {
        StaffRights r = StaffRights::fromJson(row);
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
    const QString mine = staffeMail.trimmed();
    return !mine.isEmpty() && mine.compare(email.trimmed(), Qt::CaseInsensitive) == 0;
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
        return s ? std::optional<QString>(s->staffeMail.trimmed().toLower()) : std::nullopt;
    };
    const bool changed = account(_staff) != account(staff);
    _staff = std::move(staff);
    if (changed)
        Session::changed();
}

/*
 * Turns a date text into a Greek age text whose units depend on the age, and hands back the input
 * when it cannot be read. The column function takes the text from its first JSON argument and runs
 * the same calculation at the current time.
 */
#include "ui/screens/age_column.h"

#include "utils/clock.h"
#include "utils/result.h"
#include "utils/utils.h"

#include <QDate>

namespace legacy {

QString calculateAge(const QString &date, const QDateTime &now)
{
    if (date.isEmpty())
        return QString();
    // The parts reader rolls 31/02 over into March; such a date is refused
    // here rather than aged wrongly.
    if (!QDate::fromString(date.trimmed(), QStringLiteral("d/M/yyyy")).isValid())
        return date;
    QDateTime born;
    try {
        born = Utils::dateStrToObj(date.trimmed());
    } catch (const OVFailure &) {
        return date;
    }
    const QMap<QString, int> age = Utils::getAge(born, now);
    const int years = age.value(QStringLiteral("Years"));
    const int months = age.value(QStringLiteral("Months"));
    const int days = age.value(QStringLiteral("Days"));
    // Under one month only the days are shown.
    if (years == 0 && months == 0)
        return QStringLiteral("%1 Ημερών").arg(days);
    if (years > 1)
        return QStringLiteral("%1 Ετ. %2 Μην. %3 Ημ.").arg(years).arg(months).arg(days);
    // Below two years a full year is folded into the months: 1 year, 3 months and 5 days read as
    // 15 months and 5 days.
    return QStringLiteral("%1 Μηνών %2 Ημ.").arg(years * 12 + months).arg(days);
}

QString calculateAge(const QString &date)
{
    return calculateAge(date, Clock::now());
}

ColumnFunction calculateAgeColumn()
{
    return [](const QList<Json> &args) -> QString {
        if (args.isEmpty() || args.first().is_null())
            return QString();
        return calculateAge(json::textForm(args.first()).value_or(QString()));
    };
}

} // namespace legacy

/*
 * Gives the current time, or a replacement's, from one process-wide function held without a lock.
 */
#include "utils/clock.h"

namespace {
std::function<QDateTime()> &clockOverride()
{
    static std::function<QDateTime()> now;
    return now;
}
} // namespace

QDateTime Clock::now() { return clockOverride() ? clockOverride()() : QDateTime::currentDateTime(); }

void Clock::setOverride(std::function<QDateTime()> now) { clockOverride() = std::move(now); }

// 10:15:01 becomes 10:16, while 10:15:00 stays 10:15.
QString Clock::minuteBy(const QDateTime &at) { return at.addSecs(59).toString(QStringLiteral("HH:mm")); }

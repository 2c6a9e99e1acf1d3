/*
 * Keeps the one table of discharge statuses and searches it by code or by name; both searches fall
 * back to its first row, the draft, while the colour search falls back to black.
 */
#include "ui/n908_discharge/view_model/n908_statuses.h"

namespace n908 {

const QList<Status> &statuses()
{
    static const QList<Status> table{
        {QStringLiteral("1"), kDraft, QColor::fromRgba(0xFF1B5BBB), {kDraft, kActive}},
        {QStringLiteral("2"), kVoid, QColor::fromRgba(0xFFE74C3C), {kDraft}},
        {QStringLiteral("3"), kActive, QColor::fromRgba(0xFF16A085), {kReadmission, kVoid}},
        {QStringLiteral("4"), kReadmission, QColor::fromRgba(0xFF8E44AD), {kActive, kVoid}},
    };
    return table;
}

const Status &statusOfCode(const QString &code)
{
    for (const Status &s : statuses())
        if (s.code == code)
            return s;
    return statuses().first();
}

const Status &statusNamed(const QString &name)
{
    for (const Status &s : statuses())
        if (s.name == name)
            return s;
    return statuses().first();
}

QColor colorOfCode(const QString &code)
{
    // Not built on statusOfCode(): an unknown code would come back as the draft and take its blue
    // instead of black.
    for (const Status &s : statuses())
        if (s.code == code)
            return s.color;
    return QColor(Qt::black);
}

} // namespace n908

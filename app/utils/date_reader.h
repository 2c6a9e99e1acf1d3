#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Reads a date (and time) text in a pattern of the letters d, M, y, H, m, s
// (MMM: English abbreviated month) and literal characters.
//   strict:  the whole text must fit and every field must be in range;
//   lenient: text after the pattern is ignored and a field beyond its range
//            rolls over (31 February is 2 or 3 March).
// Nothing when the text does not fit.
namespace DateReader {
std::optional<QDateTime> read(const QString &text, const QString &pattern, bool strict);

// A day as the clinic's users type one: day/month/year, one or two digits for
// the day and the month and four for the year ("5/12/2018", "05/12/2018"),
// blanks around it ignored. A day that does not exist (31/02/2024) or lies
// outside [first, last] (an invalid bound is no bound) is refused, never
// rolled over or moved into range.
struct TypedDay {
    std::optional<QDate> day;
    // Why there is no day, in Greek; "" for a blank text.
    QString refusal;
};
TypedDay readTypedDay(const QString &text, QDate first = QDate(), QDate last = QDate());
} // namespace DateReader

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
}

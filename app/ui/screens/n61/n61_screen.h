#pragma once

#include "ui/screens/data_set_screen.h"

// N61 "Παρουσιολόγιο": today's attendance book, a list without detail cards.
namespace legacy {
const DataSetScreenEntry &n61Screen();
// The attendance text after the date: the type (T), arrival (A), leave (L).
QString n61AttendanceText(const QString &type, const QString &arrival, const QString &leave);
}

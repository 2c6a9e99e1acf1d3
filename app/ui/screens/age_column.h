#pragma once

// The age column of the detail cards ("calculateAge"): a birth or admission
// date "dd/MM/yyyy" as the age text the clinic reads, on the 365/30 rule of
// Utils::getAge (a year is 365 days, a month 30).

#include "ui/screens/data_set_screen.h"

#include <QDateTime>
#include <QString>

namespace legacy {

// "" for an empty text; a text that does not read as a date comes back as it
// stands (a date that rolls over, such as 31/02, does not read either).
QString calculateAge(const QString &date, const QDateTime &now);
// The same at Clock::now().
QString calculateAge(const QString &date);

// The column function for a detail card: its first argument is the date; an
// absent or null value gives "".
ColumnFunction calculateAgeColumn();

} // namespace legacy

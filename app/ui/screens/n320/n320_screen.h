#pragma once

#include "ui/screens/data_set_screen.h"

// N320 "Κατάσταση κλινικής": the clinic's in-patients in three tabs (the
// user's, the whole clinic's, a search); cards and details start the case's
// discharge page and debit note for its NPS code as the row writes it.
namespace legacy {
const DataSetScreenEntry &n320Screen();
// The weekday name of a "dd/MM/yyyy" date; "" when it does not read.
QString n320DayOfDate(const QString &date);
// "(weekday) date", or the date as it stands when it does not read.
QString n320AdmissionText(const QString &date);
} // namespace legacy

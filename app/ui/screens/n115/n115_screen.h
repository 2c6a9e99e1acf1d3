#pragma once

#include "ui/screens/data_set_screen.h"

// N115 "Παραγωγή Ιατρού": the signed-in doctor's production records.
namespace legacy {
const DataSetScreenEntry &n115Screen();
// "Σύνολο" with exactly two decimals, a point whatever the locale (150.00).
QString n115TotalText(double total);
// "Μεταφορές" is written by Utils::formatReal.
}

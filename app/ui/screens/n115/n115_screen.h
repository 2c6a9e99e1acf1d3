#pragma once

#include "ui/screens/data_set_screen.h"

// N115 "Παραγωγή Ιατρού": the signed-in doctor's production records.
namespace legacy {
const DataSetScreenEntry &n115Screen();
// "Σύνολο" with exactly two decimals, a point whatever the locale (150.00).
QString n115TotalText(double total);
// "Μεταφορές" in its shortest form, always with a point (0.0, 12.5).
QString n115TransportText(double total);
}

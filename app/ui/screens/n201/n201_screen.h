#pragma once

#include "ui/screens/data_set_screen.h"

// N201 "Ιατροί": the register of doctors, with buttons that copy a doctor's
// numbers and write to the doctor. Offered on mobile only; its route opens
// here too.
namespace legacy {
const DataSetScreenEntry &n201Screen();
}

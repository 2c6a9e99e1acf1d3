#pragma once

#include "ui/screens/data_set_screen.h"

// N7 "Αρχείο Διαγνώσεων": the diagnosis codes (ICD-10), not deleted.
namespace legacy {
const DataSetScreenEntry &n7Screen();
}

#pragma once

#include "ui/screens/data_set_screen.h"

// N80 "Ιατρικές Πράξεις": the medical acts performed on patients.
namespace legacy {
const DataSetScreenEntry &n80Screen();
} // namespace legacy

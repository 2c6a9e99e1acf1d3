#pragma once

#include "ui/screens/data_set_screen.h"

// N56 "Αρχείο Σελβάρας": the sibling clinic's cases, by default today's.
namespace legacy {
const DataSetScreenEntry &n56Screen();
}

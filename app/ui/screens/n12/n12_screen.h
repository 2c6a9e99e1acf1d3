#pragma once

#include "ui/screens/data_set_screen.h"

// N12 "Επισκέψεις εξωτερικών ιατρείων": the outpatient visits, each with a
// button that shows its scanned visit form.
namespace legacy {
const DataSetScreenEntry &n12Screen();
}

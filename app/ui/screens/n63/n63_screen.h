#pragma once

#include "ui/screens/data_set_screen.h"

// N63 "Άδειες προσωπικού": the signed-in member of staff's leave requests.
namespace legacy {
const DataSetScreenEntry &n63Screen();
}

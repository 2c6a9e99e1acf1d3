#pragma once

#include "ui/screens/data_set_screen.h"

// N130 "Επικοινωνία με ιατρούς": the communications with family
// paediatricians the signed-in member of staff must make or oversee, with
// buttons that dial the doctor's mobile and write to the doctor.
namespace legacy {
const DataSetScreenEntry &n130Screen();
}

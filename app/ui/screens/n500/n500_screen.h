#pragma once

#include "ui/screens/data_set_screen.h"

// N500 "Ασθενείς": the patients in the clinic or discharged in the last ten
// days. Offered on mobile only; its route opens here too.
namespace legacy {
const DataSetScreenEntry &n500Screen();
}

#pragma once

#include "ui/screens/data_set_screen.h"

// N28 "Επικοινωνία με πελάτες": the contacts with customers.
namespace legacy {
const DataSetScreenEntry &n28Screen();
}

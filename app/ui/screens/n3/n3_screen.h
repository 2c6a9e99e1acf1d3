#pragma once

#include "ui/screens/data_set_screen.h"

// N3 "Ασφαλιστές": every insurer, with buttons that copy the phone number and
// write an e-mail.
namespace legacy {
const DataSetScreenEntry &n3Screen();
}

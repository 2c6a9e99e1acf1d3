#pragma once

#include "ui/screens/data_set_screen.h"

// N26 "Αρχείο παραπομπών σε ειδικούς ιατρούς": referrals to specialists that
// concern the signed-in user, around the current days.
namespace legacy {
const DataSetScreenEntry &n26Screen();
} // namespace legacy

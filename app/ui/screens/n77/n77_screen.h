#pragma once

// N77 "Αρχείο Περιστατικών Διαιτησίας": the arbitration cases in which the
// signed-in account's display name is the attending doctor, the responsible
// curator or the arbitrator. Each card opens the case's running remarks, to
// which the user can add one of their own.

#include "ui/screens/data_set_screen.h"
#include "ui/screens/n77/n77_remarks_dialog.h"

namespace legacy {

const DataSetScreenEntry &n77Screen();

} // namespace legacy

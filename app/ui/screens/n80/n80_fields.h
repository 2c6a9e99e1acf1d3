#pragma once

#include "models/legacy/dataset/data_set_row.h"

namespace legacy {

// A medical-act row of N80List: medProcedurePk (the key, "MedProcedure"),
// npsCode, patientName, executionDate, doctor, procOutcome. Shared by the
// medical-act archive and the case search's related acts.
const RowFieldTable &n80Fields();

} // namespace legacy

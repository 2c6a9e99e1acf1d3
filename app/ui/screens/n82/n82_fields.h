#pragma once

#include "models/legacy/dataset/data_set_row.h"

namespace legacy {

// An information-sheet row of N82List: medNotePk (the key, "MednoteDoc"),
// noteLink, patient, familyDoctor, creationDate, npsCode (any JSON value in
// its text form). Shared by the information-sheet archive and the case
// search's related sheets.
const RowFieldTable &n82Fields();

} // namespace legacy

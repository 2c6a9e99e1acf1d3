#pragma once

#include "models/legacy/dataset/data_set_row.h"

namespace legacy {

// A referral row of N26List: consultationPk (the key, "Consultation"),
// invitationDate, specialtyDoctor, patient. Shared by the referral archive
// and the case search's related referrals.
const RowFieldTable &n26Fields();

} // namespace legacy

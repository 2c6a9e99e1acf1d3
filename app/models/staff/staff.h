#pragma once

#include "models/dropdown_record.h"

// A staff doctor of a drop-down (not the signed-in staff record).
struct Staff : StrictDropdownRecord<Staff> {
    using StrictDropdownRecord::StrictDropdownRecord;
};

/*
 * Defines a drop-down record type that takes its constructors from StrictDropdownRecord.
 */
#pragma once

#include "models/dropdown_record.h"

struct Specialty : StrictDropdownRecord<Specialty> {
    using StrictDropdownRecord::StrictDropdownRecord;
};

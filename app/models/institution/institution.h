/*
 * Gives institutions their own dropdown record type, with the base's constructors.
 */
#pragma once

#include "models/dropdown_record.h"

struct Institution : StrictDropdownRecord<Institution> {
    using StrictDropdownRecord::StrictDropdownRecord;
};

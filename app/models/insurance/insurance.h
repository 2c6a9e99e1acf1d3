/*
 * A dropdown record type for insurances that can describe itself.
 */
#pragma once

#include "models/dropdown_record.h"

struct Insurance : StrictDropdownRecord<Insurance> {
    using StrictDropdownRecord::StrictDropdownRecord;
    QString toString() const { return describe("Insurance"); }
};

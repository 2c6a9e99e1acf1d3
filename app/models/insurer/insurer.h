/*
 * A dropdown record type for insurers, distinct from the insurances' type.
 */
#pragma once

#include "models/dropdown_record.h"

struct Insurer : StrictDropdownRecord<Insurer> {
    using StrictDropdownRecord::StrictDropdownRecord;
    QString toString() const { return describe("Insurer"); }
};

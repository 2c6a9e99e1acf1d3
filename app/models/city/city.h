/*
 * Strictly read lookup record whose text form starts with "City".
 */
#pragma once

#include "models/dropdown_record.h"

struct City : StrictDropdownRecord<City> {
    using StrictDropdownRecord::StrictDropdownRecord;
    QString toString() const { return describe("City"); }
};

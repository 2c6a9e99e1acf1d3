#pragma once

#include "models/dropdown_record.h"

// Clinics are read leniently: the backend sends their pk as text or number.
struct Clinic : DropdownRecordReadBy<Clinic, &DropdownRecord::readLenient> {
    using DropdownRecordReadBy::DropdownRecordReadBy;
};

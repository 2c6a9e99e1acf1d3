#pragma once

#include "models/dropdown_record.h"

// Clinics are read leniently: the backend sends their pk as text or number.
struct Clinic : DropdownRecord {
    using DropdownRecord::DropdownRecord;
    static Clinic fromJson(const Json &obj)
    {
        Clinic c;
        static_cast<DropdownRecord &>(c) = readLenient(obj);
        return c;
    }
};

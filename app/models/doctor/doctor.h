#pragma once

#include "models/dropdown_record.h"

#include <QHash>

struct Doctor : StrictDropdownRecord<Doctor> {
    using StrictDropdownRecord::StrictDropdownRecord;
    QString toString() const { return describe("Doctor"); }
    // Two doctors are the same doctor when both have a pk and the pks match.
    bool operator==(const Doctor &other) const { return this == &other || (pk && other.pk && *pk == *other.pk); }
};

inline size_t qHash(const Doctor &d, size_t seed = 0) { return ::qHash(d.pk.value_or(0), seed); }

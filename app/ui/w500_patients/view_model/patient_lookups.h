#pragma once

#include "ui/core/view_model/ov_lookup_lists.h"

using PatientLookupSources = OVLookupSources;

// The reference lists the patient register and the patient card load before
// their records, in this order: some named enumerations, cities, doctors,
// insurances and insurers; the first failure ends the load. All empty until
// loaded.
class PatientLookups : public OVLookupLists {
public:
    PatientLookups(QStringList enumNames, EmptyChoice emptyChoice) : PatientLookups({}, std::move(enumNames), emptyChoice) {}
    PatientLookups(PatientLookupSources sources, QStringList enumNames, EmptyChoice emptyChoice);

    using OVLookupLists::load;
    // Loads from these repositories, which serve every later load too.
    QCoro::Task<Result<Unit>> load(PatientLookupSources from);
};

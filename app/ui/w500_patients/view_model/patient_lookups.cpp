/*
 * Hands OVLookupLists the five lists of the patient screens; load(from) swaps the repositories
 * before the base load starts, so that load already reads from them.
 */
#include "ui/w500_patients/view_model/patient_lookups.h"

PatientLookups::PatientLookups(PatientLookupSources sources, QStringList enumNames, EmptyChoice emptyChoice)
    : OVLookupLists(std::move(sources), std::move(enumNames),
                    {{List::Enums}, {List::Cities}, {List::Doctors}, {List::Insurances}, {List::Insurers}}, emptyChoice)
{
}

QCoro::Task<Result<Unit>> PatientLookups::load(PatientLookupSources from)
{
    setSources(std::move(from));
    return OVLookupLists::load();
}

#include "ui/w500_patients/view_model/patient_lookups.h"

#include "repositories/city_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"

QCoro::Task<Result<PatientLookups>> loadPatientLookups(PatientLookupSources from, QString enumNames)
{
    PatientLookups out;
    Result<EnumMap> enums = co_await from.enums->getMultipleEnumValues(enumNames);
    if (enums.isError())
        co_return enums.error();
    out.enums = enums.value();
    Result<QList<City>> cities = co_await from.cities->getCitiesForDropdown();
    if (cities.isError())
        co_return cities.error();
    out.cities = cities.value();
    Result<QList<Doctor>> doctors = co_await from.doctors->getDoctorsForDropdown();
    if (doctors.isError())
        co_return doctors.error();
    out.doctors = doctors.value();
    Result<QList<Insurance>> insurances = co_await from.insurances->getInsurancesForDropdown();
    if (insurances.isError())
        co_return insurances.error();
    out.insurances = insurances.value();
    Result<QList<Insurer>> insurers = co_await from.insurers->getInsurersForDropdown();
    if (insurers.isError())
        co_return insurers.error();
    out.insurers = insurers.value();
    co_return Ok<PatientLookups>{std::move(out)};
}

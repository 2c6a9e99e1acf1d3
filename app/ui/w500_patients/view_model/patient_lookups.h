#pragma once

#include "models/city/city.h"
#include "models/doctor/doctor.h"
#include "models/enums/enum.h"
#include "models/insurance/insurance.h"
#include "models/insurer/insurer.h"
#include "utils/result.h"

#include <qcorotask.h>

#include <memory>

class CityRepository;
class DoctorRepository;
class EnumsRepository;
class InsuranceRepository;
class InsurerRepository;

// The reference lists the patient register and the patient card load before
// their records.
struct PatientLookups {
    EnumMap enums;
    QList<City> cities;
    QList<Doctor> doctors;
    QList<Insurance> insurances;
    QList<Insurer> insurers;
};

struct PatientLookupSources {
    std::shared_ptr<EnumsRepository> enums;
    std::shared_ptr<CityRepository> cities;
    std::shared_ptr<DoctorRepository> doctors;
    std::shared_ptr<InsuranceRepository> insurances;
    std::shared_ptr<InsurerRepository> insurers;
};

// One request after the other, in this order: the named enum lists, cities,
// doctors, insurances, insurers; the first failure ends the load.
QCoro::Task<Result<PatientLookups>> loadPatientLookups(PatientLookupSources from, QString enumNames);

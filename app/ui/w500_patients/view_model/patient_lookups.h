#pragma once

#include "models/city/city.h"
#include "models/doctor/doctor.h"
#include "models/enums/enum.h"
#include "models/insurance/insurance.h"
#include "models/insurer/insurer.h"
#include "utils/result.h"

#include <QHash>
#include <QStringList>
#include <qcorotask.h>

#include <memory>

class CityRepository;
class DoctorRepository;
class EnumsRepository;
class InsuranceRepository;
class InsurerRepository;

struct PatientLookupSources {
    std::shared_ptr<EnumsRepository> enums;
    std::shared_ptr<CityRepository> cities;
    std::shared_ptr<DoctorRepository> doctors;
    std::shared_ptr<InsuranceRepository> insurances;
    std::shared_ptr<InsurerRepository> insurers;
};

// The reference lists the patient register and the patient card load before
// their records: some named enumerations, cities, doctors, insurances and
// insurers. All empty until loaded.
class PatientLookups {
public:
    enum class EmptyChoice {
        // The lists as the backend sent them.
        AsSent,
        // Every enumeration starts with an empty entry; a lookup list that is
        // not empty starts with an empty name unless it already does.
        Leading,
    };

    PatientLookups(QStringList enumNames, EmptyChoice emptyChoice);

    // One request after the other, in this order: the enumerations (one
    // request for all the names), cities, doctors, insurances, insurers. Each
    // list is replaced as soon as its reply is in, and the first failure ends
    // the load: the lists before it are new, the later ones keep what they
    // held. The owner keeps this object alive until the load has ended.
    QCoro::Task<Result<Unit>> load(PatientLookupSources from);

    // The list of one of the enumeration names; empty for any other name.
    QList<Enum> enumList(const QString &name) const { return _enums.value(name); }
    const QList<City> &cities() const { return _cities; }
    const QList<Doctor> &doctors() const { return _doctors; }
    const QList<Insurance> &insurances() const { return _insurances; }
    const QList<Insurer> &insurers() const { return _insurers; }
    // Moves whenever a list is replaced.
    int revision() const { return _revision; }

private:
    QStringList _enumNames;
    EmptyChoice _emptyChoice;
    QHash<QString, QList<Enum>> _enums;
    QList<City> _cities;
    QList<Doctor> _doctors;
    QList<Insurance> _insurances;
    QList<Insurer> _insurers;
    int _revision = 0;
};

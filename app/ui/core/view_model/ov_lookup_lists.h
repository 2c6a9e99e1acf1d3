#pragma once

#include "models/city/city.h"
#include "models/clinic/clinic.h"
#include "models/doctor/doctor.h"
#include "models/enums/enum.h"
#include "models/institution/institution.h"
#include "models/insurance/insurance.h"
#include "models/insurer/insurer.h"
#include "models/specialty/specialty.h"
#include "models/staff/staff.h"
#include "utils/result.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>

class CityRepository;
class ClinicRepository;
class DoctorRepository;
class EnumsRepository;
class InstitutionRepository;
class InsuranceRepository;
class InsurerRepository;
class SpecialtyRepository;
class StaffRepository;

// The repositories the reference lists of the patient, doctor and admission
// screens come from; a screen sets those of the lists it loads (in this order,
// the first five being the patient screens').
struct OVLookupSources {
    std::shared_ptr<EnumsRepository> enums = nullptr;
    std::shared_ptr<CityRepository> cities = nullptr;
    std::shared_ptr<DoctorRepository> doctors = nullptr;
    std::shared_ptr<InsuranceRepository> insurances = nullptr;
    std::shared_ptr<InsurerRepository> insurers = nullptr;
    std::shared_ptr<SpecialtyRepository> specialties = nullptr;
    std::shared_ptr<InstitutionRepository> institutions = nullptr;
    std::shared_ptr<StaffRepository> staff = nullptr;
    std::shared_ptr<ClinicRepository> clinics = nullptr;
};

// The reference lists a screen loads before its record, with the repositories
// they come from: some named enumerations (one request for all the names)
// and lookup lists, read one request after the other in the screen's order.
// Each list is replaced as soon as its reply is in. A required list that
// fails ends the load: the lists before it are new, the later ones keep what
// they held; any other list that fails is left empty and the load goes on.
// The owner keeps this object alive until a load has ended.
class OVLookupLists {
public:
    enum class List { Enums, Cities, Doctors, Insurances, Insurers, Specialties, Institutions, AttendingStaff, AllStaff, Clinics };
    struct Step {
        List list;
        bool required = true;
    };
    enum class EmptyChoice {
        // The lists as the backend sent them.
        AsSent,
        // Every enumeration starts with an empty entry; a lookup list that is
        // not empty starts with an empty name unless it already does.
        Leading,
    };

    OVLookupLists(OVLookupSources sources, QStringList enumNames, QList<Step> steps,
                  EmptyChoice emptyChoice = EmptyChoice::AsSent);

    // wanted, asked after every reply: whether the owner still wants the
    // lists; once it does not, the load ends there, taking nothing more.
    QCoro::Task<Result<Unit>> load(std::function<bool()> wanted = {});
    // Every list empty and none held, as before the first load.
    void clear();
    // Whether the list holds an answer: loaded, or left empty by a failure
    // the load went on after.
    bool holds(List list) const { return _held & bit(list); }

    // The list of one of the enumeration names; empty for any other name.
    QList<Enum> enumList(const QString &name) const { return _enums.value(name); }
    const QList<City> &cities() const { return _cities; }
    const QList<Doctor> &doctors() const { return _doctors; }
    const QList<Insurance> &insurances() const { return _insurances; }
    const QList<Insurer> &insurers() const { return _insurers; }
    const QList<Specialty> &specialties() const { return _specialties; }
    const QList<Institution> &institutions() const { return _institutions; }
    const QList<Staff> &attendingStaff() const { return _attendingStaff; }
    const QList<Staff> &allStaff() const { return _allStaff; }
    const QList<Clinic> &clinics() const { return _clinics; }
    // Moves whenever a list is replaced.
    int revision() const { return _revision; }

protected:
    void setSources(OVLookupSources sources) { _sources = std::move(sources); }

private:
    // Ok(false): the reply came when the list was no longer wanted.
    QCoro::Task<Result<bool>> loadList(List list, const std::function<bool()> &wanted);
    template <typename T>
    QCoro::Task<Result<bool>> take(QCoro::Task<Result<QList<T>>> query, QList<T> &into, const std::function<bool()> &wanted);
    void empty(List list);
    static unsigned bit(List list) { return 1u << unsigned(list); }

    OVLookupSources _sources;
    QStringList _enumNames;
    QList<Step> _steps;
    EmptyChoice _emptyChoice;
    unsigned _held = 0;
    QHash<QString, QList<Enum>> _enums;
    QList<City> _cities;
    QList<Doctor> _doctors;
    QList<Insurance> _insurances;
    QList<Insurer> _insurers;
    QList<Specialty> _specialties;
    QList<Institution> _institutions;
    QList<Staff> _attendingStaff;
    QList<Staff> _allStaff;
    QList<Clinic> _clinics;
    int _revision = 0;
};

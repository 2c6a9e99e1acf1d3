#pragma once

#include "models/city/city.h"
#include "models/doctor/doctor.h"
#include "models/enums/enum.h"
#include "models/insurance/insurance.h"
#include "models/insurer/insurer.h"
#include "models/patient/patient_list.h"
#include "ui/w500_patients/view_model/patient_lookups.h"
#include "ui/core/view_model/action_state_notifier.h"
#include "ui/core/view_model/ov_register_list_view_model.h"
#include "utils/command.h"

#include <memory>

class CityRepository;
class DoctorRepository;
class EnumsRepository;
class InsuranceRepository;
class InsurerRepository;
class PatientsRepository;

// The patient register's list: one server page of patients with the filter
// strip's map, the reference lists its choices come from, and the account
// synchronisation. App-wide: the filters and the page survive between visits.
class W500PatientsViewModel : public OVRegisterListViewModel {
    Q_OBJECT
public:
    W500PatientsViewModel(std::shared_ptr<CityRepository> cityRepository, std::shared_ptr<DoctorRepository> doctorRepository,
                          std::shared_ptr<EnumsRepository> enumsRepository,
                          std::shared_ptr<InsuranceRepository> insuranceRepository,
                          std::shared_ptr<InsurerRepository> insurerRepository,
                          std::shared_ptr<PatientsRepository> patientsRepository, QObject *parent = nullptr);
    ~W500PatientsViewModel() override;

    // Reference data, then one page of patients.
    Command0<Unit> *const loadList;
    // POST /patients/account_sync, shown by the page's busy overlay.
    Command0<Unit> *const accountSync;
    ActionStateNotifier *const actionState;

    Json getDefaultFilter() override;
    void refreshList() override;
    void applyFilter(const FilterList &filters) override;
    QStringList getRefDataItems(const QString &refDataKey) override;
    QString getRefDataDescription(const QString &refDataKey, const QString &code) override;


    const QList<City> &cities() const { return _lookups.cities(); }
    const QList<Doctor> &doctors() const { return _lookups.doctors(); }
    const QList<Insurance> &insurances() const { return _lookups.insurances(); }
    const QList<Insurer> &insurers() const { return _lookups.insurers(); }
    // Attendance, Deleted, IncludeDeleted, FamilyStatus or Gender.
    QList<Enum> enumList(const QString &name) const { return _lookups.enumList(name); }

    // The patient whose card was opened last from the grid; the grid selects
    // that row again after the next load, then forgets it.
    std::optional<qint64> reselectPatientId;

    // The six repositories, for the cards opened from this list.
    std::shared_ptr<CityRepository> cityRepository() const { return _cityRepository; }
    std::shared_ptr<DoctorRepository> doctorRepository() const { return _doctorRepository; }
    std::shared_ptr<EnumsRepository> enumsRepository() const { return _enumsRepository; }
    std::shared_ptr<InsuranceRepository> insuranceRepository() const { return _insuranceRepository; }
    std::shared_ptr<InsurerRepository> insurerRepository() const { return _insurerRepository; }
    std::shared_ptr<PatientsRepository> patientsRepository() const { return _patientsRepository; }

    static inline const QString kEnumNames = QStringLiteral("Attendance,IncludeDeleted,Deleted,Gender,FamilyStatus");

protected:
    void clearSessionData() override { _lookups.clear(); }

private:
    QCoro::Task<Result<Unit>> _loadList();
    QCoro::Task<Result<Unit>> _loadLookups();
    QCoro::Task<Result<Unit>> _loadPage();
    QCoro::Task<Result<Unit>> _accountSync();
    // The code that a strip text stands for in a reference list: the Enum
    // value or the record key of the entry with that description or name; the
    // text itself when none has it.
    Json codeFor(const QString &refDataKey, const QString &text) const;

    std::shared_ptr<CityRepository> _cityRepository;
    std::shared_ptr<DoctorRepository> _doctorRepository;
    std::shared_ptr<EnumsRepository> _enumsRepository;
    std::shared_ptr<InsuranceRepository> _insuranceRepository;
    std::shared_ptr<InsurerRepository> _insurerRepository;
    std::shared_ptr<PatientsRepository> _patientsRepository;

    PatientLookups _lookups;
};

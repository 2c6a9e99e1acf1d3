#include "ui/w500_patients/view_model/patient_lookups.h"

#include "repositories/city_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"

namespace {

using EmptyChoice = PatientLookups::EmptyChoice;

// Every enumeration offers "no choice" first, even when the backend sent none.
QList<Enum> shaped(QList<Enum> items, EmptyChoice emptyChoice)
{
    if (emptyChoice == EmptyChoice::Leading)
        items.prepend(Enum(QString(QLatin1String("")), Json("")));
    return items;
}

// A lookup list gets an empty first entry unless it is empty or already has one.
template <typename T>
QList<T> shaped(QList<T> items, EmptyChoice emptyChoice)
{
    if (emptyChoice == EmptyChoice::Leading && !items.isEmpty() && items.first().name != QString(QLatin1String("")))
        items.prepend(T(std::nullopt, QString(QLatin1String(""))));
    return items;
}

} // namespace

PatientLookups::PatientLookups(QStringList enumNames, EmptyChoice emptyChoice)
    : _enumNames(std::move(enumNames)), _emptyChoice(emptyChoice)
{
}

QCoro::Task<Result<Unit>> PatientLookups::load(PatientLookupSources from)
{
    Result<EnumMap> enums = co_await from.enums->getMultipleEnumValues(_enumNames.join(QLatin1Char(',')));
    if (enums.isError())
        co_return enums.error();
    for (const QString &name : std::as_const(_enumNames))
        _enums.insert(name, shaped(enums.value().value(name), _emptyChoice));
    ++_revision;

    Result<QList<City>> cities = co_await from.cities->getCitiesForDropdown();
    if (cities.isError())
        co_return cities.error();
    _cities = shaped(cities.value(), _emptyChoice);
    ++_revision;

    Result<QList<Doctor>> doctors = co_await from.doctors->getDoctorsForDropdown();
    if (doctors.isError())
        co_return doctors.error();
    _doctors = shaped(doctors.value(), _emptyChoice);
    ++_revision;

    Result<QList<Insurance>> insurances = co_await from.insurances->getInsurancesForDropdown();
    if (insurances.isError())
        co_return insurances.error();
    _insurances = shaped(insurances.value(), _emptyChoice);
    ++_revision;

    Result<QList<Insurer>> insurers = co_await from.insurers->getInsurersForDropdown();
    if (insurers.isError())
        co_return insurers.error();
    _insurers = shaped(insurers.value(), _emptyChoice);
    ++_revision;
    co_return Ok<Unit>{};
}

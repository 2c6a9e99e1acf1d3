/*
 * Loads a screen's reference lists one request at a time, in the order of the steps. load() hands
 * each step to loadList(), which awaits the enumerations itself and passes the other lists to
 * take(). Both ask wanted after the reply and before they store it, and answer Ok(true) for
 * stored, Ok(false) for no longer wanted, or the error. From that load() decides whether to stop,
 * empty the list or go on, and keeps _held and _revision in step with the lists.
 */
#include "ui/core/view_model/ov_lookup_lists.h"

#include "repositories/city_repository.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/institution_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/specialty_repository.h"
#include "repositories/staff_repository.h"

namespace {

using EmptyChoice = OVLookupLists::EmptyChoice;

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
    // With Leading, {A, B} becomes {"", A, B}, while {"", A} and {} stay as they are.
    if (emptyChoice == EmptyChoice::Leading && !items.isEmpty() && items.first().name != QString(QLatin1String("")))
        items.prepend(T(std::nullopt, QString(QLatin1String(""))));
    return items;
}

} // namespace

OVLookupLists::OVLookupLists(OVLookupSources sources, QStringList enumNames, QList<Step> steps, EmptyChoice emptyChoice)
    : _sources(std::move(sources)), _enumNames(std::move(enumNames)), _steps(std::move(steps)), _emptyChoice(emptyChoice)
{
}

void OVLookupLists::clear()
{
    // load() fills only lists named in the steps, so emptying those leaves nothing behind.
    for (const Step &step : std::as_const(_steps))
        empty(step.list);
    _held = 0;
    // Raised once for the whole clear, even when the lists were empty already.
    ++_revision;
}

void OVLookupLists::empty(List list)
{
    switch (list) {
    case List::Enums:
        _enums.clear();
        break;
    case List::Cities:
        _cities.clear();
        break;
    case List::Doctors:
        _doctors.clear();
        break;
    case List::Insurances:
        _insurances.clear();
        break;
    case List::Insurers:
        _insurers.clear();
        break;
    case List::Specialties:
        _specialties.clear();
        break;
    case List::Institutions:
        _institutions.clear();
        break;
    case List::AttendingStaff:
        _attendingStaff.clear();
        break;
    case List::AllStaff:
        _allStaff.clear();
        break;
    case List::Clinics:
        _clinics.clear();
        break;
    }
}

QCoro::Task<Result<Unit>> OVLookupLists::load(std::function<bool()> wanted)
{
    // The steps as they are now: a copy outlives any change made while a reply is awaited.
    const QList<Step> steps = _steps;
    for (const Step &step : steps) {
        Result<bool> loaded = co_await loadList(step.list, wanted);
        // Giving up is not an error: the break leads to Ok, and the lists stored by earlier steps
        // stay.
        if (loaded.isOk() && !loaded.value())
            break;
        // Returns before _held and _revision change, so a required list that fails keeps its old
        // entries and its old held state. A failed optional list is emptied below and then counted
        // as held.
        if (loaded.isError() && step.required)
            co_return loaded.error();
        if (loaded.isError())
            empty(step.list);
        // Bits follow the order of the List values: Cities (1) and Doctors (2) held give 2 | 4 =
        // 6.
        _held |= bit(step.list);
        ++_revision;
    }
    co_return Ok<Unit>{};
}

template <typename T>
QCoro::Task<Result<bool>> OVLookupLists::take(QCoro::Task<Result<QList<T>>> query, QList<T> &into,
                                              const std::function<bool()> &wanted)
{
    // wanted refers to load()'s own parameter and stays valid because load() awaits this chain to
    // its end; into is a member, so this object must outlive the wait.
    Result<QList<T>> reply = co_await std::move(query);
    // Asked before the error is looked at, so a failed reply that is no longer wanted ends the
    // load quietly.
    if (wanted && !wanted())
        co_return Ok<bool>{false};
    if (reply.isError())
        co_return reply.error();
    // Reached only with a good reply; until here the old entries stay readable.
    into = shaped(std::move(reply.value()), _emptyChoice);
    co_return Ok<bool>{true};
}

QCoro::Task<Result<bool>> OVLookupLists::loadList(List list, const std::function<bool()> &wanted)
{
    switch (list) {
    case List::Enums: {
        Result<EnumMap> enums = co_await _sources.enums->getMultipleEnumValues(_enumNames.join(QLatin1Char(',')));
        if (wanted && !wanted())
            co_return Ok<bool>{false};
        if (enums.isError())
            co_return enums.error();
        // Goes through the names asked for, so other names in the reply are not stored.
        for (const QString &name : std::as_const(_enumNames))
            _enums.insert(name, shaped(enums.value().value(name), _emptyChoice));
        co_return Ok<bool>{true};
    }
    case List::Cities:
        co_return co_await take(_sources.cities->getCitiesForDropdown(), _cities, wanted);
    case List::Doctors:
        co_return co_await take(_sources.doctors->getDoctorsForDropdown(), _doctors, wanted);
    case List::Insurances:
        co_return co_await take(_sources.insurances->getInsurancesForDropdown(), _insurances, wanted);
    case List::Insurers:
        co_return co_await take(_sources.insurers->getInsurersForDropdown(), _insurers, wanted);
    case List::Specialties:
        co_return co_await take(_sources.specialties->getSpecialtiesForDropdown(), _specialties, wanted);
    case List::Institutions:
        co_return co_await take(_sources.institutions->getInstitutionsForDropdown(), _institutions, wanted);
    case List::AttendingStaff:
        co_return co_await take(_sources.staff->getAttendingDoctors(), _attendingStaff, wanted);
    case List::AllStaff:
        co_return co_await take(_sources.staff->getAllDoctors(), _allStaff, wanted);
    case List::Clinics:
        co_return co_await take(_sources.clinics->getClinicsForDropdown(), _clinics, wanted);
    }
    co_return Ok<bool>{true};
}

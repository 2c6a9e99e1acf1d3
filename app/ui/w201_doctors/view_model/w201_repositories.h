/*
 * Groups the repositories into one value that can be passed around whole; forward declarations are
 * enough, as it holds only shared pointers.
 */
#pragma once

#include <memory>

class CityRepository;
class DoctorRepository;
class EnumsRepository;
class InstitutionRepository;
class Registry;
class SpecialtyRepository;
class StaffRepository;

// The six repositories the doctors register and each doctor card hold.
struct W201Repositories {
    // fromRegistry() and the register's constructor fill these by position, so keep their order in
    // step.
    std::shared_ptr<CityRepository> cities;
    std::shared_ptr<DoctorRepository> doctors;
    std::shared_ptr<EnumsRepository> enums;
    std::shared_ptr<InstitutionRepository> institutions;
    std::shared_ptr<SpecialtyRepository> specialties;
    std::shared_ptr<StaffRepository> staff;

    static W201Repositories fromRegistry(Registry &registry);
};

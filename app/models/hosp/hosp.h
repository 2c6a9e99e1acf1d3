#pragma once

#include "models/clinic/clinic.h"
#include "models/clinic/room.h"
#include "models/doctor/doctor.h"
#include "models/insurance/insurance.h"
#include "models/staff/staff.h"

#include <QString>

#include <optional>

// The hospitalization as a discharge note holds it. The reader fills the
// insurances and the clinic by name only, the doctors by pk only.
struct Hosp {
    std::optional<QString> npsCode;
    std::optional<Insurance> insurance;
    std::optional<Insurance> secondaryInsurance;
    std::optional<QString> insurancePercentage;
    std::optional<QString> admitionDate;
    std::optional<QString> dischargeDate;
    std::optional<QString> dischargeTime;
    std::optional<Staff> attendingDoctor;
    std::optional<Staff> attendingDoctorInNps;
    std::optional<Doctor> secondaryAttendingDoctor;
    std::optional<Doctor> coAttendingDoctor;
    std::optional<Clinic> clinic;
    std::optional<Room> room;

    // The records are values: a copy shares nothing with its original.
    Hosp copy() const { return *this; }
};

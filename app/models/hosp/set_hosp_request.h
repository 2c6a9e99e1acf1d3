#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The admission save. The people, the clinic, the insurances and the insurer
// go by id. Every key is written, an unset one as null.
struct SetHospRequest {
    std::optional<QString> hosp;
    std::optional<QString> npsCode;
    std::optional<QString> instanceCode;
    std::optional<QString> patientCode;
    std::optional<QString> admissionDate;
    std::optional<QString> admissionTime;
    std::optional<QString> scheduledDischargeDate;
    std::optional<QString> clinic;
    std::optional<QString> patient;
    std::optional<QString> er;
    std::optional<QString> referralDoctor;
    std::optional<QString> familyDoctor;
    std::optional<QString> admissionDoctor;
    std::optional<QString> realReferral;
    std::optional<QString> typeOfReferral;
    std::optional<QString> insurance;
    std::optional<QString> secondaryInsurance;
    std::optional<QString> insurer;
    std::optional<QString> insurancePercentage;
    std::optional<QString> secondaryInsurancePercentage;
    std::optional<QString> customerSatisfaction;
    std::optional<QString> overallRating;
    std::optional<QString> comments;
    std::optional<QString> deleted;

    Json toJson() const;
    // The same request with hosp and patient replaced where given.
    SetHospRequest copyWith(std::optional<QString> hosp = std::nullopt, std::optional<QString> patient = std::nullopt) const;
    QString toString() const;
};

// The initial attending staff of an admission; doctors by staff id.
struct SetHospInitialStateRequest {
    std::optional<QString> hosp;
    std::optional<QString> hospAttendingDoctor;
    std::optional<QString> hospRealAttendingDoctor;
    std::optional<QString> hospCommunicationDoctor;
    std::optional<QString> hospCuratorDoctor;
    std::optional<QString> hospSupervisorDoctor;
    std::optional<QString> hospCoAttendingDoctor;
    std::optional<QString> mednoteLink;
    std::optional<QString> pricingStatus;

    Json toJson() const;
    QString toString() const;
};

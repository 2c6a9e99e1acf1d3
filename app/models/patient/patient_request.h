/*
 * Holds the bodies of two patient requests, the query and the save, with their nested parts. The
 * caller fills the optional members, then toJson() builds the body and toString() a text for
 * diagnostics. The values are texts throughout, numbers and dates included, and nothing here
 * checks their form.
 */
#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The patient query's filter: every key is written, an unset one as null.
struct GetPatientRequestFilter {
    std::optional<QString> patient;
    std::optional<QString> patientName;
    std::optional<QString> nameLike;
    std::optional<QString> amka;
    std::optional<QString> dobFrom;
    std::optional<QString> dobTo;
    std::optional<QString> cityId;
    std::optional<QString> genderId;
    std::optional<QString> attendanceId;
    std::optional<QString> familyStatusId;
    std::optional<QString> familyDoctorId;
    std::optional<QString> primaryInsuranceId;
    std::optional<QString> insurerId;
    std::optional<QString> includeDeleted;

    Json toJson() const;
    QString toString() const;
};

// The patient query. "Options" is always null.
struct GetPatientRequest {
    std::optional<QString> top;
    std::optional<QString> orderBy;
    std::optional<QString> pageKey;
    std::optional<QString> pageMaxSize;
    // Unset, it is written as "Filter": null; set but blank, as an object with 14 null values.
    std::optional<GetPatientRequestFilter> filter;

    Json toJson() const;
    QString toString() const;
};

struct SetPatientRequestData {
    std::optional<QString> patient;
    std::optional<QString> patientName;
    std::optional<QString> dob;
    std::optional<QString> amka;
    std::optional<QString> fatherName;
    std::optional<QString> motherName;
    std::optional<QString> address;
    std::optional<QString> phone;
    // The family doctor's key, as text.
    std::optional<QString> familyDoctor;

    Json toJson() const;
    QString toString() const;
};

// Switches of the save, held as texts like the other values and null when unset.
struct SetPatientRequestOptions {
    std::optional<QString> strictNames;
    std::optional<QString> normalizePhones;

    Json toJson() const;
    QString toString() const;
};

// Both keys are written even when their part is unset, then with null.
struct SetPatientRequest {
    std::optional<SetPatientRequestData> data;
    std::optional<SetPatientRequestOptions> options;

    Json toJson() const;
    QString toString() const;
};

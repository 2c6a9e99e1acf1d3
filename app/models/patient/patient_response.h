/*
 * Describes the reply to a patient query or save: a result with messages, counts, call details and
 * the patient rows. PatientResponse::fromJson builds the whole tree from one JSON object, calling
 * the fromJson of the nested types. The parts of the reply are plain values that own their data,
 * so nothing refers back to the JSON. Only PatientRow and PatientAgeValue can also be written as
 * JSON again.
 */
#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The patients' stored-procedure reply. The query and the save answer in the
// same shape; the two names are kept for their callers.

struct PatientResponseMetrics {
    // These counts are texts as received, "" when missing, so a caller must convert them before
    // calculating.
    QString rows;
    QString pageKey;
    QString pageMaxSize;
    QString totalMatches;
    QString pageCount;
    QString inserted;
    QString updated;
    QString deleted;

    static PatientResponseMetrics fromJson(const Json &obj);
};

// A missing or null "Derived" object leaves all five texts empty.
struct PatientResponseDerived {
    QString activeUser;
    QString activeUserID;
    QString entity;
    QString action;
    QString matchMode;

    static PatientResponseDerived fromJson(const Json &obj);
};

// One element of the reply's "Stack" list, with a result code and message of its own beside those
// of the whole reply.
struct PatientResponseStack {
    QString proc;
    QString resultCode;
    QString message;

    static PatientResponseStack fromJson(const Json &obj);
};

// The parts are texts as sent; nothing here calculates them from the date of birth or checks them
// against totalDays.
struct PatientAgeValue {
    QString years;
    QString months;
    QString days;
    QString totalDays;

    static PatientAgeValue fromJson(const Json &obj);
    Json toJson() const;
};

// One patient row: 42 texts and the age in parts. Ids and keys are texts too.
struct PatientRow {
    // The optional members are unset only in a row built by hand; fromJson sets each of them, to
    // "" where the key is missing or null.
    std::optional<QString> patient;
    std::optional<QString> name;
    std::optional<QString> dob;
    std::optional<QString> age;
    std::optional<PatientAgeValue> ageValue;
    std::optional<QString> genderId;
    std::optional<QString> gender;
    std::optional<QString> amka;
    std::optional<QString> isForeignerId;
    std::optional<QString> isForeigner;
    std::optional<QString> fatherName;
    std::optional<QString> fatherMobile;
    std::optional<QString> fatherEmail;
    std::optional<QString> motherName;
    std::optional<QString> motherMobile;
    std::optional<QString> motherEmail;
    std::optional<QString> address;
    std::optional<QString> cityId;
    std::optional<QString> city;
    std::optional<QString> phone;
    std::optional<QString> notes;
    std::optional<QString> primaryInsuranceId;
    std::optional<QString> primaryInsurance;
    std::optional<QString> secondaryInsuranceId;
    std::optional<QString> secondaryInsurance;
    std::optional<QString> familyStatusId;
    std::optional<QString> familyStatus;
    std::optional<QString> attendanceId;
    std::optional<QString> attendance;
    std::optional<QString> recommenderDoctorId;
    std::optional<QString> recommenderDoctor;
    std::optional<QString> systemRecommenderDoctorId;
    std::optional<QString> systemRecommenderDoctor;
    std::optional<QString> familyDoctorId;
    std::optional<QString> familyDoctor;
    std::optional<QString> insurerId;
    std::optional<QString> insurer;
    std::optional<QString> hospCount;
    std::optional<QString> createdBy;
    std::optional<QString> createdAt;
    std::optional<QString> modifiedBy;
    std::optional<QString> modifiedAt;
    std::optional<QString> deleted;

    static PatientRow fromJson(const Json &obj);
    // The same 43 keys in the same order; an unset text as "", an unset age
    // as an object of four empty texts.
    Json toJson() const;
    // Shows "null" for an unset text and leaves ageValue out.
    QString toString() const;
};

// Reading does not judge the outcome: a reply with errors is filled like any other, so the caller
// must look at resultCode and errors before using data.
struct PatientResponse {
    QString eligible;
    QString resultCode;
    QString message;
    QStringList warnings;
    QStringList errors;
    QString correlationId;
    PatientResponseMetrics metrics;
    PatientResponseDerived derived;
    QList<PatientResponseStack> stack;
    QList<PatientRow> data;

    static PatientResponse fromJson(const Json &obj);
    QString toString() const;
};

using GetPatientResponse = PatientResponse;
using SetPatientResponse = PatientResponse;

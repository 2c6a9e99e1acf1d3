/*
 * Carries the criteria, date ranges, paging and ordering of one ER-visit search as optional text.
 * A caller sets the members it needs and leaves the rest alone, then toJson gives the struct as
 * JSON and toString as text. The members accept any text, so dates, ids and page numbers have to
 * be valid before they are assigned.
 */
#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The ER-visit query: every key is written, an unset one as null.
struct GetERRequest {
    // Each member starts as std::nullopt, which differs from holding an empty string: assigning ""
    // makes the criterion set.
    std::optional<QString> er;
    std::optional<QString> clinic;
    std::optional<QString> clinicName;
    std::optional<QString> patient;
    std::optional<QString> patientName;
    std::optional<QString> doctor;
    std::optional<QString> doctorName;
    std::optional<QString> familyDoctor;
    std::optional<QString> familyDoctorName;
    std::optional<QString> insurance;
    std::optional<QString> insuranceName;
    std::optional<QString> hosp;
    std::optional<QString> hospNpsCode;
    std::optional<QString> contactedBy;
    std::optional<QString> contactedByName;
    // The trailing underscore is needed because operator is a C++ keyword.
    std::optional<QString> operator_;
    std::optional<QString> operatorName;
    std::optional<QString> erOutcome;
    std::optional<QString> erOutcomeDescription;
    std::optional<QString> erGrade;
    std::optional<QString> erGradeDescription;
    std::optional<QString> erMatchStatus;
    std::optional<QString> erMatchStatusDescription;
    std::optional<QString> erRemakePhoto;
    std::optional<QString> erRemakePhotoDescription;
    std::optional<QString> erPatientName;
    std::optional<QString> erContactedByStaffName;
    std::optional<QString> erPatientCodeNps;
    std::optional<QString> erInstanceCodeNps;
    std::optional<QString> erOcrText;
    std::optional<QString> erMobilePhone;
    std::optional<QString> erAmka;
    std::optional<QString> erIdentityNumber;
    std::optional<QString> erPassportNumber;
    std::optional<QString> erPerformingNps;
    std::optional<QString> erRefferalNps;
    std::optional<QString> erAttendingNps;
    std::optional<QString> erCuractorNps;
    std::optional<QString> erPrintNps;
    std::optional<QString> erOrderNps;
    std::optional<QString> erRequestNps;
    std::optional<QString> erPatientNameNps;
    std::optional<QString> erTypeOfService;
    std::optional<QString> erComments;
    // Each range is two independent texts. Nothing here keeps a From at or before its To, or ties
    // either one to a date format.
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    std::optional<QString> patientDobFrom;
    std::optional<QString> patientDobTo;
    std::optional<QString> modifiedFrom;
    std::optional<QString> modifiedTo;
    std::optional<QString> scannedOcrFrom;
    std::optional<QString> scannedOcrTo;
    // Paging is text like the rest, so page 2 is set as "2", not as a number.
    std::optional<QString> page;
    std::optional<QString> pageSize;
    std::optional<QString> orderBy;
    std::optional<QString> orderDir;

    Json toJson() const;
    QString toString() const;
};

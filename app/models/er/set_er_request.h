/*
 * Holds the values of one ER-visit save as optional text, which toJson gives as JSON and toString
 * as text. The members mirror a GetERResponseData row only in part, so a row has to be copied into
 * a save member by member.
 */
#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The ER-visit save; clinic, doctors, hospitalization and insurance by id.
// Every key is written, an unset one as null.
struct SetERRequest {
    std::optional<QString> action;
    std::optional<QString> er;
    std::optional<QString> erDate;
    // The row calls these clinic, doctor, familyDoctor, hosp and insurance, without the prefix.
    // Their readable names have no member here.
    std::optional<QString> erClinic;
    std::optional<QString> erDoctor;
    std::optional<QString> erFamilyDoctor;
    std::optional<QString> erReferralDoctor;
    std::optional<QString> erHosp;
    std::optional<QString> erInsurance;
    std::optional<QString> erExaminationTime;
    std::optional<QString> erOutcome;
    // Capitals differ from the row as well: erInstanceCodeNPS here is erInstanceCodeNps there, and
    // erOCRText is erOcrText.
    std::optional<QString> erInstanceCodeNPS;
    std::optional<QString> erPerformingNPS;
    std::optional<QString> erRefferalNPS;
    std::optional<QString> erAttendingNPS;
    std::optional<QString> erCuractorNPS;
    std::optional<QString> erPrintNPS;
    std::optional<QString> erOrderNPS;
    std::optional<QString> erRequestNPS;
    std::optional<QString> erPatientNameNPS;
    std::optional<QString> erAdressNPS;
    std::optional<QString> erTypeOfService;
    std::optional<QString> erReport;
    std::optional<QString> erLink;
    std::optional<QString> erMedicalInfoLink;
    std::optional<QString> erOCRText;
    std::optional<QString> erComments;
    std::optional<QString> erMobilePhone;
    std::optional<QString> erIdentityNumber;
    std::optional<QString> erPassportNumber;
    std::optional<QString> erScannedOCR;
    std::optional<QString> erRemakePhoto;
    std::optional<QString> erAMKA;
    std::optional<QString> erPatientDOB;
    // Text, not a flag: being set says nothing about which value it holds.
    std::optional<QString> deleted;
    std::optional<QString> erPatientName;

    Json toJson() const;
    QString toString() const;
};

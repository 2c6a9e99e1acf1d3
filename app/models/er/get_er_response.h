/*
 * Models the reply to the ER-visit query: a list of rows, three kinds of message and a set of
 * metrics. GetERResponse ties them together as the type arguments of EntityReply, and the static
 * fromJson functions build their structs by value from JSON. Row values are optional text, so a
 * reader has to check that a member is set before using it, and has to convert numbers and dates
 * itself.
 */
#pragma once

#include "models/entity_reply.h"
#include "models/er/er_message.h"

#include <QList>
#include <QString>

#include <optional>

// One ER-visit row. Rows made in the client may leave any field unset.
struct GetERResponseData {
    std::optional<QString> er;
    // Ids and codes sit beside their readable text, as clinic with clinicName or erOutcome with
    // erOutcomeDescription. Nothing keeps such a pair in step, so code that changes one member
    // must change the other as well.
    std::optional<QString> clinic;
    std::optional<QString> clinicName;
    std::optional<QString> erDate;
    std::optional<QString> erPatientName;
    std::optional<QString> patient;
    std::optional<QString> patientName;
    std::optional<QString> familyDoctor;
    std::optional<QString> familyDoctorName;
    std::optional<QString> doctor;
    std::optional<QString> doctorName;
    std::optional<QString> erExaminationTime;
    std::optional<QString> erOutcome;
    std::optional<QString> erOutcomeDescription;
    std::optional<QString> erContactedByStaffName;
    std::optional<QString> erGrade;
    std::optional<QString> erGradeDescription;
    std::optional<QString> insurance;
    std::optional<QString> insuranceName;
    std::optional<QString> erReport;
    std::optional<QString> currentCommunicationStaffName;
    std::optional<QString> contactedBy;
    std::optional<QString> contactedByName;
    std::optional<QString> hosp;
    std::optional<QString> hospNpsCode;
    std::optional<QString> erLink;
    std::optional<QString> erPatientCodeNps;
    std::optional<QString> erInstanceCodeNps;
    std::optional<QString> erOcrText;
    std::optional<QString> operator_;
    std::optional<QString> operatorName;
    std::optional<QString> erModified;
    std::optional<QString> erMobilePhone;
    std::optional<QString> erAmka;
    std::optional<QString> erPatientDob;
    std::optional<QString> erIdentityNumber;
    std::optional<QString> erPassportNumber;
    std::optional<QString> erScannedOcr;
    std::optional<QString> erRemakePhoto;
    std::optional<QString> erRemakePhotoDescription;
    std::optional<QString> erMatchStatus;
    std::optional<QString> erMatchStatusDescription;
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
    // This is optional text, not a flag: testing the member itself only tells whether it is set,
    // so a value of "0" would still count as true. Compare the text instead.
    std::optional<QString> deleted;

    static GetERResponseData fromJson(const Json &obj);
    QString toString() const;
};

// These are plain strings rather than optionals, and numbers among them still need parsing. There
// is no total row count, so these metrics alone do not tell how many pages exist.
struct GetERResponseMetric {
    QString rowsReturned;
    QString page;
    QString executionMs;
    QString smartMode;

    static GetERResponseMetric fromJson(const Json &obj);
};

struct GetERResponse : EntityReply<QList<GetERResponseData>, GetERResponseError, GetERResponseWarning, GetERResponseInfo,
                                    GetERResponseMetric> {
    static GetERResponse fromJson(const Json &obj);
};

/*
 * Holds the reply to a hospitalization read: a list of rows, three sets of messages in one shape,
 * and the paging counters. The row and the counters are each filled from a key table in
 * hosp_records.cpp, and the reply's own fromJson reads the whole. Values stay texts throughout, so
 * a date, a percentage or a count is neither checked nor converted here.
 */
#pragma once

#include "models/entity_reply.h"
#include "models/hosp/hosp_message.h"

#include <QList>
#include <QString>

#include <optional>

// Plain texts even for counts, so a caller that does arithmetic must parse them first; unlike a
// row's fields, they have no unset state.
struct GetHospResponseMetrics {
    QString rowsTotal;
    QString rowsReturned;
    QString page;
    QString pageSize;
    QString executionMs;

    static GetHospResponseMetrics fromJson(const Json &obj);
};

// One hospitalization row. The people, the clinic, the insurances and the
// insurer come as names; `er` and `patient` are ids. Rows made in the client
// may leave any field unset.
struct GetHospResponseData {
    std::optional<QString> hosp;
    std::optional<QString> npsCode;
    std::optional<QString> admissionDate;
    std::optional<QString> admissionTime;
    std::optional<QString> dischargeDate;
    std::optional<QString> dischargeTime;
    std::optional<QString> scheduledDischargeDate;
    std::optional<QString> realReferral;
    std::optional<QString> referralDoctor;
    std::optional<QString> familyDoctor;
    std::optional<QString> familyDoctorMobile;
    std::optional<QString> admissionDoctor;
    std::optional<QString> curatorDoctor;
    std::optional<QString> supervisorDoctor;
    std::optional<QString> clinic;
    std::optional<QString> insurance;
    std::optional<QString> insurancePercentage;
    std::optional<QString> secondaryInsurance;
    std::optional<QString> secondaryInsurancePercentage;
    std::optional<QString> insurer;
    std::optional<QString> modified;
    // The underscore is there because operator is a C++ keyword; the value comes from
    // "OperatorName".
    std::optional<QString> operator_;
    std::optional<QString> comments;
    std::optional<QString> deleted;
    std::optional<QString> handlingSuccessRate;
    std::optional<QString> typeOfReferral;
    std::optional<QString> customerSatisfaction;
    std::optional<QString> patientName;
    std::optional<QString> patientDob;
    std::optional<QString> patientCity;
    std::optional<QString> attendingDoctor;
    std::optional<QString> realAttendingDoctor;
    std::optional<QString> secondAttendingDoctor;
    std::optional<QString> coAttendingDoctor;
    std::optional<QString> mednoteWriter;
    std::optional<QString> communicationDoctor;
    std::optional<QString> er;
    std::optional<QString> patient;
    std::optional<QString> pricing;
    std::optional<QString> exitirioMailer;
    std::optional<QString> exitirioMailerSendDateTime;
    std::optional<QString> communicationStaff;
    std::optional<QString> cooperationStaff;
    std::optional<QString> notePdfLink;
    std::optional<QString> medNoteLink;

    static GetHospResponseData fromJson(const Json &obj);
    // Goes through the same table as fromJson, so a field added above needs its row there to be
    // read or described.
    QString toString() const;
};

// The base takes the data type first, here a list; one message type fills its three message slots.
struct GetHospResponse : EntityReply<QList<GetHospResponseData>, HospMessage, HospMessage, HospMessage, GetHospResponseMetrics> {
    static GetHospResponse fromJson(const Json &obj);
};

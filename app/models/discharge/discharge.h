#pragma once

#include "models/hosp/hosp.h"
#include "models/mdiagnosis/mdiagnosis.h"
#include "models/medprocedure/med_procedure.h"
#include "models/patient/patient.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

struct Outcome {
    std::optional<QString> description;
    Outcome copy() const { return *this; }
};

// The note's own fields.
struct Exitirio {
    std::optional<QString> exitirio;
    std::optional<QString> exitirioHosp;
    std::optional<QString> exitirioNpsCode;
    std::optional<QString> exitirioDateTime;
    std::optional<QString> exitirioStaff;
    std::optional<QString> exitirioAttending;
    std::optional<QString> exitirioStatus;
    std::optional<QString> exitirioOperator;
    std::optional<QString> exitirioModified;
    std::optional<QString> exitirioCreator;
    std::optional<QString> exitirioCreated;

    Exitirio copy() const { return *this; }
};

// A discharge note (εξιτήριο). Every part is optional and may be edited in
// place; the backend's form fills every part.
struct Discharge {
    std::optional<Hosp> hosp;
    std::optional<Patient> patient;
    std::optional<Outcome> outcome;
    std::optional<QList<MDiagnosis>> mdiagnosis;
    std::optional<QList<MedProcedure>> medProcedures;
    std::optional<QString> history;
    std::optional<QString> instructions;
    std::optional<QString> followUps;
    std::optional<Exitirio> exitirio;
    std::optional<QString> patientIsForeigner;
    std::optional<QString> deleted;
    std::optional<QString> floorDescription;

    // The backend's Greek-keyed form. Throws a format failure on a value of
    // the wrong JSON type.
    static Discharge fromJson(const Json &obj);
    // The print map that the server's print template receives.
    Json toJson() const;
    // The store body, with the staff name (null when nobody is signed in).
    Json toStoreJson(const std::optional<QString> &activeUser) const;
    // An independent deep copy.
    Discharge copy() const { return *this; }
};

namespace discharge_detail {
// The split of a full name into last and first name by its word count.
struct NameSplit {
    QString lastName;
    QString firstName;
    bool split = false; // two to four words
};
NameSplit splitName(const QString &source);
} // namespace discharge_detail

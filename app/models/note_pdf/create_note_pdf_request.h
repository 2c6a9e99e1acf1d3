#pragma once

#include "utils/json.h"

#include <QString>

// What the backend needs to render a debit note for one hospitalization.
struct CreateNotePdfRequest {
    QString admissionDate;
    QString hosp;
    QString patient;
    QString insurance;
    QString pediatrician;
    QString recommend;
    QString therapist;
    QString nps;

    // The eight keys, in the order the backend expects.
    Json toJson() const;
    // Tolerant: a missing or null value gives "", other values their text form.
    static CreateNotePdfRequest fromJson(const Json &obj);
    // "CreateNotePdfRequest(admissionDate: …, …)", for diagnostics.
    QString toString() const;
};

#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// An ICD-10 diagnosis: the code, its description, and whether it is the
// primary one.
struct MDiagnosis {
    std::optional<QString> pk;
    std::optional<QString> name;
    std::optional<bool> primaryFlag;

    // One entry of the ICD-10 list: "Κωδικός" and "Περιγραφή" texts (unset when
    // missing or null), "PrimaryFlag" a boolean (false when missing or null).
    static MDiagnosis fromJson(const Json &obj);
    MDiagnosis copy() const { return *this; }
    QString toString() const;
};

// One row of the diagnosis picker.
struct MDiagnosisListItem {
    MDiagnosis mdiagnosis;
    bool selected = false;
};

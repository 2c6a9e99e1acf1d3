#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

// One page of the patient register; the rows stay maps, read by key.
struct PatientList {
    qint64 totalMatches = 0;
    qint64 totalPages = 0;
    QList<Json> patients;

    // "Metrics" (an object, or missing) with "TotalMatches" and "PageCount" as
    // texts holding whole numbers (0 when missing); "Data" an array of objects.
    static PatientList fromJson(const Json &obj);
};

// The AMKA check: {"AMKA", "DOB", "DOBFormat"}.
struct AmkaFnRequest {
    QString amka;
    QString dob;
    QString dobFormat;

    Json toJson() const
    {
        Json out = Json::object();
        out["AMKA"] = json::fromText(amka);
        out["DOB"] = json::fromText(dob);
        out["DOBFormat"] = json::fromText(dobFormat);
        return out;
    }
};

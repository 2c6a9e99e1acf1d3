#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// An open hospitalization that has no discharge note yet. A missing or null
// key leaves its field unset, not empty.
struct HospCase {
    std::optional<QString> hosp;
    std::optional<QString> npsCode;
    std::optional<QString> patientName;

    static HospCase fromJson(const Json &obj)
    {
        HospCase c;
        c.hosp = json::optText(obj, "hosp");
        c.npsCode = json::optText(obj, "npsCode");
        c.patientName = json::optText(obj, "patientName");
        return c;
    }

    QString toString() const
    {
        const auto shown = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); };
        return QStringLiteral("HospCase(hosp: %1, npsCode: %2, patientName: %3)").arg(shown(hosp), shown(npsCode), shown(patientName));
    }
};

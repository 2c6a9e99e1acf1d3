/*
 * Carries a procedure's key and name, either of which may be unset.
 */
#pragma once

#include <QString>

#include <optional>

struct MedProcedure {
    std::optional<qint64> pk;
    std::optional<QString> name;

    MedProcedure copy() const { return *this; }
};

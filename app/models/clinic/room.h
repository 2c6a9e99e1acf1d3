#pragma once

#include <QString>

#include <optional>

// The room and bed of a hospitalization, as printed on its discharge note.
struct Room {
    std::optional<QString> name;

    Room copy() const { return *this; }
};

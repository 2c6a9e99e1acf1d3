#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The shape of every short lookup list: {pk, name}. The empty first entry of a
// list has neither.
struct DropdownRecord {
    std::optional<qint64> pk;
    std::optional<QString> name;

    DropdownRecord() = default;
    DropdownRecord(std::optional<qint64> pk, std::optional<QString> name) : pk(pk), name(std::move(name)) {}

    // "12" → 12; anything that is not a whole number (or is one past 64
    // bits) → nothing.
    static std::optional<qint64> parseInteger(const QString &text);

    // Strict reading: "pk" must be a JSON text (read as an integer, 0 when it is
    // not one), "name" a text or null. A pk past 64 bits fails.
    static DropdownRecord readStrict(const Json &obj);
    // Lenient reading: the text form of "pk" as an integer or nothing (past 64
    // bits it fails), and the text form of "name" or nothing.
    static DropdownRecord readLenient(const Json &obj);

    // "<Class>(pk: <pk>, name: <name>)", with "null" for an absent part.
    QString describe(const char *className) const;
};

// A record read by one of the two readings, named by its class.
template <typename Derived, DropdownRecord (*reading)(const Json &)>
struct DropdownRecordReadBy : DropdownRecord {
    using DropdownRecord::DropdownRecord;
    static Derived fromJson(const Json &obj)
    {
        Derived d;
        static_cast<DropdownRecord &>(d) = reading(obj);
        return d;
    }
};

template <typename Derived>
struct StrictDropdownRecord : DropdownRecordReadBy<Derived, &DropdownRecord::readStrict> {
    using DropdownRecordReadBy<Derived, &DropdownRecord::readStrict>::DropdownRecordReadBy;
};

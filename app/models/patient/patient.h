#pragma once

#include <QString>

#include <optional>

// The patient as a discharge note holds it. Every field may be unset.
struct Patient {
    std::optional<QString> lastName;
    std::optional<QString> firstName;
    // The full name as the backend sends it, without asterisks.
    std::optional<QString> name;
    std::optional<QString> fatherName;
    std::optional<QString> gender;
    std::optional<QString> dob;
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> amka;
    // The name text that the reader could not split into last and first name
    // (not two to four words); the stored and printed full name keep it rather
    // than a lone blank.
    std::optional<QString> unsplitName;

    Patient copy() const { return *this; }
    // Last name, a blank, first name; the unsplit text when the split failed
    // and neither part was given since.
    QString fullName() const;
};

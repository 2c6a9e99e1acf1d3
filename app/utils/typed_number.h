#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <span>

// Whether a text is a number as the clinic's users type one: digits with at
// most one decimal separator, a comma or a dot ("12", "12,5", "12.50", ",5"),
// an optional minus in front, blanks around it ignored. Anything else ("δύο",
// "12,5ευρώ", "1,2,3", "1e5") is not; nor is a blank text.
bool isTypedNumber(const QString &text);

// The field error of a numeric field whose text is not a number.
inline const QString kNotATypedNumber = QStringLiteral("Μη έγκυρος αριθμός");

// A field the user types a number into: its record key, and its label as the
// user reads it on the page.
struct TypedNumberField {
    const char *key;
    const char *label;
};

// Whether key is one of fields.
bool isTypedNumberKey(std::span<const TypedNumberField> fields, const QString &key);

// Why a save is refused: the first of fields whose text (text(key); nothing
// for a field the save does not send) is neither blank nor a typed number,
// named by its label. Nothing when there is none.
std::optional<QString> typedNumberRefusal(std::span<const TypedNumberField> fields,
                                          const std::function<std::optional<QString>(const QString &key)> &text);

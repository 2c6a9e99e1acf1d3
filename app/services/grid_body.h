#pragma once

// How the grid modules type the values of their write bodies: ids and counts
// go as JSON integers when their text is one, prices as JSON reals (read as
// users type them, utils/typed_number.h), everything else as text.

#include "utils/json.h"

#include <QString>

#include <optional>

namespace gridbody {

// A JSON integer when the text is a whole number, else the text.
Json integerOrText(const QString &text);

// The text as a JSON real, read as users type a number ("12,50", "1.500,00").
// A text that is not a number, or is ambiguous ("1.500"), is refused (a
// Format failure naming the field), never sent as text; a blank text stays
// the empty text.
Json realNumber(const QString &field, const QString &text);

// Medical notes: the id-like fields as integers when they are, others as text.
bool isMednoteIdField(const QString &key);
Json mednoteValue(const QString &key, const QString &text);

// Pricing lines: unset as the empty text; "pricingDetail", "pricingDetailQuantity"
// (its thousands dots dropped), "pricing" and "hosp" as integers when they are; "pricingDetailPrice" and
// "pricingDetailTotal" as reals; the rest as text.
Json pricingDetailValue(const QString &key, const std::optional<QString> &text);

// Makes the price and total of a pricing-line body numbers: a text is read as
// realNumber reads it, or the body is refused.
void typePricingDetailAmounts(Json &body);

} // namespace gridbody

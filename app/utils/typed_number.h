#pragma once

#include <QString>

// Whether a text is a number as the clinic's users type one: digits with at
// most one decimal separator, a comma or a dot ("12", "12,5", "12.50", ",5"),
// an optional minus in front, blanks around it ignored. Anything else ("δύο",
// "12,5ευρώ", "1,2,3", "1e5") is not; nor is a blank text.
bool isTypedNumber(const QString &text);

// The field error of a numeric field whose text is not a number.
inline const QString kNotATypedNumber = QStringLiteral("Μη έγκυρος αριθμός");

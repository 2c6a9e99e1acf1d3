#pragma once

#include <QString>

// Greek written in capitals carries no accents: "ΒΑΣΙΛΕΊΟΥ ΝΊΚΟΣ" is shown
// "ΒΑΣΙΛΕΙΟΥ ΝΙΚΟΣ". Every word of two or more letters written wholly in
// capitals loses its tonos; a dialytika stays ("ΠΡΩΪΝΟ"), and words with a
// small letter ("Βασιλείου", a capital "Ά" opening a sentence) are kept as
// written. For display only: what is stored and sent keeps the text as it came.
// To show a text in capitals, pass it upper-cased: greekCapitals(text.toUpper()).
QString greekCapitals(const QString &text);

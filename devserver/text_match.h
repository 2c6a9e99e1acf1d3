#pragma once

// How the development backend compares texts in its searches: as a Greek
// clinic's database collation does, without regard to case or accents.
// Staff type names in capitals without accents ("ΝΙΚΟΛΑΟΥ") and find the
// records written "Νικολάου". Every LIKE, containment and name comparison of
// the backend goes through these.

#include <string>

namespace devserver {

// UTF-8 text with Latin and Greek letters in lower case, Greek accents and
// diaeresis dropped (ά → α, ΐ → ι, Ϋ → υ) and the final sigma as σ; combining
// accents are dropped too. Other characters are kept as they are.
std::string foldText(const std::string &text);

// The text in capitals without accents, as the national hospital system writes
// names ("Νικολάου Ελένη" → "ΝΙΚΟΛΑΟΥ ΕΛΕΝΗ").
std::string plainCapitals(const std::string &text);

// SQL LIKE with "%" as the only wildcard, over folded texts: "Παπα%" finds
// "ΠΑΠΑΔΟΠΟΥΛΟΣ", "%ΝΙΚΟΛΑΟΥ%" finds "Μαρία Νικολάου".
bool likeText(const std::string &text, const std::string &pattern);

// Whether text holds part, over folded texts; an empty part is held by any text.
bool holdsText(const std::string &text, const std::string &part);

// Whether the two texts are the same once folded.
bool sameText(const std::string &a, const std::string &b);

} // namespace devserver

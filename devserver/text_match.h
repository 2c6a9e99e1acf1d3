#pragma once

// How the development backend compares texts in its searches: as a Greek
// clinic's database collation does, without regard to case or accents.
// Staff type names in capitals without accents ("ΝΙΚΟΛΑΟΥ") and find the
// records written "Νικολάου". Every LIKE, containment and name comparison of
// the backend goes through these. Each is linear in the lengths of its texts
// (a long search text against a long stored one included), and a search text
// longer than the text it is held against is refused before it is folded, so
// one long search text costs little per row.

#include <cstddef>
#include <string>
#include <vector>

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

// The text without the white space (spaces, tabs, line ends) at either end.
std::string trimmedText(const std::string &text);

// Whether the two texts are the same once folded.
bool sameText(const std::string &a, const std::string &b);

// A search text folded once, for a request that holds it against many rows.
class FoldedText {
public:
    explicit FoldedText(const std::string &text);

    const std::string &folded() const { return _folded; }
    // Whether the folded form of text holds this one.
    bool heldBy(const std::string &text) const;
    // The folded form of text compared with this one, as std::string::compare.
    int comparedWith(const std::string &text) const;

private:
    std::string _folded;
    std::vector<std::size_t> _border; // Knuth–Morris–Pratt: the longest border of each prefix
};

} // namespace devserver

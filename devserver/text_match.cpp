#include "text_match.h"

#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

namespace devserver {

namespace {

// The folded form of one UTF-16 unit; 0 drops it (a combining accent).
// Greek and Latin letters are all in the basic plane.
char16_t foldUnit(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 0x20);
    if (c >= 0x300 && c <= 0x36F)
        return 0;
    switch (c) {
    case 0x386: case 0x3AC: return 0x3B1; // Ά ά → α
    case 0x388: case 0x3AD: return 0x3B5; // Έ έ → ε
    case 0x389: case 0x3AE: return 0x3B7; // Ή ή → η
    case 0x38A: case 0x3AF: case 0x3AA: case 0x3CA: case 0x390: return 0x3B9; // Ί ί Ϊ ϊ ΐ → ι
    case 0x38C: case 0x3CC: return 0x3BF; // Ό ό → ο
    case 0x38E: case 0x3CD: case 0x3AB: case 0x3CB: case 0x3B0: return 0x3C5; // Ύ ύ Ϋ ϋ ΰ → υ
    case 0x38F: case 0x3CE: return 0x3C9; // Ώ ώ → ω
    case 0x3C2: return 0x3C3; // ς → σ
    default: break;
    }
    if (c >= 0x391 && c <= 0x3A9) // Α … Ω (0x3A2 is unassigned)
        return char16_t(c + 0x20);
    return c;
}

QString foldedText(const std::string &text)
{
    const QString in = QString::fromStdString(text);
    QString out;
    out.reserve(in.size());
    for (const QChar ch : in)
        if (const char16_t folded = foldUnit(ch.unicode()))
            out.append(QChar(folded));
    return out;
}

// The longest proper border of each prefix of needle.
std::vector<std::size_t> bordersOf(std::string_view needle)
{
    std::vector<std::size_t> border(needle.size(), 0);
    for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k])
            k = border[k - 1];
        if (needle[i] == needle[k])
            ++k;
        border[i] = k;
    }
    return border;
}

// Where needle first occurs in text (Knuth–Morris–Pratt, linear), or npos.
std::size_t findFolded(std::string_view text, std::string_view needle, const std::vector<std::size_t> &border)
{
    if (needle.empty())
        return 0;
    for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != needle[k])
            k = border[k - 1];
        if (text[i] == needle[k] && ++k == needle.size())
            return i + 1 - needle.size();
    }
    return std::string_view::npos;
}

bool likeFolded(std::string_view text, std::string_view pattern)
{
    // Byte-wise over folded UTF-8: a literal piece matches whole code points,
    // since UTF-8 sequences never start inside another. The first piece is
    // held at the start, the last at the end, and those between, each at its
    // first place after the one before: linear in both texts.
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t wildcard = pattern.find('%', from);
        pieces.push_back(pattern.substr(from, wildcard == std::string_view::npos ? std::string_view::npos : wildcard - from));
        if (wildcard == std::string_view::npos)
            break;
        from = wildcard + 1;
    }
    if (pieces.size() == 1)
        return text == pattern;
    const std::string_view first = pieces.front(), last = pieces.back();
    if (first.size() + last.size() > text.size() || text.substr(0, first.size()) != first ||
        text.substr(text.size() - last.size()) != last)
        return false;
    std::string_view rest = text.substr(first.size(), text.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const std::size_t at = findFolded(rest, pieces[i], bordersOf(pieces[i]));
        if (at == std::string_view::npos)
            return false;
        rest.remove_prefix(at + pieces[i].size());
    }
    return true;
}

// At least how many bytes the folded form of text has: every character keeps
// one at least, but a combining accent (led by 0xCC or 0xCD) and NUL, which
// folding drops. A byte count, far cheaper than folding.
std::ptrdiff_t foldedAtLeast(std::string_view text, char ignored = 0)
{
    std::ptrdiff_t starts = 0, dropped = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        starts += (c & 0xC0) != 0x80;
        dropped += c == 0xCC || c == 0xCD || c == 0 || (ignored && ch == ignored);
    }
    return starts - dropped;
}

} // namespace

std::string foldText(const std::string &text) { return foldedText(text).toStdString(); }

std::string plainCapitals(const std::string &text)
{
    QString out = foldedText(text);
    for (QChar &ch : out) {
        const char16_t c = ch.unicode();
        if ((c >= u'a' && c <= u'z') || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2))
            ch = QChar(char16_t(c - 0x20));
    }
    return out.toStdString();
}

bool likeText(const std::string &text, const std::string &pattern)
{
    const std::string folded = foldText(text);
    // The wildcards match nothing or more: the rest must fit.
    if (foldedAtLeast(pattern, '%') > std::ptrdiff_t(folded.size()))
        return false;
    return likeFolded(folded, foldText(pattern));
}

bool holdsText(const std::string &text, const std::string &part)
{
    const std::string folded = foldText(text);
    if (foldedAtLeast(part) > std::ptrdiff_t(folded.size()))
        return false;
    const std::string needle = foldText(part);
    return findFolded(folded, needle, bordersOf(needle)) != std::string_view::npos;
}

std::string trimmedText(const std::string &text)
{
    static const char *const white = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(white);
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(white) - first + 1);
}

bool sameText(const std::string &a, const std::string &b)
{
    const std::string folded = foldText(a);
    return foldedAtLeast(b) <= std::ptrdiff_t(folded.size()) && folded == foldText(b);
}

FoldedText::FoldedText(const std::string &text) : _folded(foldText(text)), _border(bordersOf(_folded)) {}

bool FoldedText::heldBy(const std::string &text) const
{
    const std::string folded = foldText(text);
    return _folded.size() <= folded.size() && findFolded(folded, _folded, _border) != std::string_view::npos;
}

int FoldedText::comparedWith(const std::string &text) const { return foldText(text).compare(_folded); }

} // namespace devserver

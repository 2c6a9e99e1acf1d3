#include "text_match.h"

#include <cstddef>

namespace devserver {

namespace {

// Marks a byte that starts no valid UTF-8 sequence: it is kept as it is.
constexpr char32_t kRawByte = 0x80000000;

// One code point of UTF-8 text from position i, moved past it.
char32_t nextCodePoint(const std::string &s, std::size_t &i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    bool valid = extra > 0 && i + std::size_t(extra) < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
        const unsigned char next = static_cast<unsigned char>(s[i + std::size_t(k)]);
        valid = (next & 0xC0) == 0x80;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (!valid) {
        ++i;
        return kRawByte | c;
    }
    i += std::size_t(extra) + 1;
    return cp;
}

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The folded form of one code point; 0 drops it (a combining accent).
char32_t foldCodePoint(char32_t cp)
{
    if (cp >= U'A' && cp <= U'Z')
        return cp + 0x20;
    if (cp >= 0x300 && cp <= 0x36F)
        return 0;
    switch (cp) {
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
    if (cp >= 0x391 && cp <= 0x3A9) // Α … Ω (0x3A2 is unassigned)
        return cp + 0x20;
    return cp;
}

bool likeFolded(const std::string &text, const std::string &pattern)
{
    // Byte-wise over folded UTF-8: a literal piece matches whole code points,
    // since UTF-8 sequences never start inside another.
    std::size_t t = 0, p = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

} // namespace

std::string foldText(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        if (cp & kRawByte) {
            out += char(cp & 0xFF);
            continue;
        }
        if (const char32_t folded = foldCodePoint(cp))
            appendUtf8(out, folded);
    }
    return out;
}

std::string plainCapitals(const std::string &text)
{
    const std::string folded = foldText(text);
    std::string out;
    out.reserve(folded.size());
    for (std::size_t i = 0; i < folded.size();) {
        char32_t cp = nextCodePoint(folded, i);
        if (cp & kRawByte) {
            out += char(cp & 0xFF);
            continue;
        }
        if (cp >= U'a' && cp <= U'z')
            cp -= 0x20;
        else if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2)
            cp -= 0x20;
        appendUtf8(out, cp);
    }
    return out;
}

bool likeText(const std::string &text, const std::string &pattern)
{
    return likeFolded(foldText(text), foldText(pattern));
}

bool holdsText(const std::string &text, const std::string &part)
{
    return foldText(text).find(foldText(part)) != std::string::npos;
}

bool sameText(const std::string &a, const std::string &b) { return foldText(a) == foldText(b); }

} // namespace devserver

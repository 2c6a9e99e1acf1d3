#include "text_match.h"

#include <QString>

#include <cstddef>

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
    return likeFolded(foldText(text), foldText(pattern));
}

bool holdsText(const std::string &text, const std::string &part)
{
    return foldText(text).find(foldText(part)) != std::string::npos;
}

bool sameText(const std::string &a, const std::string &b) { return foldText(a) == foldText(b); }

} // namespace devserver

#include "utils/greek_text.h"

namespace {

constexpr char16_t kGreekTonos = u'\u0301';

// Drops the tonos from one decomposed word when it has no small letter.
void greekCapitalsWord(QString &out, const QString &word)
{
    int letters = 0;
    bool small = false;
    for (const QChar c : word) {
        if (c.isLetter()) {
            ++letters;
            small = small || c.isLower();
        }
    }
    if (letters < 2 || small) {
        out += word;
        return;
    }
    // Only a Greek letter's tonos: other scripts keep their accents in capitals.
    bool greek = false;
    for (const QChar c : word) {
        if (!c.isMark())
            greek = c.script() == QChar::Script_Greek;
        if (c != QChar(kGreekTonos) || !greek)
            out += c;
    }
}

} // namespace

QString greekCapitals(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    QString word;
    for (const QChar c : decomposed) {
        if (c.isLetter() || c.isMark()) {
            word += c;
            continue;
        }
        greekCapitalsWord(out, word);
        word.clear();
        out += c;
    }
    greekCapitalsWord(out, word);
    return out.normalized(QString::NormalizationForm_C);
}

/*
 * Rebuilds the whole text from its digits on each edit, then places the caret by counting digits,
 * since separators may shift.
 */
#include "ui/screens/n32/widgets/form_widgets/n32_mask_formatter.h"

QString N32MaskFormatter::apply(const QString &text, const QString &mask)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    QString out;
    int next = 0;
    for (const QChar m : mask) {
        // Stopping before a separator keeps it from trailing: "12" stays "12", and "123" becomes
        // "12/3".
        if (next == digits.size())
            break;
        out += m == QLatin1Char('#') ? digits[next++] : m;
    }
    return out;
}

QValidator::State N32MaskFormatter::validate(QString &input, int &pos) const
{
    // The caret stays after the same number of digits.
    const QString formatted = apply(input, _mask);
    int digitsBefore = 0;
    for (const QChar c : input.left(pos))
        digitsBefore += c >= QLatin1Char('0') && c <= QLatin1Char('9') ? 1 : 0;
    int caret = 0;
    // Typing "123" with the caret at 3 gives "12/3" and caret 4, past the third digit.
    for (int seen = 0; caret < formatted.size() && seen < digitsBefore; ++caret)
        if (formatted[caret].isDigit())
            ++seen;
    input = formatted;
    pos = caret;
    return Acceptable;
}

#include "moc_n32_mask_formatter.cpp"

/*
 * Reads what a user types as a number by trying four patterns in a fixed order on the trimmed text
 * without its minus. The field's error, the text sent and a save's refusal all come from that one
 * reading, so they agree on what counts as a number. NumberFieldOrigin comes before it for the
 * text sent and the save's check: the backend's text goes out as it is and is not judged.
 */
#include "utils/typed_number.h"

#include <QRegularExpression>

namespace {

using Kind = TypedNumberReading::Kind;

// An empty whole part becomes 0 in plain only: ",5" gives plain "0.5", while ungrouped stays ",5".
TypedNumberReading typedNumber(const QString &sign, const QString &whole, const QString &decimals, const QString &ungrouped)
{
    TypedNumberReading r;
    r.kind = Kind::Number;
    r.plain = sign + (whole.isEmpty() ? QStringLiteral("0") : whole);
    if (!decimals.isEmpty())
        r.plain += QLatin1Char('.') + decimals;
    r.ungrouped = ungrouped;
    return r;
}

} // namespace

TypedNumberReading readTypedNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // One minus directly before the digits is taken off; "- 5" and "--5" leave a body that no
    // pattern matches.
    const bool negative = t.startsWith(QLatin1Char('-'));
    const QString sign = negative ? QStringLiteral("-") : QString();
    const QString body = negative ? t.mid(1) : t;

    static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression comma(QStringLiteral("^([0-9]*),([0-9]+)$"));
    // A first group of one to three digits (not a lone 0), then groups of three.
    static const QRegularExpression grouped(QStringLiteral("^([1-9][0-9]{0,2})((?:\\.[0-9]{3})+)(?:,([0-9]+))?$"));
    static const QRegularExpression dot(QStringLiteral("^([0-9]*)\\.([0-9]+)$"));

    if (whole.match(body).hasMatch())
        return typedNumber(sign, body, QString(), t);
    if (const auto m = comma.match(body); m.hasMatch())
        return typedNumber(sign, m.captured(1), m.captured(2), t);
    // Has to come before the dot pattern, which also matches "1.500" and would read it as a
    // decimal. "0.500" and "1500.000" fail here, on the leading 0 and the four-digit first group,
    // and go on to that pattern.
    if (const auto m = grouped.match(body); m.hasMatch()) {
        QString groups = m.captured(2);
        const bool oneDot = groups.count(QLatin1Char('.')) == 1;
        groups.remove(QLatin1Char('.'));
        const QString digits = m.captured(1) + groups;
        const QString decimals = m.captured(3);
        if (oneDot && !m.hasCaptured(3)) {
            // "1.500": a thousands dot, or a decimal point before three decimals.
            QString asDecimals = m.captured(2).mid(1);
            // "1.500" leaves "500", cut to "5", so the hint offers 1500 or 1,5; "1.000" is cut to
            // nothing and offers 1000 or 1.
            while (asDecimals.endsWith(QLatin1Char('0')))
                asDecimals.chop(1);
            const QString decimal = sign + m.captured(1) + (asDecimals.isEmpty() ? QString() : QLatin1Char(',') + asDecimals);
            TypedNumberReading r;
            r.kind = Kind::Ambiguous;
            r.hint = QStringLiteral("γράψτε %1 ή %2").arg(sign + digits, decimal);
            return r;
        }
        return typedNumber(sign, digits, decimals, sign + digits + (decimals.isEmpty() ? QString() : QLatin1Char(',') + decimals));
    }
    if (const auto m = dot.match(body); m.hasMatch())
        return typedNumber(sign, m.captured(1), m.captured(2), t);
    TypedNumberReading r;
    r.kind = Kind::NotANumber;
    return r;
}

QString typedNumberError(const QString &text)
{
    const TypedNumberReading r = readTypedNumber(text);
    switch (r.kind) {
    case Kind::Blank:
    case Kind::Number: return QString();
    case Kind::Ambiguous: return QStringLiteral("Ασαφής αριθμός· %1").arg(r.hint);
    case Kind::NotANumber: break;
    }
    return kNotATypedNumber;
}

QString typedNumberAsSent(const QString &text)
{
    const TypedNumberReading r = readTypedNumber(text);
    // Only a number is trimmed: " 5 " gives "5", while an ambiguous " 1.500 " comes back with its
    // blanks and its dot.
    return r.kind == Kind::Number ? r.ungrouped : text;
}

QString NumberFieldOrigin::asSent(const QString &text) const
{
    return _typed ? typedNumberAsSent(text) : text;
}

std::optional<QString> NumberFieldOrigin::toCheck(const QString &text) const
{
    // The empty optional makes typedNumberRefusal skip the field.
    return _typed ? std::optional<QString>(text) : std::nullopt;
}

std::optional<QString> typedNumberRefusal(std::span<const TypedNumberField> fields,
                                          const std::function<std::optional<QString>(const QString &key)> &text)
{
    for (const TypedNumberField &field : fields) {
        const std::optional<QString> typed = text(QLatin1String(field.key));
        if (!typed)
            continue;
        const TypedNumberReading r = readTypedNumber(*typed);
        // Labels are decoded as UTF-8, so they can be Greek; keys are read as Latin-1, here and in
        // isTypedNumberKey.
        const QString label = QString::fromUtf8(field.label);
        if (r.kind == Kind::Ambiguous)
            return QStringLiteral("Το πεδίο «%1» έχει ασαφή αριθμό («%2»)· %3.").arg(label, typed->trimmed(), r.hint);
        if (r.kind == Kind::NotANumber)
            return QStringLiteral("Το πεδίο «%1» δεν είναι αριθμός.").arg(label);
    }
    return std::nullopt;
}

bool isTypedNumberKey(std::span<const TypedNumberField> fields, const QString &key)
{
    for (const TypedNumberField &field : fields)
        if (key == QLatin1String(field.key))
            return true;
    return false;
}

#include "utils/typed_number.h"

#include <QRegularExpression>

bool isTypedNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?(?:[0-9]+(?:[.,][0-9]+)?|[.,][0-9]+)$"));
    return number.match(text.trimmed()).hasMatch();
}

std::optional<QString> typedNumberRefusal(std::span<const TypedNumberField> fields,
                                          const std::function<std::optional<QString>(const QString &key)> &text)
{
    for (const TypedNumberField &field : fields) {
        const std::optional<QString> typed = text(QLatin1String(field.key));
        if (typed && !typed->trimmed().isEmpty() && !isTypedNumber(*typed))
            return QStringLiteral("Το πεδίο «%1» δεν είναι αριθμός.").arg(QString::fromUtf8(field.label));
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

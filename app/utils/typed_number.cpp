#include "utils/typed_number.h"

#include <QRegularExpression>

bool isTypedNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?(?:[0-9]+(?:[.,][0-9]+)?|[.,][0-9]+)$"));
    return number.match(text.trimmed()).hasMatch();
}

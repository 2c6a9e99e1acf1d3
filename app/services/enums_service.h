#pragma once

#include "models/enums/enum.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class EnumsService {
public:
    // One enumeration's items.
    QCoro::Task<Result<QList<Enum>>> getEnumValues(const QString &name);
    // Several enumerations at once; names joined by commas without spaces.
    QCoro::Task<Result<EnumMap>> getMultipleEnumValues(const QString &names);
    // That reply: an object of enumerations, each a list of items.
    static EnumMap readMultiple(const Json &reply);
};

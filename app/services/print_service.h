#pragma once

#include "utils/result.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

class PrintService {
public:
    // Renders the discharge note's template with the given JSON text: the
    // reply's bytes as they came, when they are a whole PDF (or nothing).
    QCoro::Task<Result<QByteArray>> generateDocument(const QString &jsonText);
};

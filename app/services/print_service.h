#pragma once

#include "utils/result.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

class PrintService {
public:
    // Renders the discharge note's template with the given JSON text; the
    // reply's bytes as they came (the PDF).
    QCoro::Task<Result<QByteArray>> generateDocument(const QString &jsonText);
};

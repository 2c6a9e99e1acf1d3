#pragma once

#include "models/mdiagnosis/mdiagnosis.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class ICD10Service {
public:
    // The whole ICD-10 list, in the reply's order.
    QCoro::Task<Result<QList<MDiagnosis>>> getICD10List();
};

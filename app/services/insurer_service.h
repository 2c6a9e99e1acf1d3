/*
 * Declares the asynchronous read that fills a dropdown with insurers.
 */
#pragma once

#include "models/insurer/insurer.h"
#include "utils/result.h"

#include <QList>
#include <qcorotask.h>

class InsurerService {
public:
    QCoro::Task<Result<QList<Insurer>>> getInsurersForDropdown();
};

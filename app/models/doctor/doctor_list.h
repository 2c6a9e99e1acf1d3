#pragma once

#include "utils/json.h"

#include <QList>

// One page of the doctors register; the rows stay maps, read by key.
struct DoctorList {
    qint64 totalMatches = 0;
    qint64 totalPages = 0;
    QList<Json> doctors;
};

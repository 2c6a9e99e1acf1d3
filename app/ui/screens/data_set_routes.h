#pragma once

// Wires a dataset screen's pages into the route table at load time: the list
// under the entry's route and, for a screen with detail cards, the detail
// page under "<route>_detail" with that route's title.

#include "ui/screens/data_set_screen.h"

class QWidget;

namespace legacy {

struct DataSetPages {
    // The list page; the shared list frame when null.
    QWidget *(*list)() = nullptr;
    // The detail page for a key and its title; the shared detail frame when
    // null.
    QWidget *(*detail)(qint64 key, const QString &title) = nullptr;
};

struct DataSetRoutes {
    explicit DataSetRoutes(const DataSetScreenEntry &(*entry)(), DataSetPages pages = {});
};

} // namespace legacy

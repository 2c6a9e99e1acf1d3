#pragma once

#include "ui/screens/data_set_screen.h"
#include "ui/screens/detail_screen.h"

// N80 "Ιατρικές Πράξεις": the medical acts performed on patients.
namespace legacy {
const DataSetScreenEntry &n80Screen();
// The detail card of one act, under the caller's title (the route's, or the
// case search's "Πράξη").
class N80Detail : public DetailScreen {
public:
    N80Detail(qint64 pk, const QString &title, QWidget *parent = nullptr);
};
} // namespace legacy

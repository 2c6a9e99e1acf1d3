#pragma once

#include "ui/screens/data_set_screen.h"
#include "ui/screens/detail_screen.h"

// N34 "PDF Νοσηλείας": the stored debit-note PDFs of the cases.
namespace legacy {
const DataSetScreenEntry &n34Screen();
// The detail card of one debit note, under the caller's title (the route's,
// or the case search's "Χρεωστικό").
class N34Detail : public DetailScreen {
public:
    N34Detail(qint64 pk, const QString &title, QWidget *parent = nullptr);
};
} // namespace legacy

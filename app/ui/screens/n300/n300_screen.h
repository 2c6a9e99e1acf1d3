#pragma once

#include "ui/screens/data_set_screen.h"

// N300 "Περιστατικά νοσηλείας": the recent cases in which the signed-in user
// holds a role; each card starts the case's discharge page and debit note.
namespace legacy {
const DataSetScreenEntry &n300Screen();
// "Νοσηλεύεται" while the case has no exit date, else the date as sent.
QString n300ExitStatus(const QString &exitDate);
} // namespace legacy

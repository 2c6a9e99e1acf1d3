#pragma once

#include "ui/screens/data_set_screen.h"

// N34 "PDF Νοσηλείας": the stored debit-note PDFs of the cases.
namespace legacy {
const DataSetScreenEntry &n34Screen();
} // namespace legacy

#pragma once

#include "ui/screens/data_set_screen.h"

// N470 "Αρχείο φωτογραφιών": the photo archive; a card opens the stored picture.
namespace legacy {
const DataSetScreenEntry &n470Screen();
// The card's title line: the patient and the NPS code in brackets.
QString n470Title(const DataSetRow &row);
} // namespace legacy

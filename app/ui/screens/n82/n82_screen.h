#pragma once

#include "ui/screens/data_set_screen.h"

// Ν82 "Αρχείο ενημερωτικών": the information notes; a card opens the note's online document.
namespace legacy {
const DataSetScreenEntry &n82Screen();
// The card's title line: the patient and the NPS code in brackets.
QString n82Title(const DataSetRow &row);
} // namespace legacy

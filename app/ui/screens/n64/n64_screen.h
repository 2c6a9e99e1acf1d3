#pragma once

#include "ui/screens/data_set_screen.h"

// N64 "Αρχείο Ηλεκτρονικών Εξιτηρίων": the electronic discharge notes; a card
// opens the stored note and the case's discharge page.
namespace legacy {
const DataSetScreenEntry &n64Screen();
// The card's title line: the name and the NPS code in brackets.
QString n64Title(const DataSetRow &row);
} // namespace legacy

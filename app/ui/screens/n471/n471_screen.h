#pragma once

#include "ui/screens/data_set_screen.h"

// N471 "PDF files για το αρχείο φωτογραφιών": the PDF files made for the photo archive; a card opens the stored PDF.
namespace legacy {
const DataSetScreenEntry &n471Screen();
// The card's title line: the patient and the NPS code in brackets.
QString n471Title(const DataSetRow &row);
} // namespace legacy

#pragma once

#include "models/legacy/dataset/data_set_row.h"

namespace legacy {

// A debit-note PDF row of N34List: notePDFpk (the key, "NotePDF"),
// patientName, npsCode, roomName, curatorName, pdfLink. Shared by the
// debit-note archive and the case search's related debit notes.
const RowFieldTable &n34Fields();

} // namespace legacy

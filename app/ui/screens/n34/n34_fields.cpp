/*
 * Builds the table on the first call and returns the same object afterwards, so its address can be
 * kept in a screen entry.
 */
#include "ui/screens/n34/n34_fields.h"

namespace legacy {

const RowFieldTable &n34Fields()
{
    static const RowFieldTable table{
        {"notePDFpk", "NotePDF", nullptr, RowKind::Key},
        {"patientName", "Ονοματεπώνυμο παιδιού"},
        {"npsCode", "Κωδικός ΝΠΣ*"},
        {"roomName", "Θάλαμος"},
        {"curatorName", "Υπεύθυνος επιμελητής"},
        {"pdfLink", "PDF link"},
    };
    return table;
}

} // namespace legacy

/*
 * Builds once, on the first call, the table that pairs each field name used in code with the row
 * column it is read from.
 */
#include "ui/screens/n82/n82_fields.h"

namespace legacy {

const RowFieldTable &n82Fields()
{
    static const RowFieldTable table{
        {"medNotePk", "MednoteDoc", nullptr, RowKind::Key},
        {"noteLink", "link*"},
        {"patient", "Ονομα Ασθενή"},
        {"familyDoctor", "Οικογενειακός παιδίατρος"},
        {"creationDate", "Δημιουργία αρχείου"},
        {"npsCode", "Κωδικός ΝΠΣ*", nullptr, RowKind::AnyText},
    };
    return table;
}

} // namespace legacy

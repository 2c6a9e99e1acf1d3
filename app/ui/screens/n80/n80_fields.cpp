#include "ui/screens/n80/n80_fields.h"

namespace legacy {

const RowFieldTable &n80Fields()
{
    // The backend's header of the execution date has no accent on "Ημερομηνια".
    static const RowFieldTable table{
        {"medProcedurePk", "MedProcedure", nullptr, RowKind::Key},
        {"npsCode", "Κωδικός ΝΠΣ"},
        {"patientName", "Ονοματεπώνυμο παιδιού*"},
        {"executionDate", "Ημερομηνια εκτέλεσης*"},
        {"doctor", "Εκτελέσας ιατρός*"},
        {"procOutcome", "Ιατρική πράξη*"},
    };
    return table;
}

} // namespace legacy

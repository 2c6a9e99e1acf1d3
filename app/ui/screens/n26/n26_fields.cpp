/*
 * Builds the referral field table on first call, so its users can share it whatever their static
 * initialisation order.
 */
#include "ui/screens/n26/n26_fields.h"

namespace legacy {

const RowFieldTable &n26Fields()
{
    static const RowFieldTable table{
        {"consultationPk", "Consultation", nullptr, RowKind::Key},
        {"invitationDate", "Ημερομηνία πρόσκλησης*"},
        {"specialtyDoctor", "Ειδικός ιατρός*"},
        {"patient", "Ονοματεπώνυμο παιδιού"},
    };
    return table;
}

} // namespace legacy

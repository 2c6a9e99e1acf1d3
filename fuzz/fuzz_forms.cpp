// The form pages' reference data and records, read by the legacy rule and
// then each page's own reader, and the case screen's hospitalization rows.

#include "fuzz_support.h"

#include "models/grid/grid_envelope.h"
#include "services/core/service_core.h"
#include "services/legacy/legacy_read.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/n260/n260.h"
#include "ui/screens/n301/n301.h"
#include "ui/screens/n314/n314_actions.h"
#include "ui/screens/n60/n60.h"
#include "ui/screens/n81/n81.h"
#include "ui/screens/n904_dutty_off/dutty_off_form_page.h"
#include "ui/screens/n905_communication/communication_form_page.h"

namespace fuzz_forms {

// Does not catch a refusal from readLegacy, so it has to be called inside a guard, as the target
// below does.
Json entity(const HttpResponse &reply)
{
    return legacy::readLegacy(legacy::LegacyShape::Data, reply).data;
}

} // namespace fuzz_forms

ORV_FUZZ_TARGET(forms)
{
    using namespace fuzz_forms;
    const fuzz::Choice in = fuzz::choose(data, size);
    static const int statuses[] = {200, 200, 200, 412, 500};
    // The remainder by 8 picks the reader and the quotient the status: selector 27 gives reader 3,
    // N301Data, and 27 / 8 = 3, status 412.
    const HttpResponse reply = fuzz::reply(in.rest, statuses[(in.selector / 8) % 5]);
    // A single guard covers the switch, so a refusal in a case leaves it at once and the target
    // still returns 0.
    fuzz::refusable([&] {
        switch (in.selector % 8) {
        case 0: N60Result::fromJson(entity(reply), 2026); break;
        case 1: N81Data::fromJson(entity(reply)); break;
        case 2: N260Data::fromJson(entity(reply)); break;
        case 3: N301Data::fromJson(entity(reply)); break;
        case 4: DuttyOffModel::fromJson(entity(reply)); break;
        case 5: {
            // Kept in a local because `record` is a pointer obtained from it. An absent or null
            // record is skipped, not handed to the reader.
            const Json read = entity(reply);
            if (const Json *record = json::find(read, "communication"); record && !record->is_null())
                N905Communication::fromJson(*record);
            break;
        }
        case 6: {
            // The entity is read once, outside the inner guards: if that is refused the case is
            // over, but afterwards a refusal by one of the four readers does not stop the next.
            const Json read = entity(reply);
            fuzz::refusable([&] { forms::readEnumMap(read); });
            fuzz::refusable([&] { forms::readRelations(read); });
            fuzz::refusable([&] { forms::readPatients(read); });
            fuzz::refusable([&] { forms::readTexts(read, "clinics"); });
            break;
        }
        // Takes the body as a plain JSON object instead of going through entity(). The first
        // refused row ends the loop.
        case 7:
            for (const Json &row : W300ReadEnvelope::fromJson(service::jsonObjectBody(reply)).rows)
                N314Hospitalization::fromJson(row);
            break;
        }
    });
    return 0;
}

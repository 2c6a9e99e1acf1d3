// The grid modules' replies: the envelopes of a page of rows and the
// bootstraps that fill a screen's drop-downs, read as the services read them.

#include "fuzz_support.h"

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "services/core/grid_call.h"

namespace fuzz_grid {

// Works for a type with a static fromJson taking the object; a refusal by the body reader or by
// the envelope ends it quietly.
template <typename Envelope>
void envelope(const HttpResponse &reply)
{
    fuzz::refusable([&] { Envelope::fromJson(service::jsonObjectBody(reply)); });
}

// The error check runs before the data is read, so a reply it refuses never reaches
// Data::fromJson. The caller supplies the flags because they differ between the bootstraps.
template <typename Data>
void bootstrap(const HttpResponse &reply, service::BootstrapCheck check)
{
    fuzz::refusable([&] {
        const Json obj = service::jsonObjectBody(reply);
        service::checkBootstrapError(obj, check);
        Data::fromJson(obj);
    });
}

// What the screens read of a page beside its rows.
void w12Counters(const HttpResponse &reply)
{
    fuzz::refusable([&] {
        // The envelope is kept so that its counters and rows come from one reading. A refusal by a
        // counter skips the row checks.
        const W12Envelope e = W12Envelope::fromJson(service::jsonObjectBody(reply));
        e.metrics.rowsTotal();
        e.metrics.page();
        e.metrics.pageSize();
        // A failed check aborts instead of throwing, so the surrounding guard does not swallow it.
        for (const GridRow &row : e.rows)
            fuzz::check(row.is_object() || row.empty(), "a W12 row is an object or empty");
    });
}

} // namespace fuzz_grid

ORV_FUZZ_TARGET(grid)
{
    using namespace fuzz_grid;
    const fuzz::Choice in = fuzz::choose(data, size);
    const HttpResponse reply = fuzz::reply(in.rest);
    // Twelve readers share the selector: 20 gives 20 % 12 = 8, the W4Data bootstrap. Unlike the
    // dataset and form targets, the status stays 200 throughout.
    switch (in.selector % 12) {
    case 0: w12Counters(reply); break;
    case 1: envelope<W300ReadEnvelope>(reply); break;
    case 2: envelope<W57Envelope>(reply); break;
    case 3: envelope<W4Envelope>(reply); break;
    case 4: envelope<PricingResponse>(reply); break;
    case 5: envelope<PricingDetailResponse>(reply); break;
    case 6: envelope<W300WriteEnvelope>(reply); break;
    // Across the five bootstraps the flags occur in three pairings: both set, both clear, and only
    // messageFallback set.
    case 7: bootstrap<W12Data>(reply, {.onlyWithoutRootEnums = true, .messageFallback = true}); break;
    case 8: bootstrap<W4Data>(reply, {.onlyWithoutRootEnums = false, .messageFallback = false}); break;
    case 9: bootstrap<W57Data>(reply, {.onlyWithoutRootEnums = false, .messageFallback = true}); break;
    case 10: bootstrap<W11Data>(reply, {.onlyWithoutRootEnums = true, .messageFallback = true}); break;
    case 11: bootstrap<W111Data>(reply, {.onlyWithoutRootEnums = false, .messageFallback = true}); break;
    }
    return 0;
}

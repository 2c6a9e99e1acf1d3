/*
 * Decides whether a bootstrap reply is a failure report and throws its text if so; a normal return
 * lets the caller read the reply as data.
 */
#include "services/core/grid_call.h"

namespace service {

void checkBootstrapError(const Json &reply, BootstrapCheck check)
{
    if (!json::absentOrNull(reply, "responseEntity"))
        return;
    if (check.onlyWithoutRootEnums && !json::absentOrNull(reply, "enums"))
        return;
    const Json *error = json::find(reply, "error");
    if (!error || !error->is_object())
        return;
    const Json *text = json::find(*error, "errorMessage");
    // Null counts as missing: {"errorMessage": null, "message": "x"} reports "x" when the fallback
    // is on.
    if ((!text || text->is_null()) && check.messageFallback)
        text = json::find(*error, "message");
    if (!text || text->is_null())
        return;
    json::formatFailure(json::textForm(*text).value_or(QString()));
}

} // namespace service

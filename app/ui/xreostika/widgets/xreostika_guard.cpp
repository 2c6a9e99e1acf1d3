/*
 * Ties a write guard's busy check to the registry's debit-note view model.
 */
#include "ui/xreostika/widgets/xreostika_guard.h"

#include "registry.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"

OVWriteGuard *xreostikaGuardWhileRunning(OVWriteGuard *guard)
{
    // Captures nothing; the view model is looked up whenever the check runs.
    guard->setBusy([] { return registry().get<XreostikaViewModel>()->isRunning(); });
    return guard;
}

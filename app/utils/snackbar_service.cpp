#include "utils/snackbar_service.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ui_host.h"

void SnackbarService::show(const QString &text, std::optional<int> durationMs)
{
    UiHost *host = UiHost::current();
    Messenger *m = host ? host->messenger() : nullptr;
    if (!m)
        return;
    m->clearSnackBars();
    m->showSnackBar(text, durationMs.value_or(kDefaultDurationMs));
}

// Route "n32": the app-wide wizard starts a new entry, then its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/n32_page.h"

static const ScreenRoute n32Route(QStringLiteral("n32"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<N32ViewModel>();
    vm->onInit();
    return new N32(vm);
});

// Route "w300": the app-wide register, its list load started, and its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"
#include "ui/w300_hosp/widgets/w300_hosp_list.h"

static const ScreenRoute w300Route(QStringLiteral("w300"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<W300HospViewModel>();
    vm->loadList->execute();
    return new W300HospList(vm);
});

// Route "n908": the app-wide discharge view model, its open cases loading, and the list.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/widgets/n908_discharge_list.h"

static const ScreenRoute n908Route(QStringLiteral("n908"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<N908DischargeViewModel>();
    vm->loadHospCases->execute();
    return new N908DischargeList(vm);
});

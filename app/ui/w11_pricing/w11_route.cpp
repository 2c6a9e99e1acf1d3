// Route "w11": the app-wide pricing register, its list load started, and its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w11_pricing/widgets/w11_pricing_list.h"

static const ScreenRoute w11Route(QStringLiteral("w11"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<W11PricingViewModel>();
    vm->loadList->execute();
    return new W11PricingList(vm);
});

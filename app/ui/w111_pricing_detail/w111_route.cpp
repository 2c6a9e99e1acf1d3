// Route "w111": the app-wide billing-line register, its list load started, and its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w111_pricing_detail/widgets/w111_pricing_detail_list.h"

static const ScreenRoute w111Route(QStringLiteral("w111"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<W111PricingDetailListViewModel>();
    vm->loadList->execute();
    return new W111PricingDetailList(vm);
});

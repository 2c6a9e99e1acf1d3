// Route "w12": the app-wide register, its list load started, and its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/w12_er_list.h"

static const ScreenRoute w12Route(QStringLiteral("w12"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<W12ERViewModel>();
    vm->loadList->execute();
    return new W12ERList(vm);
});

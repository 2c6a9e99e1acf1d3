// Route "w4": the app-wide medical-note register, its list load started, and its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"
#include "ui/w4_mednotes/widgets/w4_mednote_list.h"

static const ScreenRoute w4Route(QStringLiteral("w4"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<W4MednoteListViewModel>();
    vm->loadList->execute();
    return new W4MednoteList(vm);
});

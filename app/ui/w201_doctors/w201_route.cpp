// Route "w201": the app-wide doctors register, its list load started, and its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/w201_doctors_list.h"

static const ScreenRoute w201Route(QStringLiteral("w201"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<W201DoctorsViewModel>();
    vm->loadList->execute();
    return new W201DoctorsList(vm);
});

// Route "w500": the app-wide register, its list load started, and its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patients_list.h"

static const ScreenRoute w500Route(QStringLiteral("w500"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<W500PatientsViewModel>();
    vm->loadList->execute();
    return new W500PatientsList(vm);
});

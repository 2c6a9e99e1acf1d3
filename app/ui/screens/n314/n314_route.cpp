// Route "n314": a new case search for every visit, on the registry's three
// repositories; nothing loads until the page asks.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "repositories/hosp_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "ui/screens/n314/n314_search_screen.h"
#include "ui/screens/n314/n314_view_model.h"

static const ScreenRoute n314Route(QStringLiteral("n314"), [](std::optional<qint64>) -> QWidget * {
    auto vm = std::make_shared<N314ViewModel>(registry().get<HospRepository>(), registry().get<PatientsRepository>(),
                                              registry().get<StaffRepository>());
    return new N314SearchScreen(vm);
});

// Route "n32": the app-wide wizard opens a new entry of its own for the page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/screens/n32/widgets/n32_page.h"

static const ScreenRoute n32Route(QStringLiteral("n32"), [](std::optional<qint64>) -> QWidget * {
    return new N32(registry().get<N32Wizard>()->open());
});

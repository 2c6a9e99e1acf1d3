// Route "w57": the app-wide mail log, its list load started, and its page.

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_mailer_log_list.h"

static const ScreenRoute w57Route(QStringLiteral("w57"), [](std::optional<qint64>) -> QWidget * {
    auto vm = registry().get<W57MailerLogViewModel>();
    vm->loadList->execute();
    return new W57MailerLogList(vm);
});

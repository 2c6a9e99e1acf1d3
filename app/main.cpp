// The application's start: the UI binding, the configuration, the
// authentication kit, the date data, then the root page.

#include "app.h"
#include "app_entry.h"
#include "auth/auth_service.h"
#include "auth/auth_settings.h"
#include "registry.h"
#include "ui/core/themes/ov_theme.h"
#include "utils/config.h"
#include "utils/shown_text.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

RootPageWatcher g_rootWatcher = nullptr;

void place(QWidget *view, QWidget *page)
{
    if (!view->layout()) {
        auto *l = new QVBoxLayout(view);
        l->setContentsMargins(0, 0, 0, 0);
    }
    view->layout()->addWidget(page);
    if (QWidget *top = view->window())
        top->setWindowTitle(QStringLiteral("Ορβάντα"));
}

// Start-up failed before the UI: a window that says so beats an empty one.
void showStartFailure(QWidget *view, const QString &why)
{
    auto *label = new QLabel(QStringLiteral("Η εφαρμογή δεν μπόρεσε να ξεκινήσει.\n%1").arg(shownHead(why)));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(24);
    place(view, label);
}

QCoro::Task<> start(QPointer<QWidget> view)
{
    // 1. The UI binding: the engine made the application object; the theme's
    //    palette, font and locale go on it before any page exists.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        OVTheme::apply(*app);

    // 2. Configuration: version, host, stored environment.
    try {
        co_await Config::init();
    } catch (...) {
        if (view)
            showStartFailure(view, Error::fromCurrentException().message());
        co_return;
    }

    // 3. The authentication kit's default app, with the options of the settings.
    Result<Unit> auth = Error(FailureKind::Unexpected, QString());
    try {
        auth = co_await AuthService::instance().initializeApp(AuthSettings::load());
    } catch (...) {
        auth = Error::fromCurrentException();
    }
    if (!view)
        co_return;
    if (auth.isError()) {
        showStartFailure(view, auth.error().message());
        co_return;
    }

    // 4. Date data: Qt carries the locale data of every locale built in.

    // 5. The registry of shared objects and the root page inside it.
    registry();
    auto *root = new Orvanta;
    place(view, root);
    if (g_rootWatcher)
        g_rootWatcher(root);
}

} // namespace

void setRootPageWatcher(RootPageWatcher watcher)
{
    g_rootWatcher = watcher;
}

int orvantaMain(int, char **)
{
    QWidget *view = engineView();
    if (!view)
        return 1;
    [](QPointer<QWidget> v) -> QCoro::Task<> {
        try {
            co_await start(v);
        } catch (...) {
            if (v)
                showStartFailure(v, Error::fromCurrentException().message());
        }
    }(QPointer<QWidget>(view));
    return 0;
}

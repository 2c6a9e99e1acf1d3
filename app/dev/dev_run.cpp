#include "dev/dev_run.h"

#include "app.h"
#include "auth/sign_in_page.h"
#include "models/legacy/navigation.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w11_pricing/w11_pricing_filter_panel.h"
#include "auth_gate.h"
#include "ui/core/ui/navigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Linked into the development build only, which then watches its root page.
const bool g_watching = (setRootPageWatcher(&DevRun::attach), true);

struct State {
    QString dir;
    bool autoSignIn = false;
    bool quit = false;
    bool signInSaved = false;
    bool signedInSaved = false;
    bool pressed = false;
    QStringList screens; // menu keys still to open and capture
    int shot = 3;
};

void save(Orvanta *root, const QString &dir, const QString &name)
{
    const QString path = QDir(dir).absoluteFilePath(name);
    if (root->window()->grab().save(path))
        std::printf("screenshot: %s\n", qPrintable(path));
    else
        std::printf("screenshot could not be saved: %s\n", qPrintable(path));
    std::fflush(stdout);
}

const char *kindName(AuthGate::Shows kind)
{
    switch (kind) {
    case AuthGate::Shows::SignIn: return "sign-in";
    case AuthGate::Shows::Loading: return "loading";
    case AuthGate::Shows::Failure: return "failure";
    case AuthGate::Shows::Upgrade: return "upgrade";
    case AuthGate::Shows::Dashboard: return "signed-in";
    }
    return "page";
}

void captureOpenPanel(QPointer<Orvanta> page, std::shared_ptr<State> state, QString key, int depth);
void captureFirstRecord(QPointer<Orvanta> page, std::shared_ptr<State> state, QString key, int depth);

// Opens the next screen by its menu key, captures it (and its open filter
// panel, when it has one), then opens its first record (a list's first row)
// and captures that too.
void openNextScreen(QPointer<Orvanta> page, std::shared_ptr<State> state)
{
    if (!page)
        return;
    if (state->screens.isEmpty()) {
        if (state->quit)
            QCoreApplication::exit(0);
        return;
    }
    const QString key = state->screens.takeFirst();
    Navigator *nav = page->navigator();
    const int depth = nav->depth();
    Screens::navigateToScreen(nav->current(), key);
    std::printf("opened: %s\n", qPrintable(key));
    std::fflush(stdout);
    QTimer::singleShot(2500, page, [page, state, key, depth] {
        if (!page)
            return;
        save(page, state->dir, QStringLiteral("%1-%2.png").arg(state->shot++, 2, 10, QLatin1Char('0')).arg(key));
        captureOpenPanel(page, state, key, depth);
    });
}

// A list with an expandable filter panel: opens it, captures it, closes it,
// then goes on to the first record.
void captureOpenPanel(QPointer<Orvanta> page, std::shared_ptr<State> state, QString key, int depth)
{
    Navigator *nav = page->navigator();
    auto *panel = nav->current() ? nav->current()->findChild<W11PricingFilterPanel *>() : nullptr;
    if (!panel || panel->isExpanded()) {
        captureFirstRecord(page, state, key, depth);
        return;
    }
    panel->toggle();
    QTimer::singleShot(600, page, [page, state, key, depth] {
        if (!page)
            return;
        save(page, state->dir, QStringLiteral("%1-%2-filters.png").arg(state->shot++, 2, 10, QLatin1Char('0')).arg(key));
        Navigator *nav = page->navigator();
        if (auto *open = nav->current() ? nav->current()->findChild<W11PricingFilterPanel *>() : nullptr; open && open->isExpanded())
            open->toggle();
        captureFirstRecord(page, state, key, depth);
    });
}

// Opens a list's first row, captures it, and goes on to the next screen.
void captureFirstRecord(QPointer<Orvanta> page, std::shared_ptr<State> state, QString key, int depth)
{
    Navigator *nav = page->navigator();
    auto *grid = nav->current() ? nav->current()->findChild<OVRecordsGrid *>() : nullptr;
    if (!grid || grid->model()->rowCount() == 0) {
        while (nav->depth() > depth)
            nav->pop();
        openNextScreen(page, state);
        return;
    }
    Q_EMIT grid->openRequested(0);
    QTimer::singleShot(2500, page, [page, state, key, depth] {
        if (!page)
            return;
        save(page, state->dir, QStringLiteral("%1-%2-record.png").arg(state->shot++, 2, 10, QLatin1Char('0')).arg(key));
        Navigator *nav = page->navigator();
        while (nav->depth() > depth)
            nav->pop();
        openNextScreen(page, state);
    });
}

} // namespace

void DevRun::attach(Orvanta *root)
{
    const QString dir = qEnvironmentVariable("ORVANTA_DEV_CAPTURE_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    auto state = std::make_shared<State>();
    state->dir = dir;
    state->autoSignIn = qEnvironmentVariableIsSet("ORVANTA_DEV_AUTO_SIGN_IN");
    state->quit = qEnvironmentVariableIsSet("ORVANTA_DEV_QUIT_AFTER_CAPTURE");
    state->screens = qEnvironmentVariable("ORVANTA_DEV_OPEN").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QPointer<Orvanta> page(root);

    const auto onShown = [page, state](AuthGate::Shows kind) {
        std::printf("gate: %s\n", kindName(kind));
        std::fflush(stdout);
        if (!page)
            return;
        if (kind == AuthGate::Shows::SignIn && !state->signInSaved) {
            // Let the window settle, take the picture, then press the button.
            QTimer::singleShot(1000, page, [page, state] {
                if (!page || page->gate()->shows() != AuthGate::Shows::SignIn)
                    return;
                save(page, state->dir, QStringLiteral("01-sign-in.png"));
                state->signInSaved = true;
                auto *signIn = qobject_cast<SignInPage *>(page->gate()->content());
                if (state->autoSignIn && !state->pressed && signIn && signIn->providerCount() > 0) {
                    state->pressed = true;
                    signIn->providerButton(0)->click();
                }
            });
            return;
        }
        if (kind == AuthGate::Shows::Dashboard || kind == AuthGate::Shows::Upgrade ||
            kind == AuthGate::Shows::Failure) {
            // Long enough for the account photo to arrive.
            QTimer::singleShot(2000, page, [page, state, kind] {
                if (!page || state->signedInSaved)
                    return;
                state->signedInSaved = true;
                save(page, state->dir, QStringLiteral("02-%1.png").arg(QLatin1String(kindName(kind))));
                if (kind == AuthGate::Shows::Dashboard && !state->screens.isEmpty())
                    openNextScreen(page, state);
                else if (state->quit)
                    QCoreApplication::exit(0);
            });
        }
    };
    QObject::connect(root->gate(), &AuthGate::shown, root, onShown);
    onShown(root->gate()->shows());
}

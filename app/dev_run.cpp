/*
 * Drives an unattended run by following what the sign-in gate shows. attach() reads the
 * environment and listens to the gate; each reported state is printed, and some start a timer that
 * takes a picture and may press a button, which leads to the next state. One shared State keeps
 * pictures and the press from being repeated.
 */
#include "dev_run.h"

#include "app.h"
#include "auth/sign_in_page.h"
#include "auth/signed_in_placeholder.h"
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

struct State {
    QString dir;
    bool autoSignIn = false;
    bool quit = false;
    bool signInSaved = false;
    bool signedInSaved = false;
    bool pressed = false;
};

void save(Orvanta *root, const QString &dir, const QString &name)
{
    const QString path = QDir(dir).absoluteFilePath(name);
    // The suffix of the name decides the image format. The flush makes the line appear at once
    // even when the output goes to a pipe or file.
    if (root->window()->grab().save(path))
        std::printf("screenshot: %s\n", qPrintable(path));
    else
        std::printf("screenshot could not be saved: %s\n", qPrintable(path));
    std::fflush(stdout);
}

// The result also goes into file names: Dashboard gives 02-signed-in.png.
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

} // namespace

void DevRun::attach(Orvanta *root)
{
    const QString dir = qEnvironmentVariable("ORVANTA_DEV_CAPTURE_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    auto state = std::make_shared<State>();
    state->dir = dir;
    // Only presence counts, so a value of 0 also switches these on.
    state->autoSignIn = qEnvironmentVariableIsSet("ORVANTA_DEV_AUTO_SIGN_IN");
    state->quit = qEnvironmentVariableIsSet("ORVANTA_DEV_QUIT_AFTER_CAPTURE");
    QPointer<Orvanta> page(root);

    const auto onShown = [page, state](AuthGate::Shows kind) {
        std::printf("gate: %s\n", kindName(kind));
        std::fflush(stdout);
        if (!page)
            return;
        if (kind == AuthGate::Shows::SignIn && !state->signInSaved) {
            // Let the window settle, take the picture, then press the button.
            QTimer::singleShot(1000, page, [page, state] {
                // The gate may have moved on during the second. signInSaved then stays false, and
                // the next sign-in page gets its picture.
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
                // Tested when the timer fires, so of several pending timers only the first takes a
                // picture.
                if (!page || state->signedInSaved)
                    return;
                state->signedInSaved = true;
                save(page, state->dir, QStringLiteral("02-%1.png").arg(QLatin1String(kindName(kind))));
                auto *placeholder = qobject_cast<SignedInPlaceholder *>(page->gate()->content());
                // On failure and upgrade the cast can give null, and the run may then end here.
                // Otherwise quitting waits for the third picture.
                if (placeholder && placeholder->switchEnvButton()->isVisible()) {
                    placeholder->switchEnvButton()->click();
                    QTimer::singleShot(800, page, [page, state] {
                        if (!page)
                            return;
                        save(page, state->dir, QStringLiteral("03-switch-env.png"));
                        if (state->quit)
                            QCoreApplication::exit(0);
                    });
                } else if (state->quit) {
                    QCoreApplication::exit(0);
                }
            });
        }
    };
    QObject::connect(root->gate(), &AuthGate::shown, root, onShown);
    // The gate may have reached its state before the connection existed, so that state is handled
    // by hand.
    onShown(root->gate()->shows());
}

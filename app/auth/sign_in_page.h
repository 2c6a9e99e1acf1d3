#pragma once

#include "auth/auth_service.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The ready-made sign-in page: one button per provider. Pressing one runs the
// provider's sign-in through the authentication service (the browser opens);
// the gate reacts to the state change that follows. A failure is told on the
// page, and the user can try again. Off production the page names the
// environment it signs in to and offers the environment choice, so an
// environment that does not know the account is never a dead end.
class SignInPage : public QWidget {
    Q_OBJECT
public:
    explicit SignInPage(QList<AuthProvider> providers, QWidget *parent = nullptr);

    QPushButton *providerButton(int index) const { return _buttons.value(index); }
    int providerCount() const { return int(_buttons.size()); }
    QPushButton *cancelButton() const { return _cancel; }
    QLabel *messageLabel() const { return _message; }
    bool isWaiting() const { return _waiting; }
    // A message of the client's own under the buttons (why the last sign-in
    // ended); the next sign-in attempt clears it.
    void showMessage(const QString &text);
    // The same for a message whose words depend on the environment (a
    // refusal, and the choice of another): made again whenever the
    // environment changes. Nothing shows nothing.
    void showEnvironmentMessage(std::function<QString()> text);

Q_SIGNALS:
    // The environment choice was pressed.
    void environmentChoiceAsked();

private:
    QCoro::Task<> signIn(AuthProvider provider);
    // Names the environment requests go to now, off production, and says the
    // message in its words.
    void showEnvironment();
    void setMessage(const QString &text);
    void setWaiting(bool waiting);

    QList<AuthProvider> _providers;
    QList<QPushButton *> _buttons;
    QPushButton *_cancel = nullptr;
    QLabel *_message = nullptr;
    QLabel *_waitingText = nullptr;
    QLabel *_environment = nullptr;
    QPushButton *_switchEnvironment = nullptr;
    std::function<QString()> _messageOf;
    bool _waiting = false;
};

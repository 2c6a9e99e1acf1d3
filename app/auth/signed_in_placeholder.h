#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

// What a signed-in member of staff sees until the dashboard takes its place:
// who is signed in, sign-out, and the way to the environment page.
class SignedInPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit SignedInPlaceholder(std::function<void()> onLogout, QWidget *parent = nullptr);

    QToolButton *logoutButton() const { return _logout; }
    QPushButton *switchEnvButton() const { return _switchEnv; }

private:
    std::function<void()> _onLogout;
    QToolButton *_logout = nullptr;
    QPushButton *_switchEnv = nullptr;
};

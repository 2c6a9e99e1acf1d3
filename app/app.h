#pragma once

#include <QWidget>

class AuthGate;
class Navigator;
class QStackedWidget;
class UiHost;

// The root page: the application's title, colours and locale, the app-wide
// navigator and messenger (through the UI host), and the sign-in gate as the
// first page.
class Orvanta : public QWidget {
    Q_OBJECT
public:
    explicit Orvanta(QWidget *parent = nullptr);
    ~Orvanta() override;

    Navigator *navigator() const { return _navigator; }
    AuthGate *gate() const { return _gate; }

    // The application's style sheet over the palette of the theme.
    static QString styleSheet();

private:
    QStackedWidget *_stack;
    Navigator *_navigator;
    UiHost *_host;
    AuthGate *_gate;
};

// A development build watches the root page once it exists (the run command's
// unattended driver); the shipped library sets no watcher.
using RootPageWatcher = void (*)(Orvanta *root);
void setRootPageWatcher(RootPageWatcher watcher);

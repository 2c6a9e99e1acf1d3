#pragma once

#include <QObject>
#include <QPointer>

#include "ui/core/ui/navigator.h"
#include "ui/core/ui/messenger.h"

class Messenger;
class Navigator;
class QWidget;

// The process-wide way for code without a page (view models, services, the
// message helpers) to reach the window: its navigator, its snack-bar messenger
// and the window itself for overlays. The root page installs one; tests
// install their own over a test window, or none (then messages show nothing).
class UiHost : public QObject {
    Q_OBJECT
public:
    // window: the top-level widget that messages and veils cover.
    UiHost(QWidget *window, Navigator *navigator, QObject *parent = nullptr);
    ~UiHost() override;

    virtual QWidget *window() const { return _window; }
    virtual Navigator *navigator() const { return _navigator; }
    // Made over the window on first use; null when there is no window.
    virtual Messenger *messenger();

    // The installed host, or null before the root exists.
    static UiHost *current();
    // Installs host (not owned); null uninstalls. A host uninstalls itself when destroyed.
    static void install(UiHost *host);

private:
    QPointer<QWidget> _window;
    QPointer<Navigator> _navigator;
    QPointer<Messenger> _messenger;
};

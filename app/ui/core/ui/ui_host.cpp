/*
 * Keeps one weakly held host for the whole process and makes its messenger when first asked for.
 */
#include "ui/core/ui/ui_host.h"

#include "ui/core/ui/messenger.h"
#include "ui/core/ui/navigator.h"

namespace {
QPointer<UiHost> g_host;
}

UiHost::UiHost(QWidget *window, Navigator *navigator, QObject *parent)
    : QObject(parent), _window(window), _navigator(navigator)
{
}

UiHost::~UiHost()
{
    // Another host may have been installed since; that one stays in place.
    if (g_host == this)
        g_host = nullptr;
}

Messenger *UiHost::messenger()
{
    if (!_messenger && _window)
        _messenger = new Messenger(_window);
    return _messenger;
}

UiHost *UiHost::current() { return g_host; }

void UiHost::install(UiHost *host) { g_host = host; }

#include "moc_ui_host.cpp"

/*
 * Keeps one veil over the window that holds the current navigator's stack, tracked by a QPointer
 * that turns null by itself if the veil is destroyed elsewhere.
 */
#include "utils/overlay_manager.h"

#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_veil.h"
#include "ui/core/ui/ui_host.h"

#include <QPointer>

namespace {
QPointer<OVVeil> g_veil;
}

void OverlayManager::showCustomOverlay()
{
    if (g_veil)
        return;
    UiHost *host = UiHost::current();
    Navigator *nav = host ? host->navigator() : nullptr;
    if (!nav || !nav->stack())
        return;
    QWidget *window = nav->stack()->window();
    g_veil = new OVVeil(window, 0.5, true);
    g_veil->setObjectName(QStringLiteral("ovCustomOverlay"));
}

void OverlayManager::hideCustomOverlay()
{
    if (!g_veil)
        return;
    OVVeil *v = g_veil;
    // Cleared before the deferred delete, so a show right after this builds a new veil.
    g_veil = nullptr;
    v->hide();
    v->deleteLater();
}

QWidget *OverlayManager::current() { return g_veil; }

/*
 * Builds the root widget in a fixed order: titles, Greek locale, colours, then a page stack with
 * its navigator and UI host, and last the gate as the first page. The layout shows the same stack
 * the navigator works on, so pushed pages appear inside the root.
 */
#include "app.h"

#include "auth_gate.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ui_host.h"

#include <QLocale>
#include <QStackedWidget>
#include <QVBoxLayout>

// darker(115) divides the colour's HSV value by 1.15 for the hover state, so a value of 230
// becomes 200.
QString Orvanta::styleSheet()
{
    // Filled buttons in the scheme's primary role; everything else keeps the palette.
    return QStringLiteral("QPushButton#ovFilledButton { background: %1; color: %2; border: none; border-radius: 20px;"
                          " padding: 8px 24px; }"
                          "QPushButton#ovFilledButton:hover { background: %3; }"
                          "QPushButton#ovFilledButton:disabled { background: %4; color: %5; }")
        .arg(OVColors::primary().name(), OVColors::onPrimary().name(), OVColors::primary().darker(115).name(),
             OVColors::surfaceVariant().name(), OVColors::outline().name());
}

Orvanta::Orvanta(QWidget *parent) : QWidget(parent), _stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("Orvanta"));
    setWindowTitle(QStringLiteral("Ορβάντα"));
    setLocale(QLocale(QLocale::Greek, QLocale::Greece));
    // setLocale reaches this widget and its children; setDefault covers each QLocale() constructed
    // later elsewhere, so both are needed.
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    setStyleSheet(styleSheet());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OVColors::pageBackground());
    setPalette(p);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);
    _navigator = new Navigator(_stack);
    _host = new UiHost(this, _navigator, this);
    // Installed before the gate is made, so the host is in place when the first page's constructor
    // runs.
    UiHost::install(_host);

    _gate = new AuthGate;
    _navigator->push(_gate);
}

Orvanta::~Orvanta() = default;

#include "moc_app.cpp"

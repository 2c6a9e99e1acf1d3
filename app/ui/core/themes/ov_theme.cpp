/*
 * Gives the application its Fusion style, the OVColors palette, a 14 px base font and Greek as the
 * default locale. bodyLarge() builds on the application font, so it reflects the theme's font only
 * once apply() has run.
 */
#include "ui/core/themes/ov_theme.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>

void OVTheme::apply(QApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
    app.setStyle(QStringLiteral("Fusion"));

    // Starts from the palette in force, so roles not set below keep their values.
    QPalette p = app.palette();
    p.setColor(QPalette::Window, OVColors::pageBackground());
    p.setColor(QPalette::WindowText, OVColors::onSurface());
    p.setColor(QPalette::Base, OVColors::surface());
    p.setColor(QPalette::AlternateBase, OVColors::surfaceVariant());
    p.setColor(QPalette::Text, OVColors::onSurface());
    p.setColor(QPalette::Button, OVColors::surface());
    p.setColor(QPalette::ButtonText, OVColors::primary());
    p.setColor(QPalette::Highlight, OVColors::primary());
    p.setColor(QPalette::HighlightedText, OVColors::onPrimary());
    p.setColor(QPalette::ToolTipBase, OVColors::inverseSurface());
    p.setColor(QPalette::ToolTipText, OVColors::onInverseSurface());
    p.setColor(QPalette::PlaceholderText, OVColors::hint());
    p.setColor(QPalette::Link, OVColors::primary());
    app.setPalette(p);

    QFont f = app.font();
    f.setPixelSize(14);
    app.setFont(f);
}

QFont OVTheme::bodyLarge()
{
    // Only the size differs from the application font; family and weight follow it.
    QFont f = QApplication::font();
    f.setPixelSize(16);
    return f;
}

#pragma once

#include <QColor>
#include <QFont>

class QApplication;
class QWidget;

// The colour roles of the application in one place: a Material 3 light scheme
// seeded from blue, plus the few fixed colours the kit's elements use.
namespace OVColors {
// Scheme roles (seed: blue).
inline QColor primary() { return QColor(0x00, 0x61, 0xA4); }
inline QColor onPrimary() { return QColor(0xFF, 0xFF, 0xFF); }
inline QColor primaryContainer() { return QColor(0xD1, 0xE4, 0xFF); }
inline QColor onPrimaryContainer() { return QColor(0x00, 0x1D, 0x36); }
inline QColor secondary() { return QColor(0x53, 0x5F, 0x70); }
inline QColor secondaryContainer() { return QColor(0xD7, 0xE3, 0xF7); }
inline QColor tertiary() { return QColor(0x6B, 0x57, 0x78); }
inline QColor tertiaryContainer() { return QColor(0xF2, 0xDA, 0xFF); }
inline QColor error() { return QColor(0xBA, 0x1A, 0x1A); }
inline QColor onError() { return QColor(0xFF, 0xFF, 0xFF); }
inline QColor errorContainer() { return QColor(0xFF, 0xDA, 0xD6); }
inline QColor onErrorContainer() { return QColor(0x41, 0x00, 0x02); }
inline QColor surface() { return QColor(0xFD, 0xFC, 0xFF); }
inline QColor onSurface() { return QColor(0x1A, 0x1C, 0x1E); }
inline QColor surfaceVariant() { return QColor(0xDF, 0xE2, 0xEB); }
inline QColor onSurfaceVariant() { return QColor(0x43, 0x47, 0x4E); }
inline QColor outline() { return QColor(0x73, 0x77, 0x7F); }
inline QColor inverseSurface() { return QColor(0x2F, 0x30, 0x33); }
inline QColor onInverseSurface() { return QColor(0xF1, 0xF0, 0xF4); }

// Fixed colours of the kit.
inline QColor required() { return QColor::fromRgba(0xFFBA1A1A); }  // caption of a required field
inline QColor kitBlue() { return QColor::fromRgba(0xFF1B5BBB); }   // caption of an optional field, values
inline QColor caption() { return QColor::fromRgba(0xFF43474E); }   // inline captions
inline QColor hint() { return QColor::fromRgba(0x32000000); }      // "nothing entered" hint
inline QColor green700() { return QColor::fromRgba(0xFF388E3C); }
inline QColor teal700() { return QColor::fromRgba(0xFF00796B); }
inline QColor red700() { return QColor::fromRgba(0xFFD32F2F); }
inline QColor blue() { return QColor::fromRgba(0xFF2196F3); }
inline QColor grey() { return QColor::fromRgba(0xFF9E9E9E); }
// The one light background that the top bar and the page share.
inline QColor pageBackground() { return QColor::fromRgba(0xFFEAE8E9); }
// The card that holds a page's body, unless the page asks for another colour.
inline QColor card() { return QColor::fromRgba(0xFFF6F3F2); }

// Red when the field is required, the kit's blue otherwise.
inline QColor forRequired(bool isRequired) { return isRequired ? required() : kitBlue(); }
} // namespace OVColors

class OVTheme {
public:
    // Palette, base font, the icon font and the Greek locale for the whole application.
    static void apply(QApplication &app);
    // The font of the theme's large body text (16 px), used for values.
    static QFont bodyLarge();
};

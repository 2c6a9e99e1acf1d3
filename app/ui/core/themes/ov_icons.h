#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

// Material icons by name ("error_outline", "phone_disabled", ...), drawn from
// the bundled icon font. The name table is read from the code-point list that
// is bundled beside the font.
class OVIcons {
public:
    // The family of the bundled font; registered on first use.
    static QString family();
    // The code point of a name, or 0 for an unknown name.
    static char32_t codePoint(const QString &name);
    // The glyph as text, or an empty text for an unknown name.
    static QString glyph(const QString &name);
    static QFont font(int pixelSize);
    static QPixmap pixmap(const QString &name, const QColor &color, int size = 24, qreal devicePixelRatio = 2.0);
    static QIcon icon(const QString &name, const QColor &color, int size = 24);
    // A label that shows the icon at its size.
    static QLabel *label(const QString &name, const QColor &color, int size = 24, QWidget *parent = nullptr);
};

#include "ui/core/themes/ov_icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>


namespace {

struct IconData {
    QString family;
    QHash<QString, char32_t> codePoints;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Lines such as:   "error_outline": e001,
QHash<QString, char32_t> parseCodePoints(const QByteArray &text)
{
    QHash<QString, char32_t> out;
    out.reserve(2400);
    qsizetype pos = 0;
    while ((pos = text.indexOf('"', pos)) >= 0) {
        const qsizetype end = text.indexOf('"', pos + 1);
        if (end < 0)
            break;
        const QByteArrayView name(text.constData() + pos + 1, end - pos - 1);
        qsizetype i = end + 1;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        pos = end + 1;
        if (i >= text.size() || text[i] != ':')
            continue;
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        qsizetype digits = 0;
        uint cp = 0;
        for (int d; i < text.size() && (d = hexDigit(text[i])) >= 0; ++i, ++digits)
            cp = cp * 16 + uint(d);
        if (digits < 4 || digits > 6 || name.isEmpty())
            continue;
        out.insert(QString::fromLatin1(name), char32_t(cp));
        pos = i;
    }
    return out;
}

IconData load()
{
    IconData data;
    // The font database exists only with a GUI application; the names do not need one.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    const int id = gui ? QFontDatabase::addApplicationFont(QStringLiteral(":/ov/icons/MaterialIcons-Regular.ttf")) : -1;
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    data.family = families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    QFile f(QStringLiteral(":/ov/icons/codepoints.scss"));
    if (f.open(QIODevice::ReadOnly))
        data.codePoints = parseCodePoints(f.readAll());
    return data;
}

const IconData &data()
{
    static const IconData d = load();
    return d;
}

} // namespace

QString OVIcons::family() { return data().family; }

char32_t OVIcons::codePoint(const QString &name) { return data().codePoints.value(name, 0); }

QString OVIcons::glyph(const QString &name)
{
    const char32_t cp = codePoint(name);
    return cp ? QString::fromUcs4(&cp, 1) : QString();
}

QFont OVIcons::font(int pixelSize)
{
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

namespace {

QPixmap ovDrawGlyph(const QString &name, const QColor &color, int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.setFont(OVIcons::font(size));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, OVIcons::glyph(name));
    return pm;
}

} // namespace

QPixmap OVIcons::pixmap(const QString &name, const QColor &color, int size, qreal dpr)
{
    // A screen of cards shows the same few icons hundreds of times: each is
    // drawn once and shared (a caller that paints on its copy detaches it).
    const QString key = QStringLiteral("ovIcon/%1/%2/%3/%4").arg(name).arg(color.rgba(), 0, 16).arg(size).arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = ovDrawGlyph(name, color, size, dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}


namespace {

const QColor kDisabledIconColor(0x9E, 0x9E, 0x9E);

// Draws the glyph when the icon is first shown, in the mode and at the pixel
// size it is shown at: an icon that is never disabled never draws its grey
// form, and a screen's icons cost nothing until the screen is painted.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString name, QColor color, int size) : _name(std::move(name)), _color(color), _size(size) {}

    QIconEngine *clone() const override { return new GlyphIconEngine(_name, _color, _size); }
    QString key() const override { return QStringLiteral("OVGlyphIcon"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(_size, _size)}; }

    // Like an icon of one image of its size: smaller on request, never larger.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(_size, qMin(size.width(), size.height()));
        return QSize(side, side);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = qMax(1, qMin(size.width(), size.height()));
        const bool disabled = mode == QIcon::Disabled;
        QPixmap &cached = _drawn[{disabled, side}];
        if (cached.isNull())
            cached = OVIcons::pixmap(_name, disabled ? kDisabledIconColor : _color, side, 1.0);
        return cached;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

private:
    QString _name;
    QColor _color;
    int _size;
    QHash<std::pair<bool, int>, QPixmap> _drawn;
};

} // namespace

QIcon OVIcons::icon(const QString &name, const QColor &color, int size)
{
    return QIcon(new GlyphIconEngine(name, color, size));
}

QLabel *OVIcons::label(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(pixmap(name, color, size));
    l->setFixedSize(size, size);
    l->setProperty("ovIcon", name);
    return l;
}

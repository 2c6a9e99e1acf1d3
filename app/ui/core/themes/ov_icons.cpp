#include "ui/core/themes/ov_icons.h"

#include <QByteArrayMatcher>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QGlyphRun>
#include <QRawFont>
#include <QResource>


namespace {

const QString kFontPath = QStringLiteral(":/ov/icons/MaterialIcons-Regular.ttf");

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

QByteArray resourceBytes(const QString &path)
{
    // Uncompressed resources are read in place, without a copy.
    QResource r(path);
    if (!r.isValid())
        return {};
    if (r.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(r.data()), qsizetype(r.size()));
    return r.uncompressedData();
}

// The code-point list has thousands of lines such as   "error_outline": e001,
// while a page shows a handful of icons: a name is looked up in the text when
// first asked for and remembered, so start-up does not read the whole list.
class CodePoints {
public:
    char32_t find(const QString &name)
    {
        const auto known = _found.constFind(name);
        if (known != _found.cend())
            return *known;
        const char32_t cp = scan(name);
        _found.insert(name, cp);
        return cp;
    }

private:
    char32_t scan(const QString &name) const
    {
        if (name.isEmpty() || name.contains(QLatin1Char('"')))
            return 0;
        const QByteArray quoted = '"' + name.toUtf8() + '"';
        const QByteArrayMatcher matcher(quoted);
        const QByteArray &text = _text;
        // The last valid line wins, as it would in a table read from the top.
        char32_t found = 0;
        for (qsizetype at = matcher.indexIn(text); at >= 0; at = matcher.indexIn(text, at + 1)) {
            // A match must be a whole quoted name, not the tail of "...": "name".
            if (at > 0 && !isNameStart(text, at))
                continue;
            qsizetype i = at + quoted.size();
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i >= text.size() || text[i] != ':')
                continue;
            ++i;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            qsizetype digits = 0;
            uint cp = 0;
            for (int d; i < text.size() && (d = hexDigit(text[i])) >= 0; ++i, ++digits)
                cp = cp * 16 + uint(d);
            if (digits >= 4 && digits <= 6)
                found = char32_t(cp);
        }
        return found;
    }

    // Whether the quote at `at` opens a name: an even number of quotes before it.
    bool isNameStart(const QByteArray &text, qsizetype at) const
    {
        const qsizetype lineStart = text.lastIndexOf('\n', at - 1) + 1;
        return QByteArrayView(text.constData() + lineStart, at - lineStart).count('"') % 2 == 0;
    }

    QByteArray _text = resourceBytes(QStringLiteral(":/ov/icons/codepoints.scss"));
    QHash<QString, char32_t> _found;
};

CodePoints &codePoints()
{
    static CodePoints table;
    return table;
}

QString registeredFamily()
{
    // The font database exists only with a GUI application; the names do not need one.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    const int id = gui ? QFontDatabase::addApplicationFont(kFontPath) : -1;
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
}

} // namespace

QString OVIcons::family()
{
    static const QString f = registeredFamily();
    return f;
}

char32_t OVIcons::codePoint(const QString &name) { return codePoints().find(name); }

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

// The glyphs are drawn from the font file itself rather than through the
// font database: matching a family costs a fontconfig pass per size, which
// start-up pays for the first icon it shows.
const QRawFont &rawFont(int pixelSize)
{
    static const QByteArray bytes = resourceBytes(kFontPath);
    static QHash<int, QRawFont> fonts;
    auto it = fonts.find(pixelSize);
    if (it == fonts.end())
        it = fonts.insert(pixelSize, QRawFont(bytes, pixelSize));
    return *it;
}

QPixmap ovDrawGlyph(const QString &name, const QColor &color, int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    const char32_t cp = OVIcons::codePoint(name);
    const QRawFont &font = rawFont(size);
    if (!cp || !font.isValid())
        return pm;
    const QString text = QString::fromUcs4(&cp, 1);
    QList<quint32> glyphs = font.glyphIndexesForString(text);
    if (glyphs.isEmpty() || glyphs.first() == 0)
        return pm;
    glyphs.resize(1);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    // Where centred text would put it: the advance across, the line's
    // ascent and descent down, each on whole pixels as text layout does.
    const qreal ascent = qRound(font.ascent()), descent = qRound(font.descent());
    const qreal x = qRound((size - advances.first().x()) / 2);
    const qreal baseline = qRound((size - (ascent + descent)) / 2) + ascent;
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(0, 0)});
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.drawGlyphRun(QPointF(x, baseline), run);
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

#include "ui/core/themes/ov_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>

namespace {

const QHash<QString, char32_t> &table()
{
    static const QHash<QString, char32_t> t = [] {
        QHash<QString, char32_t> out;
        QFile f(QStringLiteral(":/ov/icons/codepoints.scss"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // Lines such as:   "error_outline": e001,
        static const QRegularExpression line(QStringLiteral("\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]{4,6})"));
        const QString text = QString::fromUtf8(f.readAll());
        auto it = line.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            bool ok = false;
            const uint cp = m.captured(2).toUInt(&ok, 16);
            if (ok)
                out.insert(m.captured(1), char32_t(cp));
        }
        return out;
    }();
    return t;
}

} // namespace

QString OVIcons::family()
{
    static const QString fam = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/ov/icons/MaterialIcons-Regular.ttf"));
        const QStringList fams = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return fams.isEmpty() ? QStringLiteral("Material Icons") : fams.first();
    }();
    return fam;
}

char32_t OVIcons::codePoint(const QString &name) { return table().value(name, 0); }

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

QPixmap OVIcons::pixmap(const QString &name, const QColor &color, int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.setFont(font(size));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph(name));
    return pm;
}

QIcon OVIcons::icon(const QString &name, const QColor &color, int size)
{
    QIcon i;
    i.addPixmap(pixmap(name, color, size), QIcon::Normal);
    i.addPixmap(pixmap(name, QColor(0x9E, 0x9E, 0x9E), size), QIcon::Disabled);
    return i;
}

QLabel *OVIcons::label(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(pixmap(name, color, size));
    l->setFixedSize(size, size);
    l->setProperty("ovIcon", name);
    return l;
}

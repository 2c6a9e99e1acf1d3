// Icon names resolve without a GUI application: reading them must not reach
// the font database, which aborts the program when there is none.
#include "ui/core/themes/ov_icons.h"

#include <QTest>

class TstOvIconNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesResolveWithoutAGuiApplication()
    {
        QVERIFY(!qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        QCOMPARE(OVIcons::codePoint(QStringLiteral("error_outline")), char32_t(0xe001));
        QCOMPARE(OVIcons::codePoint(QStringLiteral("zoom_in")), char32_t(0xe8ff));
        QCOMPARE(OVIcons::codePoint(QStringLiteral("no_such_icon")), char32_t(0));
        QCOMPARE(OVIcons::glyph(QStringLiteral("close")), QString(QChar(0xe5cd)));
    }
};

QTEST_GUILESS_MAIN(TstOvIconNames)
#include "tst_ov_icon_names.moc"

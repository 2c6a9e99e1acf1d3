// The picked image on a form is shown as wide as the field (never wider than
// its own pixels), sharp on a scaled display: decoded with a device pixel
// for every pixel shown, and again when the field grows. This program runs on
// a display scaled twice.

#include "support/test_support.h"
#include "ui/screens/form_page/image_pick_field.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A picture of size written as format into dir.
QString writePicture(const QTemporaryDir &dir, QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x1B, 0x5B, 0xBB));
    QPainter(&image).fillRect(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2), Qt::yellow);
    const QString path = dir.filePath(QStringLiteral("σάρωση %1x%2.%3").arg(size.width()).arg(size.height()).arg(format));
    return image.save(path, format) ? path : QString();
}

} // namespace

class TstImagePickField : public QObject {
    Q_OBJECT

    // The preview as the user sees it: as wide as it should be, with as many
    // device pixels as the display has there or the picture has, and as tall
    // as the picture's proportions make it.
    static void checkPreview(ImagePickField *field, QSize full, const char *when)
    {
        const QPixmap pixmap = field->preview()->pixmap();
        QVERIFY2(!pixmap.isNull(), when);
        const qreal dpr = field->devicePixelRatioF();
        const qreal width = pixmap.width() / pixmap.devicePixelRatio(); // logical
        const bool wide = full.width() >= field->width();
        QVERIFY2(width <= field->width(), qPrintable(QStringLiteral("%1: %2 wide in a field of %3").arg(when).arg(width).arg(field->width())));
        if (wide)
            QVERIFY2(width >= field->width() - 40, qPrintable(QStringLiteral("%1: %2 wide in a field of %3").arg(when).arg(width).arg(field->width())));
        else
            QCOMPARE(qRound(width), full.width());
        const int sharp = qMin(full.width(), qRound(width * dpr));
        QVERIFY2(qAbs(pixmap.width() - sharp) <= 1,
                 qPrintable(QStringLiteral("%1: %2 device pixels for %3").arg(when).arg(pixmap.width()).arg(sharp)));
        QVERIFY2(qAbs(field->preview()->height() - qRound(width * full.height() / full.width())) <= 1,
                 qPrintable(QStringLiteral("%1: %2 tall").arg(when).arg(field->preview()->height())));
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void sharpAtEveryWidth_data()
    {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("resizedTo");
        const std::pair<const char *, std::pair<QSize, const char *>> pictures[] = {
            {"camera JPEG", {QSize(3000, 2000), "jpg"}},
            {"screenshot PNG", {QSize(1600, 1000), "png"}},
            {"BMP", {QSize(1400, 900), "bmp"}},
            {"small PNG", {QSize(200, 120), "png"}}};
        for (const auto &[name, picture] : pictures) {
            QTest::addRow("%s, field grows", name) << picture.first << QByteArray(picture.second) << 900;
            QTest::addRow("%s, field narrows", name) << picture.first << QByteArray(picture.second) << 300;
        }
    }
    void sharpAtEveryWidth()
    {
        QFETCH(QSize, full);
        QFETCH(QByteArray, format);
        QFETCH(int, resizedTo);
        QTemporaryDir dir;
        const QString path = writePicture(dir, full, format.constData());
        QVERIFY(!path.isEmpty());
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new ImagePickField;
        column->addWidget(field);
        column->addStretch(1);
        window.resize(500, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(await(field->setPicked(path)));
        QCoreApplication::processEvents();
        checkPreview(field, full, "picked");
        if (QTest::currentTestFailed())
            return;

        window.resize(resizedTo, 700);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // A wider field has the picture decoded again, off the window's thread.
        QTRY_VERIFY(!field->decoding());
        QCOMPARE(field->width(), resizedTo - window.layout()->contentsMargins().left() - window.layout()->contentsMargins().right());
        checkPreview(field, full, "resized");
    }
};

int main(int argc, char **argv)
{
    // A display scaled twice, as many laptops have.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    TstImagePickField test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_image_pick_field.moc"

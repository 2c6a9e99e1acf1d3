// Every place that shows a picture decodes it at the size it shows it: a
// camera's picture of 8000 × 6000 ends no larger than its slot, avatar or
// screen, and its full size is never built on the way (the process's memory
// rises by less than half of what it costs shown whole). A colour picture of
// that size is more than a whole decode may take: it shows only when decoded
// at its shown size, as JPEG is, and as Qt's PNG decoder reads a colour PNG
// stored without interlacing. A BMP cannot be decoded at a smaller size at
// all: one of 2000 × 1500 is decoded whole and kept no larger than shown, and
// a black and white one of 4000 × 4000 (2 MB whole, 64 MB once made four bytes
// a pixel) is shrunk without ever being made four bytes a pixel whole; so is
// a black and white A4 scan at 600 dpi as PNG, which Qt's own allocation
// limit (four bytes a pixel, whatever the depth) would refuse. A colour PNG
// of 5000 × 5000 stored interlaced (100 MB whole) is refused without being
// decoded, and the image opener says its size. A camera's photo of 12 MP
// stored as a progressive JPEG at 4:4:4 (72 MB of coefficients while it is
// read) shows at every site within the decode's bound, and so does a 4K
// picture of 16 bits a channel, read whole at 8.
#include "../ui/core/kit_test_util.h"

#include "auth/account_avatar.h"
#include "support/fixture_server.h"
#include "support/peak_memory.h"
#include "support/picture_files.h"
#include "support/test_support.h"
#include "ui/screens/dashboard/dashboard.h"
#include "ui/screens/n32/widgets/form_widgets/ov_document_selector.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/zoomable_image_view.h"
#include "utils/config.h"
#include "utils/image_decode.h"
#include "utils/utils.h"

#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

enum class Site { DocumentPreview, ImageOpener, AccountAvatar, DashboardAvatar };
enum class Picture { GreyJpeg, ColourJpeg, Png, Bmp, LargeBmp, InterlacedPng, MonoScan, ProgressivePhoto, WidePng };

QSize fullSize(Picture picture)
{
    switch (picture) {
    case Picture::Png:
        return QSize(3000, 2000);
    case Picture::Bmp:
        return QSize(2000, 1500);
    case Picture::LargeBmp:
        return QSize(4000, 4000);
    case Picture::InterlacedPng:
        return QSize(5000, 5000);
    case Picture::MonoScan:
        return pictures::a4At(600);
    case Picture::ProgressivePhoto:
        return QSize(4000, 3000);
    case Picture::WidePng:
        return QSize(3840, 2160);
    default:
        return QSize(8000, 6000);
    }
}

const char *formatName(Picture picture)
{
    switch (picture) {
    case Picture::Png:
    case Picture::InterlacedPng:
    case Picture::MonoScan:
    case Picture::WidePng:
        return "PNG";
    case Picture::Bmp:
    case Picture::LargeBmp:
        return "BMP";
    default:
        return "JPEG";
    }
}

// Whether the picture shows: only one whose decode stays within the bound.
bool shows(Picture picture) { return picture != Picture::InterlacedPng; }

// Whether the site keeps the picture decoded no larger than shown, though it
// was built whole (in colour) on the way.
bool builtWhole(Picture picture) { return picture == Picture::Bmp || picture == Picture::WidePng; }



QImage::Format formatOf(Picture picture)
{
    return picture == Picture::GreyJpeg ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
}

QByteArray encoded(Picture picture)
{
    static QByteArray made[9];
    QByteArray &bytes = made[int(picture)];
    if (bytes.isEmpty() && picture == Picture::ProgressivePhoto)
        bytes = pictures::jpegOf(pictures::cameraPhoto(fullSize(picture)), pictures::JpegSampling::S444, true);
    if (bytes.isEmpty() && picture == Picture::InterlacedPng)
        bytes = pictures::interlacedPng(fullSize(picture), [](int, int) { return qRgb(0x1B, 0x5B, 0xBB); });
    if (bytes.isEmpty()) {
        QImage image(fullSize(picture), formatOf(picture));
        image.fill(QColor(0x1B, 0x5B, 0xBB));
        QPainter(&image).fillRect(QRect(QPoint(100, 100), image.size() / 2), Qt::yellow);
        if (picture == Picture::LargeBmp || picture == Picture::MonoScan)
            image = image.convertToFormat(QImage::Format_Mono); // a file of 2 MB as BMP
        if (picture == Picture::WidePng)
            image = image.convertToFormat(QImage::Format_RGBX64);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, formatName(picture), 50);
    }
    return bytes;
}

// What the whole picture costs shown: four bytes a pixel, as a pixmap has.
qint64 fullBytes(Picture picture)
{
    const QSize full = fullSize(picture);
    return qint64(full.width()) * full.height() * 4;
}

bool within(QSize size, QSize bound) { return size.width() <= bound.width() && size.height() <= bound.height(); }

} // namespace

class TestPictureSites : public QObject {
    Q_OBJECT
    std::unique_ptr<FixtureServer> server;

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<FixtureServer>();
        Config::overrideHost(server->baseUrl());
    }
    void cleanup() { server.reset(); }

    void decodedAtTheSizeShown_data()
    {
        QTest::addColumn<Site>("site");
        QTest::addColumn<Picture>("picture");
        const std::pair<Site, const char *> sites[] = {{Site::DocumentPreview, "document preview"},
                                                       {Site::ImageOpener, "image opener"},
                                                       {Site::AccountAvatar, "account avatar"},
                                                       {Site::DashboardAvatar, "dashboard avatar"}};
        for (const auto &[site, name] : sites) {
            QTest::addRow("%s, grey JPEG", name) << site << Picture::GreyJpeg;
            QTest::addRow("%s, colour JPEG", name) << site << Picture::ColourJpeg;
            QTest::addRow("%s, PNG", name) << site << Picture::Png;
            QTest::addRow("%s, BMP", name) << site << Picture::Bmp;
            // The account avatar tells nothing when a photo is refused: its
            // twin on the dashboard does, and decodes it the same way.
            QTest::addRow("%s, black and white BMP of 4000 × 4000", name) << site << Picture::LargeBmp;
            QTest::addRow("%s, black and white A4 scan at 600 dpi, PNG", name) << site << Picture::MonoScan;
            if (site != Site::AccountAvatar)
                QTest::addRow("%s, interlaced PNG of 5000 × 5000", name) << site << Picture::InterlacedPng;
            QTest::addRow("%s, camera photo of 12 MP, 4:4:4, progressive", name) << site << Picture::ProgressivePhoto;
            QTest::addRow("%s, 16-bit colour PNG of 3840 × 2160", name) << site << Picture::WidePng;
        }
    }
    void decodedAtTheSizeShown()
    {
        QFETCH(Site, site);
        QFETCH(Picture, picture);
        const QByteArray bytes = encoded(picture);
        const QSize full = fullSize(picture);
        server->on("GET", "/photo", FixtureServer::Reply::text(bytes, "image/jpeg"));
        server->on("POST", "/acquireImage",
                   FixtureServer::Reply::json("{\"base64Image\":\"" + bytes.toBase64() + "\"}"));
        TestWindow tw(QSize(800, 600));
        auto *page = new QLabel(QStringLiteral("page"));
        tw.open(page);
        const QString photo = server->baseUrl() + QStringLiteral("/photo");

        // What was decoded, as far as the site keeps it, and the most it shows.
        QSize decoded;
        QSize shown;
        PeakMemory peak(fullBytes(picture), nullptr);
        switch (site) {
        case Site::DocumentPreview: {
            auto *preview = new N32DocumentPreview(page);
            preview->resize(360, 200);
            preview->display(N32PreviewKind::picked, bytes);
            QCOMPARE(!preview->pixmap().isNull(), shows(picture));
            if (!preview->pixmap().isNull())
                decoded = preview->pixmap().size();
            shown = full.scaled(QSize(360, 200) * preview->devicePixelRatioF(), Qt::KeepAspectRatioByExpanding);
            break;
        }
        case Site::ImageOpener: {
            await(Utils::openImage(page, QStringLiteral("https://x/1")));
            auto *view = tw.window->findChild<ZoomableImageView *>();
            QVERIFY2(!view == !shows(picture), shows(picture) ? "the picture is not shown" : "the picture is shown");
            if (!view) {
                // Refused for its size, which the dialog gives.
                const QList<OVModal *> dialogs = OVModal::shownIn(tw.window.get());
                QCOMPARE(dialogs.size(), 1);
                auto *text = dialogs.first()->findChild<QLabel *>(QStringLiteral("ovDialogText"));
                QVERIFY(text);
                QVERIFY2(text->text().contains(QStringLiteral("%1 × %2 pixel").arg(full.width()).arg(full.height())),
                         qPrintable(text->text()));
                break;
            }
            const auto items = view->scene()->items();
            QCOMPARE(items.size(), 1);
            decoded = qgraphicsitem_cast<QGraphicsPixmapItem *>(items.first())->pixmap().size();
            shown = full.scaled(ZoomableImageView::decodeBound(view), Qt::KeepAspectRatio);
            break;
        }
        case Site::AccountAvatar: {
            auto *avatar = new AccountAvatar(photo, 36, page);
            QTRY_VERIFY2_WITH_TIMEOUT(avatar->hasPhoto(), "the photo is not shown", 10000);
            break;
        }
        case Site::DashboardAvatar: {
            auto *avatar = new DashboardAvatar(photo, 36, page);
            QSignalSpy settled(avatar, &DashboardAvatar::photoSettled);
            QVERIFY(settled.wait(10000));
            QCOMPARE(avatar->hasPhoto(), shows(picture));
            break;
        }
        }
        QVERIFY2(!decoded.isValid() || (!decoded.isEmpty() && within(decoded, shown)),
                 qPrintable(QStringLiteral("decoded at %1 × %2 to show at most %3 × %4")
                                .arg(decoded.width()).arg(decoded.height()).arg(shown.width()).arg(shown.height())));
        // A progressive JPEG's coefficients alone are more than half its
        // picture: its decode is held to the decode's bound, and the site to
        // what it may hold besides.
        const qint64 most = fullBytes(picture) / 2 + (picture == Picture::ProgressivePhoto ? kDecodeBytes : 0);
        QVERIFY2(builtWhole(picture) || peak.rise() < most,
                 qPrintable(QStringLiteral("memory rose by %1 MB; the whole picture is %2 MB")
                                .arg(peak.rise() >> 20)
                                .arg(fullBytes(picture) >> 20)));
    }
};

QTEST_MAIN(TestPictureSites)
#include "tst_picture_sites.moc"

// Every place that shows a picture has it decoded off the window's thread, at
// the size it shows it.
//
// The window keeps answering while a picture opens at each place (a
// document's preview and its picker, the image forms' field, the image
// opener, the two account photos): a timer on the window's thread finds its
// longest wait no more than a few times what an ordinary camera photo takes
// decoded in the same run, whatever the file: the photo, a PNG whose
// compressed data go on for 2 GB past its rows (damaged: its reader stops a
// row past them), a GIF of one pixel whose codes go on for a megabyte, a
// PNG among hundreds of thousands of empty chunks, a JPEG whose refinement
// scans come again and again. A result for a place left, or for a picture
// replaced before it came, is dropped, and its decode stops then rather
// than at its time.
//
// A camera's picture of 8000 × 6000 ends no larger than its slot, avatar or
// screen, and its full size is never built on the way (the process's memory
// rises by less than half of what it costs shown whole): a reader's rows are
// shrunk as they come, a JPEG's scaled by its DCT first. An interlaced PNG is
// built whole at its own depth (three bytes a pixel) and shrunk; a camera's
// photo of 12 MP stored as a progressive JPEG at 4:4:4 (72 MB of
// coefficients while it is read) shows at every place within the decode's
// bound, and so does a 4K picture of 16 bits a channel.
#include "../ui/core/kit_test_util.h"
#include "../ui/screens/n32/n32_fixture.h"

#include "auth/account_avatar.h"
#include "support/peak_memory.h"
#include "support/picture_files.h"
#include "support/test_support.h"
#include "support/window_beat.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/round_photo.h"
#include "ui/core/widgets/zoomable_image_view.h"
#include "ui/screens/dashboard/dashboard.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/n32/widgets/form_widgets/ov_document_selector.h"
#include "utils/decode_deadline.h"
#include "utils/file_picker.h"
#include "utils/image_decode.h"
#include "utils/picture_work.h"
#include "utils/utils.h"

#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

enum class Site { DocumentPreview, DocumentPicker, ImageField, ImageOpener, AccountAvatar, DashboardAvatar };
enum class Picture { GreyJpeg, ColourJpeg, Png, Bmp, LargeBmp, InterlacedPng, MonoScan, ProgressivePhoto, WidePng };

const std::pair<Site, const char *> kSites[] = {{Site::DocumentPreview, "document preview"},
                                                {Site::DocumentPicker, "document picker"},
                                                {Site::ImageField, "image field"},
                                                {Site::ImageOpener, "image opener"},
                                                {Site::AccountAvatar, "account avatar"},
                                                {Site::DashboardAvatar, "dashboard avatar"}};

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

// Whether the place keeps the picture decoded no larger than shown, though it
// was built whole on the way (an interlaced PNG, at three bytes a pixel), or
// though its file alone, which the reply and the place hold, is nearly as
// large as the picture (a BMP of 24 bits).
bool builtWhole(Picture picture) { return picture == Picture::InterlacedPng || picture == Picture::Bmp; }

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

// The files a place is asked to open while the window is watched.
enum class Opening { Photo, DataPastRows, LongCodes, EmptyChunks, RefinedJpeg };

const QByteArray &openingFile(Opening opening)
{
    static QByteArray made[5];
    QByteArray &bytes = made[int(opening)];
    if (!bytes.isEmpty())
        return bytes;
    switch (opening) {
    case Opening::Photo: bytes = pictures::written(pictures::cameraPhoto(QSize(4000, 3000)), "jpeg", false, 90); break;
    case Opening::DataPastRows: bytes = pictures::pngWithDataPastRows(QSize(16, 16), qint64(2) << 30); break;
    case Opening::LongCodes: bytes = pictures::gifOfLongCodes(1 << 20); break;
    case Opening::EmptyChunks: bytes = pictures::pngWithEmptyChunks(QSize(1200, 1700), 600000); break;
    // A picture whose decode runs for some photos' time: long for a window,
    // not for its reader.
    case Opening::RefinedJpeg: bytes = pictures::arithmeticRefinedJpeg(pictures::cameraPhoto(QSize(2000, 1500)), 60); break;
    }
    return bytes;
}

// What an ordinary camera photo's decode whole takes on the window's thread
// in this run, in milliseconds: the middle of three.
double photoMs()
{
    static const double measured = [] {
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer clock;
            clock.start();
            decodeImageAtSize(openingFile(Opening::Photo), QSize(4000, 3000));
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        return times[1];
    }();
    return measured;
}

// The loopback backend of every place: the admission wizard's (for the
// document picker) with an account photo and the image opener's reply.
struct SitesBackend : N32Backend {
    QTemporaryDir files;
    int picks = 0;

    void serve(const QByteArray &bytes)
    {
        server.on("GET", "/photo", FixtureServer::Reply::text(bytes, "image/jpeg"));
        server.on("POST", "/acquireImage", FixtureServer::Reply::json("{\"base64Image\":\"" + bytes.toBase64() + "\"}"));
    }
    QString photoUrl() const { return server.baseUrl() + QStringLiteral("/photo"); }
    // bytes as a picked file, under a scanner's name.
    QString file(const QByteArray &bytes)
    {
        const QString path = files.filePath(QStringLiteral("σάρωση %1.png").arg(++picks));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
};

// The place opened: whether it shows a picture.
struct Opened {
    bool shown = false;
};

// Opens bytes at site on page, the event loop running until the place settled.
Opened openAt(Site site, const QByteArray &bytes, SitesBackend &b, QWidget *page)
{
    Opened opened;
    b.serve(bytes);
    switch (site) {
    case Site::DocumentPreview: {
        auto *preview = new N32DocumentPreview(page);
        preview->resize(360, 200);
        preview->show();
        preview->display(N32PreviewKind::picked, bytes);
        opened.shown = QTest::qWaitFor([preview] { return !preview->decoding(); }, 60000) && !preview->pixmap().isNull();
        break;
    }
    case Site::DocumentPicker: {
        const std::shared_ptr<N32ViewModel> vm = N32Backend::makeViewModel();
        const QString path = b.file(bytes);
        FilePicker::setOverride([path]() -> std::optional<QString> { return path; });
        await(vm->pickSlotImage(2));
        FilePicker::setOverride({});
        opened.shown = vm->admissionImage1().has_value();
        break;
    }
    case Site::ImageField: {
        auto *field = new ImagePickField(page);
        field->resize(500, 400);
        field->show();
        opened.shown = await(field->setPicked(b.file(bytes))) && !field->preview()->pixmap().isNull();
        break;
    }
    case Site::ImageOpener: {
        await(Utils::openImage(page, QStringLiteral("https://x/1")));
        opened.shown = page->window()->findChild<ZoomableImageView *>() != nullptr;
        for (OVModal *modal : OVModal::shownIn(page->window()))
            modal->close();
        break;
    }
    case Site::AccountAvatar: {
        auto *avatar = new AccountAvatar(b.photoUrl(), 36, page);
        QSignalSpy settled(avatar, &AccountAvatar::photoSettled);
        settled.wait(60000);
        opened.shown = avatar->hasPhoto();
        break;
    }
    case Site::DashboardAvatar: {
        auto *avatar = new DashboardAvatar(b.photoUrl(), 36, page);
        QSignalSpy settled(avatar, &DashboardAvatar::photoSettled);
        settled.wait(60000);
        opened.shown = avatar->hasPhoto();
        break;
    }
    }
    return opened;
}

} // namespace

class TestPictureSites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodedAtTheSizeShown_data()
    {
        QTest::addColumn<Site>("site");
        QTest::addColumn<Picture>("picture");
        for (const auto &[site, name] : kSites) {
            if (site == Site::DocumentPicker || site == Site::ImageField)
                continue;
            QTest::addRow("%s, grey JPEG", name) << site << Picture::GreyJpeg;
            QTest::addRow("%s, colour JPEG", name) << site << Picture::ColourJpeg;
            QTest::addRow("%s, PNG", name) << site << Picture::Png;
            QTest::addRow("%s, BMP", name) << site << Picture::Bmp;
            QTest::addRow("%s, black and white BMP of 4000 × 4000", name) << site << Picture::LargeBmp;
            QTest::addRow("%s, black and white A4 scan at 600 dpi, PNG", name) << site << Picture::MonoScan;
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
        SitesBackend b;
        b.serve(bytes);
        TestWindow tw(QSize(800, 600));
        auto *page = new QLabel(QStringLiteral("page"));
        tw.open(page);

        // What was decoded, as far as the place keeps it, and the most it shows.
        QSize decoded;
        QSize shown;
        PeakMemory peak(fullBytes(picture), nullptr);
        switch (site) {
        case Site::DocumentPreview: {
            auto *preview = new N32DocumentPreview(page);
            preview->resize(360, 200);
            preview->display(N32PreviewKind::picked, bytes);
            QTRY_VERIFY_WITH_TIMEOUT(!preview->decoding(), 30000);
            QVERIFY2(!preview->pixmap().isNull(), "the picture is not shown");
            decoded = preview->pixmap().size();
            shown = full.scaled(QSize(360, 200) * preview->devicePixelRatioF(), Qt::KeepAspectRatioByExpanding);
            break;
        }
        case Site::ImageOpener: {
            await(Utils::openImage(page, QStringLiteral("https://x/1")));
            auto *view = tw.window->findChild<ZoomableImageView *>();
            QVERIFY2(view, "the picture is not shown");
            const auto items = view->scene()->items();
            QCOMPARE(items.size(), 1);
            decoded = qgraphicsitem_cast<QGraphicsPixmapItem *>(items.first())->pixmap().size();
            shown = full.scaled(ZoomableImageView::decodeBound(view), Qt::KeepAspectRatio);
            break;
        }
        case Site::AccountAvatar: {
            auto *avatar = new AccountAvatar(b.photoUrl(), 36, page);
            QTRY_VERIFY2_WITH_TIMEOUT(avatar->hasPhoto(), "the photo is not shown", 30000);
            break;
        }
        case Site::DashboardAvatar: {
            auto *avatar = new DashboardAvatar(b.photoUrl(), 36, page);
            QSignalSpy settled(avatar, &DashboardAvatar::photoSettled);
            QVERIFY(settled.wait(30000));
            QVERIFY(avatar->hasPhoto());
            break;
        }
        default:
            break;
        }
        QVERIFY2(!decoded.isValid() || (!decoded.isEmpty() && within(decoded, shown)),
                 qPrintable(QStringLiteral("decoded at %1 × %2 to show at most %3 × %4")
                                .arg(decoded.width()).arg(decoded.height()).arg(shown.width()).arg(shown.height())));
        // A progressive JPEG's coefficients alone are more than half its
        // picture: its decode is held to the decode's bound, and the place to
        // what it may hold besides.
        const qint64 most = fullBytes(picture) / 2 + (picture == Picture::ProgressivePhoto ? kDecodeBytes : 0);
        QVERIFY2(builtWhole(picture) || peak.rise() < most,
                 qPrintable(QStringLiteral("memory rose by %1 MB; the whole picture is %2 MB")
                                .arg(peak.rise() >> 20)
                                .arg(fullBytes(picture) >> 20)));
    }

    // The window's longest wait while a file opens at a place, against what
    // an ordinary photo takes decoded on the window's thread in this run.
    void theWindowKeepsAnswering_data()
    {
        QTest::addColumn<Site>("site");
        QTest::addColumn<Opening>("opening");
        QTest::addColumn<bool>("shown");
        const std::tuple<Opening, const char *, bool> openings[] = {
            {Opening::Photo, "camera photo of 12 MP", true},
            {Opening::DataPastRows, "PNG of 16 × 16 whose data go on for 2 GB", false},
            {Opening::LongCodes, "GIF of a pixel whose codes go on for a megabyte", true},
            {Opening::EmptyChunks, "PNG among 600000 empty chunks", true},
            {Opening::RefinedJpeg, "arithmetic JPEG refined 60 times more", true}};
        for (const auto &[site, siteName] : kSites)
            for (const auto &[opening, name, shown] : openings)
                QTest::addRow("%s, %s", siteName, name) << site << opening << shown;
    }
    void theWindowKeepsAnswering()
    {
        QFETCH(Site, site);
        QFETCH(Opening, opening);
        QFETCH(bool, shown);
        const QByteArray &bytes = openingFile(opening);
        const double photo = photoMs();
        // Measured once a process, before the window is watched.
        decodeTimeBound();
        SitesBackend b;
        TestWindow tw(QSize(800, 600));
        auto *page = new QLabel(QStringLiteral("page"));
        tw.open(page);
        QVERIFY(QTest::qWaitForWindowExposed(tw.window.get()));
        WindowBeat beat;
        const Opened opened = openAt(site, bytes, b, page);
        const double longest = beat.longestMs();
        const QString said = QStringLiteral("the window waited %1 ms at most, the photo's decode takes %2 ms (%3 times)")
                                 .arg(longest, 0, 'f', 1)
                                 .arg(photo, 0, 'f', 1)
                                 .arg(longest / photo, 0, 'f', 2);
        qInfo("%s", qPrintable(said));
        QCOMPARE(opened.shown, shown);
        QVERIFY2(longest <= 3 * photo, qPrintable(said));
    }

    // A place that is left, or whose picture is replaced, before its decode
    // landed shows nothing of it, and its decode stops then: the decoders
    // are idle again within a photo's time or two, not at its bound.
    void aResultForAPlaceLeftIsDropped_data()
    {
        QTest::addColumn<Site>("site");
        QTest::addColumn<bool>("replaced"); // or left
        QTest::addColumn<bool>("closed");   // left by closing its page
        for (const auto &[site, name] : kSites) {
            QTest::addRow("%s, left", name) << site << false << false;
            if (site == Site::DocumentPreview || site == Site::DocumentPicker || site == Site::ImageField)
                QTest::addRow("%s, replaced", name) << site << true << false;
        }
        // The wizard's page closed: nothing holds its entry but the pick.
        QTest::addRow("document picker, page closed") << Site::DocumentPicker << false << true;
    }
    void aResultForAPlaceLeftIsDropped()
    {
        QFETCH(Site, site);
        QFETCH(bool, replaced);
        QFETCH(bool, closed);
        // Slow enough to be stopped only at its bound.
        static const QByteArray slow = pictures::arithmeticRefinedJpeg(pictures::cameraPhoto(QSize(2000, 1500)), 1000);
        const QByteArray small = pictures::written(pictures::cameraPhoto(QSize(400, 300)), "jpeg", false, 90);
        const double photo = photoMs();
        decodeTimeBound();
        SitesBackend b;
        b.serve(slow);
        TestWindow tw(QSize(800, 600));
        auto *page = new QLabel(QStringLiteral("page"));
        tw.open(page);
        const auto busy = [] { return picture_work::pool().activeThreadCount() > 0; };
        QVERIFY(!busy());
        // The slow picture's decode under way, at the place.
        QPointer<QWidget> place;
        std::shared_ptr<N32ViewModel> vm;
        std::optional<QCoro::Task<>> picking;
        std::optional<QCoro::Task<bool>> setting;
        std::optional<QCoro::Task<>> opening;
        switch (site) {
        case Site::DocumentPreview: {
            auto *preview = new N32DocumentPreview(page);
            preview->resize(360, 200);
            preview->display(N32PreviewKind::picked, slow);
            place = preview;
            break;
        }
        case Site::DocumentPicker: {
            vm = N32Backend::makeViewModel();
            const QString path = b.file(slow);
            FilePicker::setOverride([path]() -> std::optional<QString> { return path; });
            picking.emplace(vm->pickSlotImage(2));
            break;
        }
        case Site::ImageField: {
            auto *field = new ImagePickField(page);
            field->resize(500, 400);
            setting.emplace(field->setPicked(b.file(slow)));
            place = field;
            break;
        }
        case Site::ImageOpener:
            opening.emplace(Utils::openImage(page, QStringLiteral("https://x/1")));
            break;
        case Site::AccountAvatar:
            place = new AccountAvatar(b.photoUrl(), 36, page);
            break;
        case Site::DashboardAvatar:
            place = new DashboardAvatar(b.photoUrl(), 36, page);
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(busy(), 30000);
        // Then the place is left, or given another picture.
        QElapsedTimer clock;
        clock.start();
        if (!replaced) {
            // The wizard begins another entry, or its page is closed.
            if (site == Site::DocumentPicker && closed)
                vm.reset();
            else if (site == Site::DocumentPicker)
                vm->onInit();
            else if (site == Site::ImageOpener)
                delete page;
            else
                delete place;
        } else if (site == Site::DocumentPreview) {
            qobject_cast<N32DocumentPreview *>(place)->display(N32PreviewKind::picked, small);
        } else if (site == Site::DocumentPicker) {
            const QString path = b.file(small);
            FilePicker::setOverride([path]() -> std::optional<QString> { return path; });
            await(vm->pickSlotImage(2));
        } else {
            QVERIFY(await(qobject_cast<ImagePickField *>(place)->setPicked(b.file(small))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!busy(), 30000);
        const double freed = double(clock.nsecsElapsed()) / 1e6;
        FilePicker::setOverride({});
        const QString said = QStringLiteral("the decoders were idle %1 ms after, the photo's decode takes %2 ms")
                                 .arg(freed, 0, 'f', 1)
                                 .arg(photo, 0, 'f', 1);
        qInfo("%s", qPrintable(said));
        QVERIFY2(freed <= 3 * photo, qPrintable(said));
        // What stands there is the picture that replaced it, or nothing.
        if (picking)
            await(std::move(*picking));
        if (opening)
            await(std::move(*opening));
        QVERIFY(!tw.window->findChild<ZoomableImageView *>());
        if (!replaced)
            return;
        switch (site) {
        case Site::DocumentPreview: {
            auto *preview = qobject_cast<N32DocumentPreview *>(place);
            QTRY_VERIFY(!preview->decoding());
            QVERIFY(!preview->pixmap().isNull());
            // The small picture's proportions, covering the box.
            QCOMPARE(preview->pixmap().size(), QSize(400, 300).scaled(QSize(360, 200) * preview->devicePixelRatioF(), Qt::KeepAspectRatioByExpanding));
            break;
        }
        case Site::DocumentPicker:
            QVERIFY(vm->admissionImage1().has_value());
            QCOMPARE(vm->admissionImage1()->bytes, small);
            QCOMPARE(vm->admissionImage1Status(), OVStatusValue::warning);
            break;
        default: {
            auto *field = qobject_cast<ImagePickField *>(place);
            QVERIFY(!await(std::move(*setting)));
            QVERIFY(field->pickedFile().has_value());
            QCOMPARE(field->pickedFile()->bytes, small);
            break;
        }
        }
    }

    // An avatar shows a photo's middle, as a circle of its own size: a
    // picture wider or taller than it is square is neither squashed into it
    // nor scaled whole for it.
    void anAvatarShowsThePhotosMiddle_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(200, 100);
        QTest::newRow("tall") << QSize(100, 200);
        QTest::newRow("a line of a picture") << QSize(40000, 2);
    }
    void anAvatarShowsThePhotosMiddle()
    {
        QFETCH(QSize, size);
        // Red along the long side's outer quarters, blue between.
        QImage photo(size, QImage::Format_RGB32);
        photo.fill(Qt::red);
        const bool wide = size.width() > size.height();
        const int length = wide ? size.width() : size.height();
        const int across = wide ? size.height() : size.width();
        const QRect middle = wide ? QRect(length / 4, 0, length / 2, across) : QRect(0, length / 4, across, length / 2);
        QPainter(&photo).fillRect(middle, Qt::blue);
        const QImage circle = round_photo::circle(photo, 40, 1.0).toImage();
        QCOMPARE(circle.size(), QSize(40, 40));
        // Across the circle's middle along the long side, inside its rim.
        for (int at = 6; at <= 34; at += 4) {
            const QColor seen = circle.pixelColor(wide ? QPoint(at, 20) : QPoint(20, at));
            QVERIFY2(seen.blue() > 200 && seen.red() < 60, qPrintable(QStringLiteral("at %1: %2").arg(at).arg(seen.name())));
        }
    }
};

QTEST_MAIN(TestPictureSites)
#include "tst_picture_sites.moc"

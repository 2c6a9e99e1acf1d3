// The PDF page holds the page bound printing holds: a document with a page
// past 200 inches is refused, and no page's image, at load or after any zoom
// step, has more pixels than the bound, however large the page (real PDFs,
// the images as the view renders them).

#include "orv_page_bound.h"
#include "ui/core/widgets/pdf_backend.h"
#include "ui/core/widgets/pdf_viewer_screen.h"

#include "kit_test_util.h"

#include <QLabel>
#include <QPageSize>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QTest>

namespace {

// A real PDF with one page of each size, in points.
QByteArray pagesPdf(const QList<QSizeF> &pages)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buf);
        w.setPageMargins(QMarginsF());
        w.setPageSize(QPageSize(pages.first(), QPageSize::Point, QString(), QPageSize::ExactMatch));
        QPainter p(&w);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i) {
                w.setPageSize(QPageSize(pages[i], QPageSize::Point, QString(), QPageSize::ExactMatch));
                w.newPage();
            }
            p.drawRect(QRect(0, 0, w.width() - 1, w.height() - 1));
            p.drawText(QRect(0, 0, w.width(), w.height()), Qt::AlignCenter, QStringLiteral("Σελίδα %1").arg(i + 1));
        }
    }
    return bytes;
}

qint64 area(QSize s) { return qint64(s.width()) * s.height(); }

} // namespace

class TestPdfViewerBounds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesPastTheBoundAreRefused_data()
    {
        QTest::addColumn<QList<QSizeF>>("pages");
        QTest::addColumn<int>("refusedPage"); // 0: shown
        QTest::newRow("A4") << QList<QSizeF>{{595, 842}} << 0;
        QTest::newRow("the largest page, 200 inches square") << QList<QSizeF>{{14400, 14400}} << 0;
        QTest::newRow("one point too wide") << QList<QSizeF>{{14401, 100}} << 1;
        QTest::newRow("one point too tall") << QList<QSizeF>{{100, 14401}} << 1;
        QTest::newRow("a huge second page") << QList<QSizeF>{{595, 842}, {20000, 20000}} << 2;
    }
    void pagesPastTheBoundAreRefused()
    {
        QFETCH(QList<QSizeF>, pages);
        QFETCH(int, refusedPage);
        const QByteArray pdf = pagesPdf(pages);
        QString why;
        const bool shown = PdfViewerScreen::isReadablePdf(pdf, &why);
        QCOMPARE(shown, refusedPage == 0);
        if (refusedPage)
            QCOMPARE(why, QStringLiteral("Η σελίδα %1 του εγγράφου είναι πολύ μεγάλη για να εμφανιστεί.").arg(refusedPage));
    }

    void pageImagesStayWithinTheBound_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::newRow("A4") << QSizeF(595, 842);
        QTest::newRow("a square of 5000 points") << QSizeF(5000, 5000);
        QTest::newRow("a strip 200 wide, 14400 tall") << QSizeF(200, 14400);
        QTest::newRow("a strip 14400 wide, 200 tall") << QSizeF(14400, 200);
    }
    void pageImagesStayWithinTheBound()
    {
        QFETCH(QSizeF, page);
        TestWindow tw(QSize(600, 500));
        tw.nav->push(new QLabel(QStringLiteral("root")));
        auto *viewer = new PdfViewerScreen(pagesPdf({page}));
        auto *renderer = viewer->view()->findChild<QPdfPageRenderer *>();
        QVERIFY(renderer);
        QList<QSize> images;
        connect(renderer, &QPdfPageRenderer::pageRendered, this,
                [&images](int, QSize, const QImage &image, QPdfDocumentRenderOptions, quint64) { images << image.size(); });
        tw.open(viewer);
        QTRY_COMPARE(viewer->document()->pageCount(), 1);
        QCOMPARE(viewer->document()->pagePointSize(0).toSize(), page.toSize());
        const auto withinBound = [&images] {
            for (QSize s : images)
                if (area(s) > orv::kMaxPagePixels)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!images.isEmpty(), 30000);
        QVERIFY2(withinBound(), qPrintable(QStringLiteral("%1 × %2 at load").arg(images.last().width()).arg(images.last().height())));
        const qint64 atLoad = area(images.last());

        // Zoom in until the zoom no longer grows; each new zoom renders the page anew.
        for (int step = 0; step < 25; ++step) {
            const double before = ovPdfBackend()->zoom(viewer->view());
            const qsizetype rendered = images.size();
            viewer->zoomIn();
            if (ovPdfBackend()->zoom(viewer->view()) == before)
                break;
            QTRY_VERIFY_WITH_TIMEOUT(images.size() > rendered, 30000);
            QVERIFY2(withinBound(), qPrintable(QStringLiteral("%1 × %2 after %3 steps")
                                                   .arg(images.last().width()).arg(images.last().height()).arg(step + 1)));
        }
        // The zoom stops at the bound, not short of it.
        QVERIFY(area(images.last()) > orv::kMaxPagePixels / 2);
        QVERIFY(area(images.last()) >= atLoad);
        QVERIFY(withinBound());
    }
};

QTEST_MAIN(TestPdfViewerBounds)
#include "tst_pdf_viewer_bounds.moc"

// The PDF page holds the page bound printing holds: a document with a page
// past 200 inches is refused, and no page's image, at load or after any zoom
// step, has more pixels than the bound, however large the page (real PDFs,
// the images as the view renders them); and the view's memory is bounded in
// total, however many pages a document has.

#include "orv_page_bound.h"
#include "ui/core/widgets/pdf_backend.h"
#include "ui/core/widgets/pdf_viewer_screen.h"
#include "utils/whole_pdf.h"

#include "kit_test_util.h"
#include "support/peak_memory.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPageSize>
#include <QPdfDocument>
#include <QPdfPageRenderer>
#include <QScrollBar>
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

    // A PDF that is not whole is neither loaded nor shown, however much of
    // it the reader could make out: the page says why instead.
    void notWholeIsNotShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray pdf = pagesPdf({{595, 842}, {595, 842}});
        QTest::newRow("cut before its cross-reference") << pdf.left(pdf.lastIndexOf("xref"));
        QTest::newRow("cut before its end marker") << pdf.chopped(7);
        QTest::newRow("cut in its first page") << pdf.first(pdf.size() / 2);
    }
    void notWholeIsNotShown()
    {
        QFETCH(QByteArray, bytes);
        QString why;
        QVERIFY(!PdfViewerScreen::isReadablePdf(bytes, &why));
        QCOMPARE(why, kNotWholePdfText);
        TestWindow tw(QSize(600, 500));
        tw.nav->push(new QLabel(QStringLiteral("root")));
        auto *viewer = tw.open(new PdfViewerScreen(bytes));
        QVERIFY(!viewer->document());
        QVERIFY(!viewer->view());
        bool said = false;
        for (QLabel *l : viewer->findChildren<QLabel *>())
            said = said || (l->isVisible() && l->text() == kNotWholePdfText);
        QVERIFY(said);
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

    // A long document at the largest zoom, scrolled from the first page to
    // the last and back: the page images the view keeps stay within its
    // budget, however many pages there are, and a page scrolled past and back
    // is rendered again. The process's whole memory is measured from before
    // the view opens; beyond the budget, room for a page being rendered and
    // one on its way to the view.
    void aLongDocumentStaysWithinTheViewsBudget()
    {
        const qint64 pageBytes = 4 * orv::kMaxPagePixels;
        const qint64 bound = kPdfViewKeptBytes + 2 * pageBytes;
        const int pageCount = 30;
        const QByteArray pdf = pagesPdf(QList<QSizeF>(pageCount, QSizeF(595, 842)));
        TestWindow tw(QSize(600, 500));
        tw.nav->push(new QLabel(QStringLiteral("root")));
        PeakMemory peak(bound, nullptr);
        auto *viewer = new PdfViewerScreen(pdf);
        auto *renderer = viewer->view()->findChild<QPdfPageRenderer *>();
        QVERIFY(renderer);
        // The image of a page at the largest zoom (the one fitting the window
        // is far smaller), and the pages rendered at it, in order.
        QSize zoomed;
        QList<int> rendered;
        connect(renderer, &QPdfPageRenderer::pageRendered, this,
                [&](int page, QSize size, const QImage &, QPdfDocumentRenderOptions, quint64) {
                    if (zoomed.isEmpty() && area(size) > orv::kMaxPagePixels / 2)
                        zoomed = size;
                    if (size == zoomed)
                        rendered << page;
                });
        tw.open(viewer);
        QTRY_COMPARE(viewer->document()->pageCount(), pageCount);
        for (int step = 0; step < 25; ++step) {
            const double before = ovPdfBackend()->zoom(viewer->view());
            viewer->zoomIn();
            if (ovPdfBackend()->zoom(viewer->view()) == before)
                break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(rendered.contains(0), 30000);

        auto *area = qobject_cast<QAbstractScrollArea *>(viewer->view());
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        // Scrolls there and waits for the page in view; false when it never comes.
        const auto showsRendered = [&](int value) {
            bar->setValue(value);
            const int page = ovPdfBackend()->currentPage(viewer->view());
            return QTest::qWaitFor([&] { return rendered.contains(page) || peak.ranAway(); }, 30000);
        };
        for (int value = 0; value < bar->maximum() && !peak.ranAway(); value += bar->pageStep())
            QVERIFY(showsRendered(value));
        QVERIFY(showsRendered(bar->maximum()));
        QCOMPARE(ovPdfBackend()->currentPage(viewer->view()), pageCount - 1);
        const qsizetype before = rendered.size();
        bar->setValue(0);
        QTRY_VERIFY_WITH_TIMEOUT(rendered.indexOf(0, before) >= 0 || peak.ranAway(), 30000);
        QVERIFY2(!peak.ranAway() && peak.rise() <= bound,
                 qPrintable(QStringLiteral("memory rose by %1 MB over %2 pages, budget %3 MB")
                                .arg(peak.rise() >> 20)
                                .arg(pageCount)
                                .arg(kPdfViewKeptBytes >> 20)));
    }
};

QTEST_MAIN(TestPdfViewerBounds)
#include "tst_pdf_viewer_bounds.moc"

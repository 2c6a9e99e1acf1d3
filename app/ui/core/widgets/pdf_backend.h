#pragma once

#include "orv_page_bound.h"

#include <QByteArray>

#include <functional>

class QIODevice;
class QObject;
class QPdfDocument;
class QWidget;

// The most bytes of page images a document's view keeps at once, whatever the
// number of pages: what a window shows at the largest zoom (two pages at the
// page bound) and the next page. The pages in view are kept even past it.
inline constexpr qint64 kPdfViewKeptBytes = 3 * 4 * orv::kMaxPagePixels;

// What the PDF page needs of Qt's PDF modules. They live in a library of
// their own, loaded when a PDF is first checked or shown: the first page of
// the application does not pay for loading them.
class OVPdfBackend {
public:
    virtual ~OVPdfBackend() = default;

    // How the bytes load: as a PDF with at least one page, every page within
    // the page bound that printing applies too (orv_page_bound.h); as a PDF
    // with a page past it (*page: its number, from 1); or not as a PDF.
    enum class Readable { Yes, PageTooLarge, No };
    virtual Readable check(const QByteArray &bytes, int *page = nullptr) = 0;
    // A document reading from source, which must outlive it.
    virtual QPdfDocument *load(QIODevice *source, QObject *parent) = 0;
    virtual int pageCount(QPdfDocument *document) = 0;
    // A view of every page one under another, the widest fitted to its width.
    // No page's image passes the page bound's pixels, whatever the zoom: a
    // zoom that would pass it stops at it. It renders only the pages in and
    // around its window and keeps their images within kPdfViewKeptBytes.
    // pagesChanged runs when the page shown or the number of pages changes.
    virtual QWidget *createView(QPdfDocument *document, QWidget *parent, std::function<void()> pagesChanged) = 0;
    virtual int currentPage(QWidget *view) = 0;
    // The zoom in use (pixels per point over the screen's), also while the
    // view fits the width.
    virtual double zoom(QWidget *view) = 0;
    virtual void setZoom(QWidget *view, double factor) = 0;
    virtual void fitWidth(QWidget *view) = 0;
    // Before the page goes: the view (if any) lets the document go and stops
    // the thread it renders on, then the document is deleted.
    virtual void release(QWidget *view, QPdfDocument *document) = 0;
};

// The backend, loaded on first use; nullptr when its library cannot be loaded.
OVPdfBackend *ovPdfBackend();

// The library's one entry.
extern "C" OVPdfBackend *OrvPdfBackend();

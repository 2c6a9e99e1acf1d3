#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QWidget>

class QLabel;
class QPdfDocument;

// A page that shows a PDF from memory, every page one under another, from the
// first, with zoom in, zoom out and fit to width; no zoom renders a page past
// the page bound's pixels. Its back button closes it. Bytes that are not a
// whole PDF (isWholePdf) are not loaded: the page says so instead.
class PdfViewerScreen : public QWidget {
    Q_OBJECT
public:
    explicit PdfViewerScreen(QByteArray pdf, QWidget *parent = nullptr);
    ~PdfViewerScreen() override;
    // Reads the whole file into memory first.
    static PdfViewerScreen *fromFile(const QString &path, QWidget *parent = nullptr);

    // Whether bytes are a whole PDF that loads, whose pages could also be
    // printed (none past the page bound); otherwise why not, in the user's words.
    static bool isReadablePdf(const QByteArray &bytes, QString *why = nullptr);

    QPdfDocument *document() const { return _doc; }
    // The document's view; nullptr when the PDF modules cannot be loaded.
    QWidget *view() const { return _view; }
    void zoomIn();
    void zoomOut();
    void fitWidth();

private:
    QByteArray _bytes;
    QBuffer _buffer;
    QPdfDocument *_doc = nullptr;
    QWidget *_view = nullptr;
    QLabel *_pages;
};

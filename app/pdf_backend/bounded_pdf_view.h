#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QPdfDocument;
class QPdfPageRenderer;

// Every page of a document one under another. Its zoom is its own: fitting the
// width is worked out over the widest page, and no zoom renders a page's image
// past the page bound's pixels. Only the pages in view and just around it are
// rendered, one at a time on the renderer's thread, and the images kept, least
// recently shown first out, stay within kPdfViewKeptBytes together (the pages
// in view are kept whatever they cost: they are what the window shows).
class BoundedPdfView final : public QAbstractScrollArea {
public:
    explicit BoundedPdfView(QWidget *parent);

    void showDocument(QPdfDocument *document);
    QPdfDocument *document() const { return _doc; }
    // Runs when the page at the top of the view changes.
    void onCurrentPageChanged(std::function<void()> changed) { _currentChanged = std::move(changed); }
    int currentPage() const { return _current; }

    double zoomFactor() const { return _zoom; }
    void fitToWidth();
    void zoomTo(double factor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Kept {
        int page;
        QImage image;
        quint64 shown; // when last drawn, in draws
    };
    struct Request {
        int page;
        QSize size;
    };

    QSize imageAt(const QSizeF &points, double zoom) const;
    double bounded(double factor) const;
    void refit();
    void layoutPages();
    QRect shownRect() const;
    QRect nearRect() const;
    QSize imageOf(int page) const;
    Kept *kept(int page);
    qint64 keptBytes() const;
    bool makeRoom(qint64 bytes, const QRect &spare);
    void dropStale();
    void renderNext();
    void rendered(int page, QSize size, const QImage &image);
    void updateCurrent();

    QPointer<QPdfDocument> _doc;
    QPdfPageRenderer *_renderer;
    QList<QMetaObject::Connection> _docConnections;
    std::function<void()> _currentChanged;
    bool _fit = true;
    double _zoom = 1;
    std::vector<QRect> _pages;
    QSize _size;
    int _current = 0;
    std::vector<Kept> _kept;
    quint64 _draws = 0;
    std::optional<Request> _rendering;
    // Pages that rendered to nothing at this zoom: not asked for again.
    std::vector<int> _failed;
};

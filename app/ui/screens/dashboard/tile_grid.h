#pragma once

#include <QColor>
#include <QFrame>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

// A box with rounded corners, the frame of every dashboard tile.
class RoundedBox : public QFrame {
    Q_OBJECT
public:
    explicit RoundedBox(QWidget *parent = nullptr, QColor fill = QColor(0xF7, 0xF9, 0xFF), int radius = 12);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor _fill;
    int _radius;
};

// Tiles of one width-to-height ratio in a grid that does not scroll by itself:
// it takes the height its rows need. The column count and the ratio follow the
// size of the window the grid is shown in, as the dashboard's rules ask.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    using Columns = std::function<int(QSize window)>;
    using Ratio = std::function<double(QSize window)>;

    TileGrid(Columns columns, Ratio ratio, QMargins margins = QMargins(), int spacing = 8, QWidget *parent = nullptr);

    void addTile(QWidget *tile);
    QList<QWidget *> tiles() const;
    // As laid out for the current window (at least 1).
    int columnCount() const;
    double ratio() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // "Landscape" when wider than tall.
    static bool isLandscape(QSize window) { return window.width() > window.height(); }

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize windowSize() const;
    void relayout();

    Columns _columns;
    Ratio _ratio;
    QMargins _margins;
    int _spacing;
    QList<QPointer<QWidget>> _tiles;
    QPointer<QWidget> _watched;
};

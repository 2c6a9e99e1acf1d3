#pragma once

#include "models/legacy/navigation.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

class QScrollArea;
class TileGrid;

// A group's header in the menu: bold, with room around it.
class OVMenuHeader : public QLabel {
    Q_OBJECT
public:
    explicit OVMenuHeader(const QString &header, QWidget *parent = nullptr);
};

// One card of the menu: code and icon on top, the title below. A click
// anywhere on it opens the entry's screen.
class OVMenuTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit OVMenuTile(const Screen &screen, QWidget *parent = nullptr);
    const Screen &screen() const { return _screen; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Screen _screen;
};

// The cards of one group that the signed-in staff member is offered, in a grid
// of one column per 180 pixels of window width (at least one).
class OVMenu : public QWidget {
    Q_OBJECT
public:
    explicit OVMenu(const QList<Screen> &entries, QWidget *parent = nullptr);

    QList<OVMenuTile *> tiles() const;
    int columnCount() const;
    TileGrid *grid() const { return _grid; }

    static int columnsFor(int windowWidth);

private:
    TileGrid *_grid;
};

// The menu tab: every group's header and cards, one scrolling list.
class DashboardMenu : public QWidget {
    Q_OBJECT
public:
    explicit DashboardMenu(QWidget *parent = nullptr);

    QList<OVMenuHeader *> headers() const { return _headers; }
    QList<OVMenu *> menus() const { return _menus; }
    // The card of a route key, or null when it is not offered.
    OVMenuTile *tile(const QString &routeKey) const;
    QScrollArea *scrollArea() const { return _scroll; }

private:
    QScrollArea *_scroll;
    QList<OVMenuHeader *> _headers;
    QList<OVMenu *> _menus;
};

#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QBoxLayout;
class QScrollArea;
class QWidget;

// Fills a column inside a scroll area as it is scrolled: the first lines at
// once, more whenever its end comes near. A reply of many thousands of entries
// then shows at once instead of making that many widgets first. It lives as
// long as the column's widget.
class OVLazyColumn : public QObject {
    Q_OBJECT
public:
    // The widgets of entry index (a line, or a divider and a line).
    using Maker = std::function<QList<QWidget *>(qsizetype index)>;

    // Lines go into column from position at on, before what follows there.
    OVLazyColumn(QScrollArea *scroll, QBoxLayout *column, int at, qsizetype count, Maker make);

    qsizetype shown() const { return _shown; }
    // Adds the next batch of entries.
    void showMore();

    static constexpr qsizetype kBatch = 100;

private:
    void fillNearTheEnd();

    QScrollArea *_scroll;
    QBoxLayout *_column;
    int _at;
    qsizetype _count;
    qsizetype _shown = 0;
    Maker _make;
};

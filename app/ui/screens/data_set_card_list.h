#pragma once

// The rows of a dataset list as tinted cards in a scrolling column. Cards are
// made only as they come into view (a screen ahead), so a long list costs the
// cards the user scrolls past. A tap on a card outside its own buttons reports
// the row; a scroll to the end, or a column too short to fill the view,
// reports that more rows are wanted.

#include "models/legacy/dataset/data_set_row.h"
#include "utils/session.h"

#include <QList>
#include <QScrollArea>

#include <functional>

class QVBoxLayout;

namespace legacy {

class DataSetCardList : public QScrollArea {
    Q_OBJECT
public:
    using CardContent = std::function<QWidget *(const DataSetRow &row)>;

    DataSetCardList(CardContent content, bool tappable, QWidget *parent = nullptr);

    void clearRows();
    void appendRows(const QList<DataSetRow> &rows);
    int rowCount() const { return int(_rows.size()); }
    int builtCards() const { return _built; }
    const DataSetRow &row(int index) const { return _rows.at(index); }
    // The card of a row, once made.
    QWidget *card(int index) const;
    // The rows are the page's own: a card may change a text of its row (a
    // remark added), which lasts until the rows are cleared. The generation
    // changes with every clearing, so a late change can tell it is stale.
    quint64 generation() const { return _generation; }
    void setRowText(int index, const QString &field, const QString &text);
    // The session the rows were read in (taken as a fresh read starts): what a
    // card does with its record goes to that backend, under that account.
    const SessionScope &rowsScope() const { return _rowsScope; }

    // The tint of the card at a position: three colours in turn.
    static QColor tint(int position);

Q_SIGNALS:
    void rowTapped(int index);
    // The view shows the last card: more rows are wanted.
    void endReached();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildVisible();
    void checkEnd();
    QWidget *makeCard(int index);

    CardContent _content;
    bool _tappable;
    QWidget *_column;
    QVBoxLayout *_layout;
    QList<DataSetRow> _rows;
    QList<QWidget *> _cards;
    int _built = 0;
    int _builtHeight = 0;
    bool _checkQueued = false;
    quint64 _generation = 0;
    SessionScope _rowsScope;
};

} // namespace legacy

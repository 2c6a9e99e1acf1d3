#pragma once

#include "ui/screens/n314/n314_actions.h"

#include <QWidget>

class OVError;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// A related list of a case: the header (the case, the count) and one card per
// row, a tap opening the row's page. It loads once when made; the refresh
// button, F5 and the error view's retry load again.
class N314RelatedListScreen : public QWidget {
    Q_OBJECT
public:
    N314RelatedListScreen(const QString &title, const QString &subtitle, N314RelatedLoad load, QWidget *parent = nullptr);

    enum class State { Loading, Failed, Loaded };
    State state() const { return _state; }
    QString title() const { return _title; }
    QString countText() const;
    // The rows shown (their cards, in order).
    QList<QWidget *> rowCards() const { return _rowCards; }
    QList<N314RelatedRow> rows() const { return _rows; }
    OVError *errorView() const { return _error; }
    QLabel *emptyLabel() const { return _empty; }
    QToolButton *refreshButton() const { return _refreshButton; }
    // Taps the row at index, as the user does.
    void tapRow(int index);

    // Starts the load again; ends when that load ends.
    QCoro::Task<> refresh();

    static QString countOf(int rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildList();
    void showRows();

    QString _title;
    QString _subtitle;
    N314RelatedLoad _load;
    State _state = State::Loading;
    quint64 _serial = 0;
    QList<N314RelatedRow> _rows;
    QList<QWidget *> _rowCards;
    QStackedWidget *_stack = nullptr;
    OVError *_error = nullptr;
    QLabel *_count = nullptr;
    QLabel *_empty = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
    QToolButton *_refreshButton = nullptr;
};

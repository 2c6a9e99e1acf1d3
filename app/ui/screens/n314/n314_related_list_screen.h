#pragma once

#include "ui/screens/n314/n314_actions.h"

#include <QWidget>

#include <memory>

class OVError;
class OVStates;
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
    OVStates *_stack = nullptr;
    OVError *_error = nullptr;
    QLabel *_count = nullptr;
    QLabel *_empty = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
    QToolButton *_refreshButton = nullptr;
};

class OVDisplayField;
class QPushButton;
class W300HospDetailViewModel;

// The link page of a case ("Xray pdf"): the hospitalization's category and
// link under two record keys, and "Άνοιγμα" for the link. It makes its own
// hospitalization view model on its first showing and drops it when it closes.
class N314W300LinkScreen : public QWidget {
    Q_OBJECT
public:
    N314W300LinkScreen(const QString &title, const QString &hosp, const QString &categoryKey, const QString &linkKey,
                       QWidget *parent = nullptr);
    ~N314W300LinkScreen() override;

    std::shared_ptr<W300HospDetailViewModel> viewModel() const { return _vm; }
    OVDisplayField *hospField() const { return _hospField; }
    OVDisplayField *categoryField() const { return _categoryField; }
    OVDisplayField *linkField() const { return _linkField; }
    QPushButton *openButton() const { return _open; }
    OVError *errorView() const { return _error; }
    bool isLoading() const;

    // A record's link, opened by where it points (the documents' hosts, the
    // browser, or refused with a message).
    static QCoro::Task<> openLink(QWidget *context, QString link);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void create();
    void rebuild();

    QString _hosp;
    QString _categoryKey;
    QString _linkKey;
    std::shared_ptr<W300HospDetailViewModel> _vm;
    OVStates *_stack = nullptr;
    OVError *_error = nullptr;
    OVDisplayField *_hospField = nullptr;
    OVDisplayField *_categoryField = nullptr;
    OVDisplayField *_linkField = nullptr;
    QPushButton *_open = nullptr;
};

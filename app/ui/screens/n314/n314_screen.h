#pragma once

#include "ui/screens/n314/n314_actions.h"

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class N314ViewModel;
class OVElidedLabel;
class OVError;
class QAbstractButton;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class N314Pager;

// The case page: the chosen list one case per card, swiped or stepped
// through, three tabs for the user's cases, the main list and a quick search,
// and each card's ten actions.
class N314Screen : public QWidget {
    Q_OBJECT
public:
    explicit N314Screen(std::shared_ptr<N314ViewModel> viewModel, QWidget *parent = nullptr);
    ~N314Screen() override;

    std::shared_ptr<N314ViewModel> viewModel() const { return _vm; }

    QWidget *quickSearchRow() const { return _quickRow; }
    QLineEdit *quickSearchField() const { return _quickField; }
    QToolButton *refreshButton() const { return _refreshButton; }
    OVElidedLabel *titleLabel() const { return _title; }
    QLabel *countLabel() const { return _count; }
    OVElidedLabel *warningsLabel() const { return _warnings; }
    QAbstractButton *tab(int index) const;
    int selectedTab() const;
    QToolButton *previousArrow() const { return _previous; }
    QToolButton *nextArrow() const { return _next; }
    OVError *errorView() const { return _error; }
    QLabel *emptyLabel() const { return _empty; }
    // The card now shown, or null (only the shown case has a card).
    QWidget *currentCard() const;
    // The veil over the body while a list loads, or null.
    QWidget *veil() const { return _veil; }
    QWidget *body() const;

    QCoro::Task<> refresh();
    QCoro::Task<> search();
    void nextCase();
    void previousCase();
    void onNavigationTapped(int index);
    void openAction(N314Action action, const N314Case &c);

    static constexpr int kArrowsMinWidth = 720;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildTabs();
    void rebuild();
    void updateVeil();
    void updateArrows();
    // A swipe of step (+1 next, -1 previous) from the pager.
    void swipe(int step);
    QWidget *makeCard(int index);

    std::shared_ptr<N314ViewModel> _vm;
    QWidget *_quickRow = nullptr;
    QLineEdit *_quickField = nullptr;
    QToolButton *_refreshButton = nullptr;
    OVElidedLabel *_title = nullptr;
    QLabel *_count = nullptr;
    OVElidedLabel *_warnings = nullptr;
    QButtonGroup *_tabs = nullptr;
    QStackedWidget *_bodyStack = nullptr;
    OVError *_error = nullptr;
    QLabel *_empty = nullptr;
    QWidget *_pagerPage = nullptr;
    N314Pager *_pager = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QPointer<QWidget> _veil;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <qcorotask.h>

#include <functional>

// A stack of pages over one QStackedWidget: the top page is shown, push adds
// one, pop closes the top one. Pages are owned by the stack; a closed page is
// hidden at once and deleted on the next turn of the event loop, so a page may
// close itself from its own button.
//
//   nav->push(page);                 // shows page
//   co_await nav->waitClosed(page);  // resumes once page has left the stack
//
// Code that has a widget but no navigator finds it with Navigator::of(widget).
class Navigator : public QObject {
    Q_OBJECT
public:
    // The navigator becomes a child of stack.
    explicit Navigator(QStackedWidget *stack);

    QStackedWidget *stack() const { return _stack; }
    QWidget *current() const;
    int depth() const;
    // True when there is a page under the top one: pushed pages show a back button.
    bool canPop() const { return depth() > 1; }
    // The place of page in the stack (0 is the root), or -1.
    int indexOf(const QWidget *page) const;
    // The page of the stack that holds w, or null.
    QWidget *pageOf(const QWidget *w) const;

    void push(QWidget *page);
    // Closes the top page unless it is the only one; the page under it gets the
    // keyboard focus (through its focus proxy where it sets one). Returns
    // whether it closed one.
    bool pop();
    // Closes page wherever it stands in the stack (with every page above it),
    // unless one of them holds its close (setCloseHold). Returns whether it
    // closed them.
    bool close(QWidget *page);
    // Lets page hold a close of it: while hold() answers true, close() leaves
    // page, and the pages over it, where they are; hold has then taken note,
    // and closes the page itself once it may go (or keeps it). pop() and
    // replaceAll() are never held.
    static void setCloseHold(QWidget *page, std::function<bool()> hold);
    // Closes every page and makes page the only one.
    void replaceAll(QWidget *page);
    // Closes every page over page, whatever holds them: for an end no page
    // may put off, such as a sign-out. Nothing when page is not on the stack.
    void closeAbove(const QWidget *page);

    // Completes once page is no longer on the stack (at once if it is not).
    QCoro::Task<> waitClosed(QWidget *page);

    // The navigator whose stack holds w, or else the UI host's.
    static Navigator *of(const QWidget *w);
    // False once w, or a page it lies on, has been closed or deleted.
    static bool isMounted(const QWidget *w);

Q_SIGNALS:
    void pushed(QWidget *page);
    // Emitted when a page leaves the stack, before it is deleted.
    void closed(QWidget *page);

private:
    void closeTop();
    void landFocus(QWidget *page);

    QStackedWidget *_stack;
    QList<QPointer<QWidget>> _pages;
};

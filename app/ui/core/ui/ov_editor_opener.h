#pragma once

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

// How every register opens a record editor: the caller has made the page
// (which owns its view model through a std::shared_ptr and whose load the
// caller has started); the page is pushed over context's page, and once it has
// closed, and the writes of an editor page have answered, onClosed runs (a
// register's refreshList; nothing for other callers).
//
// Returns the pushed page, or null when there is no navigator (the page is
// then deleted, and onClosed does not run).
QWidget *ovPushEditor(QWidget *context, QWidget *page);
QCoro::Task<> ovOpenEditor(QWidget *context, QWidget *page, std::function<void()> onClosed);

// The same for a page that is made only when there is a navigator to show it
// (making it starts its load): without one nothing is made, null is returned
// and onClosed does not run.
QWidget *ovPushNewEditor(QWidget *context, const std::function<QWidget *()> &make);
QCoro::Task<> ovOpenNewEditor(QWidget *context, std::function<QWidget *()> make, std::function<void()> onClosed);

// What a register runs once its editor has closed: its list read again.
template <typename List>
std::function<void()> ovRefreshListOnClose(std::shared_ptr<List> list)
{
    return [list] {
        if (list)
            list->refreshList();
    };
}

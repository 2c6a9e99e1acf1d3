#pragma once

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>

// How every register opens a record editor: the caller has made the page
// (which owns its view model through a std::shared_ptr and whose load the
// caller has started); the page is pushed over context's page, and once it has
// closed onClosed runs (a register's refreshList; nothing for other callers).
//
// Returns the pushed page, or null when there is no navigator (the page is
// then deleted, and onClosed does not run).
QWidget *ovPushEditor(QWidget *context, QWidget *page);
QCoro::Task<> ovOpenEditor(QWidget *context, QWidget *page, std::function<void()> onClosed);

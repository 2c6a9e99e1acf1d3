#pragma once

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

// How every register opens a record editor: make builds the page (which owns
// its view model through a std::shared_ptr) and starts its load; it runs only
// when the editor's route key is open to the signed-in staff member
// (Screens::openScreen), and the page is pushed over context's page. Once it
// has closed, and the writes of an editor page have answered, onClosed runs
// (a register's refreshList; nothing for other callers), unless the session
// has ended meanwhile.
//
// Returns the pushed page, or null when the key is refused (the refusal page
// is shown instead) or there is no navigator: make then never runs, and
// onClosed does not run.
QWidget *ovPushEditor(QWidget *context, const QString &routeKey, const std::function<QWidget *()> &make);
QCoro::Task<> ovOpenEditor(QWidget *context, QString routeKey, std::function<QWidget *()> make,
                           std::function<void()> onClosed);

// What a register runs once its editor has closed: its list read again.
template <typename List>
std::function<void()> ovRefreshListOnClose(std::shared_ptr<List> list)
{
    return [list] {
        if (list)
            list->refreshList();
    };
}

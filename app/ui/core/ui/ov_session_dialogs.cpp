#include "ui/core/ui/ov_session_dialogs.h"

#include "ui/core/ui/ov_modal.h"
#include "utils/session.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

void ovCloseModalDialogs()
{
    // Closing one may close or delete another (a page's question goes with
    // its page): everything is taken first and checked as it is reached.
    QList<QPointer<QWidget>> open;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (OVModal *modal : OVModal::shownIn(window))
            open << modal;
        if (qobject_cast<QDialog *>(window) && window->isVisible())
            open << window;
    }
    for (const QPointer<QWidget> &w : std::as_const(open)) {
        if (auto *modal = qobject_cast<OVModal *>(w.data()))
            modal->close();
        else if (auto *dialog = qobject_cast<QDialog *>(w.data()); dialog && dialog->isVisible())
            dialog->reject();
    }
}

namespace {

const bool ovDialogsEndWithTheSession = [] {
    QObject::connect(&Session::instance(), &Session::ended, &Session::instance(), [] {
        // Only an application with widgets has dialogs to close.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            ovCloseModalDialogs();
    });
    return true;
}();

} // namespace

#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>

class OVModal;

// The kit's yes/no question over a page's window: a title, a text and two
// buttons ("Όχι" then "Ναι" unless other texts are given). A tap on the scrim,
// Escape, or the page going away answers "no"; the dialog never outlives its
// page.
class OVConfirmDialog {
public:
    static inline const QString kYes = QStringLiteral("Ναι");
    static inline const QString kNo = QStringLiteral("Όχι");

    // How a question is put: its button texts, whether a tap on the scrim or
    // Escape answers "no", and whether "yes" comes first.
    struct Options {
        QString yes = kYes;
        QString no = kNo;
        bool dismissible = true;
        bool yesFirst = false;
    };

    // Shows the dialog and calls answered once, with true only for the yes
    // button. Returns the dialog, or null (and answers nothing) when page has
    // no window.
    static OVModal *show(QWidget *page, const QString &title, const QString &text,
                         std::function<void(bool)> answered, const QString &yes = kYes, const QString &no = kNo);
    static OVModal *show(QWidget *page, const QString &title, const QString &text,
                         std::function<void(bool)> answered, const Options &options);

    // The answer as a task: true only when yes was pressed and page still
    // exists, so a caller that goes on after it starts nothing for a page
    // that has gone.
    static QCoro::Task<bool> ask(QPointer<QWidget> page, QString title, QString text, QString yes = kYes,
                                 QString no = kNo);
    static QCoro::Task<bool> ask(QPointer<QWidget> page, QString title, QString text, Options options);
};

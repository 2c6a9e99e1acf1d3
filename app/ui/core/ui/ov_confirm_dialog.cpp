/*
 * Builds a yes/no dialog from a dialog card and a modal layer, and reports the answer through a
 * callback or a coroutine. The overloads with separate button texts forward to those taking
 * Options. show() funnels the yes button and the closing of the modal into one shared callback
 * that runs once, and ask() wraps show(), waiting on a latch until the modal has closed or been
 * destroyed.
 */
#include "ui/core/ui/ov_confirm_dialog.h"

#include "ui/core/ui/ov_dialog_card.h"
#include "ui/core/ui/ov_modal.h"
#include "utils/signal_latch.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

OVModal *OVConfirmDialog::show(QWidget *page, const QString &title, const QString &text,
                               std::function<void(bool)> answered, const QString &yes, const QString &no)
{
    return show(page, title, text, std::move(answered), Options{yes, no});
}

OVModal *OVConfirmDialog::show(QWidget *page, const QString &title, const QString &text,
                               std::function<void(bool)> answered, const Options &options)
{
    const QString &yes = options.yes;
    const QString &no = options.no;
    QWidget *window = page ? page->window() : nullptr;
    if (!window)
        return nullptr;
    QFrame *card = ovDialogCard(title, text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *noButton = new QPushButton(no, card);
    noButton->setObjectName(QStringLiteral("ovConfirmNo"));
    noButton->setFlat(true);
    auto *yesButton = new QPushButton(yes, card);
    yesButton->setObjectName(QStringLiteral("ovConfirmYes"));
    yesButton->setFlat(true);
    if (options.yesFirst) {
        buttons->addWidget(yesButton);
        buttons->addWidget(noButton);
    } else {
        buttons->addWidget(noButton);
        buttons->addWidget(yesButton);
    }
    // The cast relies on ovDialogFrame() giving the card a QVBoxLayout.
    static_cast<QVBoxLayout *>(card->layout())->addLayout(buttons);

    auto *modal = new OVModal(window, card, OVModal::Placement::Center, options.dismissible);
    // The answer is given once: by a button, or as "no" when the dialog
    // closes (or is destroyed with its window) in any other way.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answered));
    auto answer = [once](bool value) {
        if (!*once)
            return;
        // The callback is taken out before it runs, so a close that it causes finds nothing left
        // to call. The explicit null is needed because a moved-from std::function has no specified
        // content.
        const auto call = std::move(*once);
        *once = nullptr;
        call(value);
    };
    QObject::connect(yesButton, &QPushButton::clicked, modal, [modal, answer] {
        // The answer comes before close(): closing emits closed, whose "no" would otherwise be
        // recorded first.
        answer(true);
        modal->close();
    });
    QObject::connect(noButton, &QPushButton::clicked, modal, &OVModal::close);
    QObject::connect(modal, &OVModal::closed, [answer] { answer(false); });
    // A page that goes takes its question with it.
    QObject::connect(page, &QObject::destroyed, modal, &OVModal::close);
    // Focus starts on the declining button, so a stray Space does not confirm.
    noButton->setFocus();
    return modal;
}

QCoro::Task<bool> OVConfirmDialog::ask(QPointer<QWidget> page, QString title, QString text, QString yes, QString no)
{
    return ask(std::move(page), std::move(title), std::move(text), Options{std::move(yes), std::move(no)});
}

// The parameters are taken by value because they must live in the coroutine's frame across the
// wait.
QCoro::Task<bool> OVConfirmDialog::ask(QPointer<QWidget> page, QString title, QString text, Options options)
{
    if (!page)
        co_return false;
    // Shared with the callback, which may outlast this coroutine; it stays empty if no answer was
    // recorded, and that counts as no.
    auto chosen = std::make_shared<std::optional<bool>>();
    auto record = [chosen](bool value) { *chosen = value; };
    QPointer<OVModal> modal = show(page, title, text, std::move(record), options);
    if (!modal)
        co_return false;
    // Closed in any way, or gone with its window, it says so.
    OVSignalLatch latch;
    QObject::connect(modal, &OVModal::closed, &latch, &OVSignalLatch::fire);
    QObject::connect(modal, &QObject::destroyed, &latch, &OVSignalLatch::endAfterDestruction);
    co_await latch.ended();
    // The page is checked again after the wait: yes pressed, but the page deleted before resuming,
    // gives false.
    co_return chosen->value_or(false) && !page.isNull();
}

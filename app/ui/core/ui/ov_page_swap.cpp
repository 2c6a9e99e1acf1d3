/*
 * Makes the new page current before the old one leaves, so the stack has a page to show
 * throughout.
 */
#include "ui/core/ui/ov_page_swap.h"

#include <QStackedLayout>
#include <QWidget>

void ovSwapPage(QStackedLayout *stack, QPointer<QWidget> &shown, QWidget *page)
{
    QWidget *old = shown;
    stack->addWidget(page);
    stack->setCurrentWidget(page);
    shown = page;
    if (!old)
        return;
    stack->removeWidget(old);
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

#pragma once

#include <QPointer>

class QStackedLayout;
class QWidget;

// Shows page in the stack in place of the one shown. The old page leaves the
// stack at once and is deleted later, since the call may come from one of its
// own buttons.
void ovSwapPage(QStackedLayout *stack, QPointer<QWidget> &shown, QWidget *page);

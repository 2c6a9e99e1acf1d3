#pragma once

#include "ui/core/ui/ov_modal.h"
#include "utils/signal_latch.h"

#include <QPointer>

#include <qcorotask.h>

#include <utility>

// Waits for the answer of the dialog shown in modal: what its answer signal
// carries, or none when the modal is closed or destroyed first. The modal is
// closed once the wait has ended.
template <typename R, typename Dialog, typename Arg>
QCoro::Task<R> ovModalAnswer(OVModal *modal, Dialog *dialog, void (Dialog::*answer)(Arg), R none)
{
    QPointer<OVModal> guard(modal);
    R result = std::move(none);
    OVSignalLatch latch;
    QObject::connect(dialog, answer, &latch, [&result, &latch](Arg value) {
        result = R(value);
        latch.fire();
    });
    QObject::connect(modal, &OVModal::closed, &latch, &OVSignalLatch::fire);
    QObject::connect(modal, &QObject::destroyed, &latch, &OVSignalLatch::endAfterDestruction);
    co_await latch.ended();
    if (guard)
        guard->close();
    co_return result;
}

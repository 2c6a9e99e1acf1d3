#pragma once

#include <QList>
#include <qcorotask.h>

#include <algorithm>
#include <deque>
#include <functional>

// The outcomes of count asynchronous steps, in the steps' order, with at most
// limit of them on their way at once: what running them one after another
// gives, without waiting for each answer before the next request leaves. The
// steps start in order; a step is started only while more() holds (when it
// stops holding, the steps already started still end and are handed back,
// and the list is that much shorter). A limit below 1 runs one at a time.
template <typename Out>
QCoro::Task<QList<Out>> inOrderAtMost(qsizetype count, int limit, std::function<QCoro::Task<Out>(qsizetype)> step,
                                      std::function<bool()> more = {})
{
    QList<Out> out;
    out.reserve(count);
    // Started and not yet handed back, oldest first.
    std::deque<QCoro::Task<Out>> started;
    qsizetype next = 0;
    bool stopped = false;
    const qsizetype atOnce = std::max(1, limit);
    for (;;) {
        while (!stopped && next < count && qsizetype(started.size()) < atOnce) {
            if (more && !more()) {
                stopped = true;
                break;
            }
            started.push_back(step(next++));
        }
        if (started.empty())
            break;
        Out outcome = co_await started.front();
        started.pop_front();
        out.append(std::move(outcome));
    }
    co_return out;
}

/*
 * Takes the calling thread's return addresses with backtrace() and leaves the symbol lookup to
 * text(); where execinfo.h is absent, the stack stays empty and reads as "".
 */
#include "utils/stack_trace.h"

#include <QStringList>

#if __has_include(<execinfo.h>)
#include <execinfo.h>

#include <cstdlib>
#endif

CapturedStack CapturedStack::here()
{
    CapturedStack stack;
#if __has_include(<execinfo.h>)
    void *frames[64];
    // A stack deeper than 64 frames loses its outermost ones.
    const int count = backtrace(frames, 64);
    // The first frame is this function.
    if (count > 1)
        stack._frames.assign(frames + 1, frames + count);
#endif
    return stack;
}

QString CapturedStack::text() const
{
#if __has_include(<execinfo.h>)
    if (_frames.empty())
        return QString();
    char **symbols = backtrace_symbols(_frames.data(), int(_frames.size()));
    if (!symbols)
        return QString();
    QStringList lines;
    for (std::size_t i = 0; i < _frames.size(); ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    // The array and its strings are one allocation, so this single free releases them all, once
    // the lines are copied.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
#else
    return QString();
#endif
}

QString currentStackTrace()
{
    return CapturedStack::here().text();
}

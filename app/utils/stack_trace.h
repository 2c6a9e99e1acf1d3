#pragma once

#include <QString>

#include <vector>

// A thread's stack at one moment, as return addresses: cheap to take (no
// symbol lookup, no allocation beyond the addresses), turned into text only
// when someone reads it.
class CapturedStack {
public:
    // The calling thread's stack, without this function's frame.
    static CapturedStack here();

    // One frame a line, innermost first; "" where the platform cannot tell.
    QString text() const;

private:
    std::vector<void *> _frames;
};

// The calling thread's stack as text, one frame a line, innermost first; ""
// where the platform cannot tell. For the record of a failure the code itself
// decided on (a refused save), which no exception carries.
QString currentStackTrace();

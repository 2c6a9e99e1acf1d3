#pragma once

#include <QString>

// The calling thread's stack as text, one frame a line, innermost first; ""
// where the platform cannot tell. For the record of a failure the code itself
// decided on (a refused save), which no exception carries.
QString currentStackTrace();

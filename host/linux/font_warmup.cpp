#include "font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace orv::host {

void warmFontConfiguration()
{
    // The toolkit reads the configuration (dozens of files) when it lays out
    // its first text; fontconfig keeps one shared, thread-safe copy, so reading
    // it here while the engine and the application library load takes that
    // time off the start. A failure only means the toolkit reads it later.
    std::thread([] { FcInit(); }).detach();
}

} // namespace orv::host

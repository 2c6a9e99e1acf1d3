#include "font_warmup.h"

#include <fontconfig/fontconfig.h>

#include <future>
#include <thread>

namespace orv::host {

namespace {
std::future<void> g_warmup;
} // namespace

void warmFontConfiguration()
{
    // The toolkit reads the configuration (dozens of files) when it lays out
    // its first text; fontconfig keeps one shared, thread-safe copy, so reading
    // it here while the engine and the application library load takes that
    // time off the start. A failure only means the toolkit reads it later.
    if (g_warmup.valid())
        return;
    std::promise<void> done;
    g_warmup = done.get_future();
    std::thread([done = std::move(done)]() mutable {
        FcInit();
        done.set_value();
    }).detach();
}

void awaitFontConfiguration()
{
    if (g_warmup.valid())
        g_warmup.wait();
}

} // namespace orv::host

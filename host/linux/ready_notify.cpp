/*
 * Connects the program to the process that supervises it, in both directions. notifyReady() sends
 * one datagram to the socket named in the environment and gives up silently on failure.
 * closeOnTermination() turns signals into an ordinary window close by way of a pipe that the event
 * loop watches.
 */
#include "ready_notify.h"

#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orv::host {

void notifyReady()
{
    const char *path = std::getenv("NOTIFY_SOCKET");
    if (!path || !*path)
        return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t len = std::strlen(path);
    // Leaves room for a terminating null: with the 108-byte sun_path of Linux the longest accepted
    // path has 107 characters.
    if (len >= sizeof(addr.sun_path))
        return;
    std::memcpy(addr.sun_path, path, len);
    if (path[0] == '@')
        addr.sun_path[0] = '\0'; // abstract socket
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    static const char message[] = "READY=1";
    ::sendto(fd, message, sizeof(message) - 1, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&addr),
             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + len));
    ::close(fd);
}

namespace {
int g_signalPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions. write() is one and Qt's are not, so
// the closing itself is left to the notifier.
void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &b, 1);
}
} // namespace

void closeOnTermination(QWidget *window)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char buf[16];
        // Drains the pipe, or the notifier would fire again. Several signals waiting together give
        // one close; the non-blocking read ends the loop once the pipe is empty.
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        window->close();
    });
    struct sigaction sa{};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace orv::host

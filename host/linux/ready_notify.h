#pragma once

class QWidget;

namespace orv::host {

// Tells a supervising process (the service manager's NOTIFY_SOCKET protocol)
// that the window is on screen: "READY=1". Nothing happens without one.
void notifyReady();

// SIGTERM and SIGINT close the main window the way a window manager would, so
// the program leaves through its ordinary exit path.
void closeOnTermination(QWidget *window);

} // namespace orv::host

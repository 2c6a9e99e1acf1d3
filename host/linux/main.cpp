// OrvantaApp on Linux: the same start-up as the Windows program, with the
// toolkit's application object in place of the Windows message loop.
#include "font_warmup.h"
#include "host_window.h"
#include "ready_notify.h"
#include "utf8_arguments.h"

#include <QApplication>

int main(int argc, char **argv)
{
    orv::host::warmFontConfiguration();
    // Taken before the toolkit removes the options it understands.
    std::vector<std::string> arguments = orv::host::utf8Arguments(argc, argv);
    QApplication application(argc, argv);

    orv::host::HostWindow window(orv::host::Project::fromDataFolder("data", std::move(arguments)));
    window.setRevealedHandler(&orv::host::notifyReady);
    if (!window.open(QStringLiteral("Orvanta App"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    window.setQuitWithWindow(true);
    orv::host::closeOnTermination(&window);
    const int code = application.exec();
    return code;
}

/*
 * Runs the engine inside a Qt window. open() creates the native window unseen and hands over to
 * afterCreate(), which starts the engine, registers the plug-ins and puts the engine's view into
 * the layout. The next-frame callback then leads to reveal(). _controller marks whether an engine
 * is running: beforeDestroy() clears it, and the event handlers and engine() test it before use.
 */
#include "host_window.h"
#include "font_warmup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace orv::host {

Project Project::fromDataFolder(const std::string &folder, std::vector<std::string> arguments)
{
    // With "data" as the folder the paths become "data/assets", "data/icudtl.dat" and
    // "data/app.so", relative to the working directory.
    return Project{folder + "/assets", folder + "/icudtl.dat", folder + "/app.so", std::move(arguments)};
}

HostWindow::HostWindow(Project project, std::span<const PluginRegistrant> plugins)
    : _project(std::move(project)), _plugins(plugins)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HostWindow::~HostWindow()
{
    // Runs while the QWidget base is still whole, so the controller goes before the base class
    // deletes the child widgets.
    beforeDestroy();
}

OrvEngineRef HostWindow::engine() const
{
    return _controller ? OrvViewControllerGetEngine(_controller) : nullptr;
}

bool HostWindow::open(const QString &title, QPoint origin, QSize size)
{
    // A second open() starts from nothing: an engine left from an earlier call is destroyed first.
    beforeDestroy();
    setWindowTitle(title);
    // Created, not shown: the window appears with the engine's first frame.
    setGeometry(QRect(origin, size));
    setAttribute(Qt::WA_DontShowOnScreen, false);
    // Makes the native window without showing it, so the engine's view has a parent to join.
    create();
    return afterCreate();
}

bool HostWindow::afterCreate()
{
    // These pointers borrow the strings in _project, which is a member and so outlives the call
    // that receives them.
    std::vector<const char *> argv;
    for (const auto &a : _project.arguments)
        argv.push_back(a.c_str());
    OrvEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = _project.assetsPath.c_str();
    properties.icu_data_path = _project.icuDataPath.c_str();
    properties.aot_library_path = _project.aotLibraryPath.c_str();
    properties.entrypoint = nullptr;
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.data();

    const QSize client = size();
    _controller = OrvViewControllerCreate(client.width(), client.height(), &properties);
    if (!_controller)
        return false;
    OrvEngineRef engine = OrvViewControllerGetEngine(_controller);
    OrvViewRef view = OrvViewControllerGetView(_controller);
    if (!engine || !view) {
        beforeDestroy();
        return false;
    }
    registerPlugins(engine, _plugins);

    _view = static_cast<QWidget *>(OrvViewGetNativeWindow(view));
    // A missing native widget is tolerated: the engine keeps running and open() still succeeds,
    // but there is nothing to lay out or focus.
    if (_view) {
        layout()->addWidget(_view);
        _view->setFocus();
    }
    // Set before the redraw is forced, so that the frame it produces finds the callback in place.
    OrvEngineSetNextFrameCallback(engine, [](void *self) { static_cast<HostWindow *>(self)->reveal(); }, this);
    OrvViewControllerForceRedraw(_controller);
    // The application starts, and lays out its first page, from the event
    // loop: the library above has loaded while the fonts were being read.
    awaitFontConfiguration();
    return true;
}

void HostWindow::reveal()
{
    showNormal();
    if (_revealed)
        _revealed();
}

void HostWindow::beforeDestroy()
{
    if (!_controller)
        return;
    OrvViewControllerRef controller = _controller;
    // Both members are cleared before the destroy call, so an event delivered during it finds no
    // controller and no view to touch.
    _controller = nullptr;
    _view = nullptr;
    OrvViewControllerDestroy(controller);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    beforeDestroy();
    event->accept();
    if (_quitWithWindow)
        QCoreApplication::exit(0);
}

void HostWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && _view)
        _view->setFocus();
    else if (event->type() == QEvent::FontChange && _controller)
        OrvEngineReloadSystemFonts(OrvViewControllerGetEngine(_controller));
    QWidget::changeEvent(event);
}

} // namespace orv::host

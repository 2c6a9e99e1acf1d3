/*
 * Puts the engine into the Win32 window. The base class calls AfterCreate() once the window
 * exists; it starts the engine, attaches its view as the child and asks for a first frame, whose
 * callback reveals the window. While viewController is set, HandleMessage() offers messages to the
 * engine first. BeforeDestroy() ends the engine ahead of the window.
 */
#include "host_window.h"

#include "plugin_registrants.h"

HostWindow::HostWindow(const EngineProject &project) : project(project) {}

HostWindow::~HostWindow()
{
    // The base destructor also calls BeforeDestroy(), but by then this part of the object is gone
    // and the base version runs. The controller therefore has to be released here.
    if (viewController) {
        OrvViewControllerRef controller = viewController;
        viewController = nullptr;
        OrvViewControllerDestroy(controller);
    }
}

bool HostWindow::AfterCreate()
{
    if (!Win32Window::AfterCreate())
        return false;

    const RECT frame = ClientRect();
    // Holds pointers into the strings of project, which stay in place because the member is not
    // changed during the call.
    std::vector<const char *> argv;
    argv.reserve(project.entrypointArguments.size());
    for (const std::string &argument : project.entrypointArguments)
        argv.push_back(argument.c_str());
    OrvEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = project.assetsPath.c_str();
    properties.icu_data_path = project.icuDataPath.c_str();
    properties.aot_library_path = project.aotLibraryPath.c_str();
    properties.entrypoint = "";
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.data();

    // The controller makes the engine first, then the view.
    viewController = OrvViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, &properties);
    if (!viewController)
        return false;
    OrvEngineRef engine = OrvViewControllerGetEngine(viewController);
    OrvViewRef view = OrvViewControllerGetView(viewController);
    // The controller stays in viewController on this path, and BeforeDestroy() or the destructor
    // releases it.
    if (!engine || !view)
        return false;

    orv::host::registerPlugins(engine, orv::host::kPluginRegistrants);
    AttachChild(static_cast<HWND>(OrvViewGetNativeWindow(view)));

    OrvEngineSetNextFrameCallback(engine, [](void *self) { static_cast<HostWindow *>(self)->Reveal(); }, this);
    // A first frame while the window is still hidden.
    OrvViewControllerForceRedraw(viewController);
    return true;
}

void HostWindow::BeforeDestroy()
{
    if (viewController) {
        OrvViewControllerRef controller = viewController;
        // Cleared first, so that messages sent while the controller is being destroyed skip the
        // engine in HandleMessage().
        viewController = nullptr;
        OrvViewControllerDestroy(controller);
    }
    Win32Window::BeforeDestroy();
}

LRESULT HostWindow::HandleMessage(HWND hwnd, UINT const message, WPARAM const wparam, LPARAM const lparam) noexcept
{
    if (viewController) {
        intptr_t result = 0;
        // A true return means the engine has dealt with the message; its result is the answer and
        // the base class does not see the message.
        if (OrvViewControllerHandleTopLevelWindowProc(viewController, hwnd, message, wparam, lparam, &result))
            return result;
    }
    if (message == WM_FONTCHANGE && viewController)
        OrvEngineReloadSystemFonts(OrvViewControllerGetEngine(viewController));
    return Win32Window::HandleMessage(hwnd, message, wparam, lparam);
}

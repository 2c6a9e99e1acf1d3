/*
 * Starts the Windows program: console, COM, engine project and window, then the message loop until
 * WM_QUIT arrives. The data paths are relative to the working directory.
 */
#include "host_window.h"
#include "utils.h"

#include <objbase.h>
#include <windows.h>

int APIENTRY wWinMain(_In_ HINSTANCE, _In_opt_ HINSTANCE, _In_ wchar_t *, _In_ int)
{
    CreateAndAttachConsole();

    // Single-threaded apartment, as the plug-ins' COM use expects.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project{"data\\assets", "data\\icudtl.dat", "data\\app.so", {}};
    project.entrypointArguments = GetCommandLineArguments();

    HostWindow window(project);
    const Win32Window::Point origin(10, 10);
    const Win32Window::Size size(1280, 720);
    if (!window.Open(L"Orvanta App", origin, size))
        return EXIT_FAILURE;
    // Set after Open() has succeeded, so a failed start leaves through its exit code and posts no
    // quit message.
    window.SetQuitWithWindow(true);

    ::MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }

    ::CoUninitialize();
    return EXIT_SUCCESS;
}

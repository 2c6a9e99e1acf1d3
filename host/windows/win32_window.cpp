/*
 * Wraps a top-level Win32 window in an object. Open() creates the window with the object's address
 * as creation parameter; ClassWindowProc() stores that address in the window and from then on
 * routes messages to the virtual HandleMessage(). Derived classes join in through AfterCreate()
 * and BeforeDestroy(). ReleaseWindow() is the common way down for reopening, WM_DESTROY and the
 * destructor. The live-window count decides when the shared window class is unregistered.
 */
#include "win32_window.h"

#include "orv_engine.h"
#include "resource.h"

#include <dwmapi.h>

namespace {

// Attribute 20 of DwmSetWindowAttribute: immersive dark mode of the title bar.
constexpr DWORD kUseImmersiveDarkMode = 20;

constexpr const wchar_t kWindowClassName[] = L"ORVANTA_HOST_WINDOW";

constexpr const wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Live Win32Window objects; the class is unregistered when the last one goes.
int g_liveWindows = 0;

// Drops the fraction: 10 at a scale of 1.25 is 12.5 and gives 12.
int Scale(int source, double scale)
{
    return static_cast<int>(source * scale);
}

// Lets the title bar and borders follow the monitor's DPI where the system can.
void EnableFullDpiSupportIfAvailable(HWND window)
{
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScaling = BOOL(__stdcall *)(HWND);
    // Looked up at run time, so the program still starts on a system whose User32 does not export
    // the function.
    auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void *>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    ::FreeLibrary(user32);
}

} // namespace

// The one window class of the program, registered while any window lives.
class WindowClassRegistrar {
public:
    static const wchar_t *GetWindowClass()
    {
        // Registers on first use. The flag is cleared by UnregisterWindowClass(), so a window
        // opened after that registers the class again.
        if (!registered) {
            WNDCLASSW windowClass{};
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = kWindowClassName;
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = 0;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            // Without a brush Windows does not paint the background, which the child window covers
            // anyway.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpfnWndProc = Win32Window::ClassWindowProc;
            ::RegisterClassW(&windowClass);
            registered = true;
        }
        return kWindowClassName;
    }

    static void UnregisterWindowClass()
    {
        ::UnregisterClassW(kWindowClassName, nullptr);
        registered = false;
    }

private:
    static inline bool registered = false;
};

Win32Window::Win32Window()
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    // Counted down before the release, so that ReleaseWindow() sees zero for the last object and
    // unregisters the class.
    --g_liveWindows;
    ReleaseWindow();
}

bool Win32Window::Open(const std::wstring &title, const Point &origin, const Size &size)
{
    // Drops a window left from an earlier Open(). This object is still counted, so the window
    // class stays registered.
    ReleaseWindow();

    const wchar_t *windowClass = WindowClassRegistrar::GetWindowClass();

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const UINT dpi = OrvGetDpiForMonitor(monitor);
    // 96 DPI is a scale of 1. At 144 DPI the scale is 1.5, so a logical size of 1280 by 720
    // becomes 1920 by 1080 and an origin of 10 becomes 15.
    const double scale = dpi / 96.0;

    // The style lacks WS_VISIBLE, so the window stays hidden until Reveal(). The last argument is
    // what WM_NCCREATE reads back as the owning object.
    HWND window = ::CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale),
                                    Scale(origin.y, scale), Scale(size.width, scale), Scale(size.height, scale),
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    ApplyTitleBarTheme(window);
    return AfterCreate();
}

// ShowWindow() reports whether the window was visible before, so the first reveal of a hidden
// window returns false. That is not a failure.
bool Win32Window::Reveal()
{
    return ::ShowWindow(windowHandle, SW_SHOWNORMAL);
}

LRESULT CALLBACK Win32Window::ClassWindowProc(HWND const window, UINT const message, WPARAM const wparam,
                                              LPARAM const lparam) noexcept
{
    // Ties the window to its object. Messages that arrive before this one find no stored pointer
    // and take the default handling below.
    if (message == WM_NCCREATE) {
        auto *createStruct = reinterpret_cast<CREATESTRUCTW *>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(createStruct->lpCreateParams));
        auto *that = static_cast<Win32Window *>(createStruct->lpCreateParams);
        EnableFullDpiSupportIfAvailable(window);
        // Set here because further messages arrive before CreateWindowExW() returns, and their
        // handlers use windowHandle.
        that->windowHandle = window;
    } else if (Win32Window *that = FromHandle(window)) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT const message, WPARAM const wparam,
                                   LPARAM const lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Windows is already destroying the window. Clearing the handle makes ReleaseWindow() run
        // its clean-up without calling DestroyWindow() a second time.
        windowHandle = nullptr;
        ReleaseWindow();
        if (quitWithWindow)
            ::PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Windows supplies a rectangle already suited to the new DPI. Taking it as it is keeps the
        // window's apparent size across monitors.
        auto *suggested = reinterpret_cast<RECT *>(lparam);
        const LONG width = suggested->right - suggested->left;
        const LONG height = suggested->bottom - suggested->top;
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        const RECT rect = ClientRect();
        if (childWindow)
            ::MoveWindow(childWindow, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        return 0;
    }
    case WM_ACTIVATE:
        // Keyboard input belongs to the hosted view, so focus is passed on to it when the
        // top-level window's activation changes.
        if (childWindow)
            ::SetFocus(childWindow);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(windowHandle);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void Win32Window::ReleaseWindow()
{
    // Comes first, so that a derived class can take down its content while the window still
    // exists. Calls may repeat, so overrides must cope with having nothing left to release.
    BeforeDestroy();
    if (windowHandle) {
        HWND window = windowHandle;
        // Clearing the handle and the stored pointer keeps WM_DESTROY of this window away from
        // HandleMessage(). A release by the program therefore posts no quit message, unlike a
        // close by the user.
        windowHandle = nullptr;
        // Released on purpose: its last messages need no handling of ours.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
    }
    if (g_liveWindows == 0)
        WindowClassRegistrar::UnregisterWindowClass();
}

Win32Window *Win32Window::FromHandle(HWND const window) noexcept
{
    // Null before WM_NCCREATE has stored the pointer and after ReleaseWindow() has cleared it.
    return reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Window::AttachChild(HWND content)
{
    // Remembered so that WM_SIZE can resize the child and WM_ACTIVATE can focus it.
    childWindow = content;
    ::SetParent(content, windowHandle);
    const RECT frame = ClientRect();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(childWindow);
}

RECT Win32Window::ClientRect()
{
    RECT frame{};
    ::GetClientRect(windowHandle, &frame);
    return frame;
}

bool Win32Window::AfterCreate()
{
    // The default accepts the window. False from an override makes Open() return false.
    return true;
}

void Win32Window::BeforeDestroy() {}

void Win32Window::ApplyTitleBarTheme(HWND const window)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS read = ::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr,
                                        &light, &size);
    // Without the registry value the title bar keeps the look it has.
    if (read != ERROR_SUCCESS)
        return;
    // The value says whether applications are light, the attribute whether the bar is dark: 0
    // gives TRUE, 1 gives FALSE.
    const BOOL dark = light == 0;
    ::DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

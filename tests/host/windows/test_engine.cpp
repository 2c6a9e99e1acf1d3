// A test engine for the Windows program: the engine's C interface in plain
// Win32. It records what the host asks of it in the file named by ORV_TEST_LOG
// (one line per event, fields separated by "|"), reports the DPI given in
// ORV_TEST_DPI, fails creation when ORV_TEST_FAIL is "controller" or "view",
// and draws its first frame a moment after the host asks for one. With
// ORV_TEST_CLOSE_AFTER_FRAME set it then closes the main window as a user would;
// with ORV_TEST_SEND_SETTING_CHANGES it first sends the colour and font change
// messages.
#define ORV_ENGINE_IMPLEMENTATION
#include "orv_engine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// Plays the engine's part towards the host and turns the calls it receives into log lines.
// Creating a controller logs the program's resources and start properties, then makes a bare
// window as the view. The host registers plug-ins, sets a frame callback and asks for a redraw,
// which only starts a timer on that window. When the timer fires, the window procedure logs the
// state around the callback, sends the optional messages and posts the close. The controller owns
// the engine state and the view, and the engine state owns the registrars, so the handles given
// out end with the controller.
std::string Env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// Opens and closes the file for each line, so everything logged so far is kept if the program
// dies. Append access with shared writing lets another module in the process add lines to the same
// file, in the order of the calls.
void Log(const std::string &line)
{
    const std::string path = Env("ORV_TEST_LOG");
    if (path.empty())
        return;
    HANDLE f = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(f);
}

// Writes two digits per byte, high half first: "o" is 0x6f and gives "6f". Null and empty text
// both give an empty string.
std::string Hex(const char *text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char *p = text; p && *p; ++p) {
        // Bytes from 128 up would be negative in a signed char and would index outside the digit
        // table.
        const auto c = static_cast<unsigned char>(*p);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Narrow(const wchar_t *w)
{
    if (!w || !*w)
        return {};
    // With -1 as the length, the count includes the closing zero. "App" gives 4, so the string
    // gets 3 characters and the second call writes its zero onto the string's own terminator.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

// What the program carries: its version block, icon 101 and manifest.
void LogExecutableResources()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
    std::string product, file, company, name;
    // Without a version block the four texts stay empty, and the line is still logged with its
    // bars, so the fields keep their places.
    if (size) {
        std::string block(size, '\0');
        if (::GetFileVersionInfoW(path, 0, size, block.data())) {
            auto value = [&](const wchar_t *key) {
                wchar_t *text = nullptr;
                UINT len = 0;
                std::wstring q = std::wstring(L"\\StringFileInfo\\040904e4\\") + key;
                // The returned text points into the block, so it is copied here while the block is
                // alive.
                return ::VerQueryValueW(block.data(), q.c_str(), reinterpret_cast<void **>(&text), &len) && len
                           ? Narrow(text)
                           : std::string();
            };
            product = value(L"ProductVersion");
            file = value(L"FileVersion");
            company = value(L"CompanyName");
            name = value(L"ProductName");
        }
    }
    Log("version|" + product + "|" + file + "|" + company + "|" + name);
    HMODULE exe = ::GetModuleHandleW(nullptr);
    Log(std::string("icon101|") + (::FindResourceW(exe, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)) ? "1" : "0"));
    std::string manifest;
    if (HRSRC r = ::FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        if (HGLOBAL g = ::LoadResource(exe, r))
            manifest.assign(static_cast<const char *>(::LockResource(g)), ::SizeofResource(exe, r));
    }
    // A plain text search in the raw manifest: the second test needs both attributes in exactly
    // this order, spacing and quoting.
    Log(std::string("manifest|") + (manifest.find("PerMonitorV2") != std::string::npos ? "PerMonitorV2" : "-") + "|"
        + (manifest.find("level=\"asInvoker\" uiAccess=\"false\"") != std::string::npos ? "asInvoker" : "-"));
}

} // namespace

// Carries the registrar's name, so that a channel claimed through the messenger can be logged
// under it.
struct OrvMessengerState {
    std::string registrar;
};

// The messenger is a member, so a pointer to it is valid as long as the registrar is.
struct OrvPluginRegistrarState {
    std::string name;
    OrvMessengerState messenger;
};

struct OrvEngineState {
    // Holds one pending callback, which is cleared when the frame is drawn.
    OrvFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
    // Held by pointer and kept until the engine goes, so a registrar handed out stays at its
    // address however many names are added.
    std::map<std::string, std::unique_ptr<OrvPluginRegistrarState>> registrars;
};

struct OrvViewState {
    HWND window = nullptr;
    // Points back to the engine inside the same controller and does not own it.
    OrvEngineState *engine = nullptr;
};

struct OrvViewControllerState {
    // Declared before the view, so it is destroyed after it and the view's pointer to it never
    // dangles.
    OrvEngineState engine;
    std::unique_ptr<OrvViewState> view;
};

namespace {

// Gives visibility, left, top, width and height in screen coordinates. A visible window from 10,10
// to 1290,730 reads "1|10|10|1280|720".
std::string Visible(HWND root)
{
    RECT r{};
    ::GetWindowRect(root, &r);
    return std::string(::IsWindowVisible(root) ? "1" : "0") + "|" + std::to_string(r.left) + "|"
           + std::to_string(r.top) + "|" + std::to_string(r.right - r.left) + "|" + std::to_string(r.bottom - r.top);
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Timer 1 is the frame. Windows timers repeat, so it is stopped first; otherwise the whole
    // sequence would run again.
    if (message == WM_TIMER && wparam == 1) {
        ::KillTimer(window, 1);
        auto *view = reinterpret_cast<OrvViewState *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        HWND root = ::GetAncestor(window, GA_ROOT);
        wchar_t title[64] = {};
        ::GetWindowTextW(root, title, 64);
        // Logged before the callback, to record whether the host kept its window hidden until now.
        Log("frame-before|" + Visible(root) + "|" + Narrow(title) + "|"
            + (::GetClassLongPtrW(root, GCLP_HICON) ? "icon" : "noicon") + "|"
            + (::GetAncestor(window, GA_PARENT) == root ? "child" : "orphan"));
        if (view && view->engine && view->engine->frameCallback) {
            auto cb = view->engine->frameCallback;
            // Cleared before the call, so a callback set from inside it is kept for the next
            // frame.
            view->engine->frameCallback = nullptr;
            cb(view->engine->frameUserData);
        }
        Log("frame-after|" + Visible(root));
        if (!Env("ORV_TEST_SEND_SETTING_CHANGES").empty()) {
            // What Windows sends when the user changes colours or installs a font.
            ::SendMessageW(root, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
            ::SendMessageW(root, WM_FONTCHANGE, 0, 0);
            // Moved to a monitor of another DPI: Windows suggests a rectangle.
            RECT suggested{100, 50, 100 + 1500, 50 + 800};
            ::SendMessageW(root, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
            Log("after-dpichange|" + Visible(root));
            // Resized by the user: the view must fill the new client area.
            ::SetWindowPos(root, nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The view's rectangle comes in screen coordinates and is mapped into the root's
            // client area, so a view that fills it starts at 0,0. The client rectangle itself
            // starts there too, so its right and bottom are its width and height.
            RECT client{}, view{};
            ::GetClientRect(root, &client);
            ::GetWindowRect(window, &view);
            ::MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT *>(&view), 2);
            Log("after-resize|" + std::to_string(view.left) + "|" + std::to_string(view.top) + "|"
                + std::to_string(view.right - view.left) + "|" + std::to_string(view.bottom - view.top) + "|"
                + std::to_string(client.right) + "|" + std::to_string(client.bottom));
            // Activated: the view gets the keyboard focus.
            ::SetFocus(root);
            ::SendMessageW(root, WM_ACTIVATE, WA_ACTIVE, 0);
            // The focus was put on the root just before, so "view" appears only if the host passed
            // it on when activated.
            Log(std::string("focus|") + (::GetFocus() == window ? "view" : "other"));
        }
        // Posted, not sent: closing can destroy this very window, so it has to wait until this
        // procedure has returned.
        if (!Env("ORV_TEST_CLOSE_AFTER_FRAME").empty())
            ::PostMessageW(root, WM_CLOSE, 0, 0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

extern "C" {

// Logs everything it was given before it looks at ORV_TEST_FAIL, so a run made to fail still
// leaves its resources and properties in the log.
OrvViewControllerRef OrvViewControllerCreate(int width, int height, const OrvEngineProperties *p)
{
    LogExecutableResources();
    Log("project|" + std::string(p->assets_path ? p->assets_path : "") + "|"
        + (p->icu_data_path ? p->icu_data_path : "") + "|" + (p->aot_library_path ? p->aot_library_path : "") + "|"
        + (p->entrypoint ? p->entrypoint : "(null)"));
    Log("argc|" + std::to_string(p->entrypoint_argc));
    for (int i = 0; i < p->entrypoint_argc; ++i)
        Log("arg|" + std::to_string(i) + "|" + Hex(p->entrypoint_argv[i]));
    Log("controller|" + std::to_string(width) + "|" + std::to_string(height));
    const std::string fail = Env("ORV_TEST_FAIL");
    if (fail == "controller")
        return nullptr;
    auto *controller = new OrvViewControllerState;
    // The controller is valid but its view pointer is null, so asking it for the view gives null.
    if (fail == "view")
        return controller;

    WNDCLASSW wc{};
    wc.lpfnWndProc = ViewProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ORV_TEST_ENGINE_VIEW";
    ::RegisterClassW(&wc);
    controller->view = std::make_unique<OrvViewState>();
    controller->view->engine = &controller->engine;
    // Created as a top-level window without a parent. It becomes a child only when the host puts
    // it into its own window, which the frame line reports as "child" or "orphan".
    controller->view->window = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, width, height, nullptr,
                                                 nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrW(controller->view->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller->view.get()));
    ::ShowWindow(controller->view->window, SW_SHOWNA);
    return controller;
}

void OrvViewControllerDestroy(OrvViewControllerRef controller)
{
    Log("destroy");
    // The window goes before the state, because its procedure reads the view through a raw
    // pointer. The window can be missing when creation was made to fail.
    if (controller && controller->view && controller->view->window)
        ::DestroyWindow(controller->view->window);
    delete controller;
}

// The result points into the controller and must not be used after it is destroyed.
OrvEngineRef OrvViewControllerGetEngine(OrvViewControllerRef controller)
{
    return controller ? &controller->engine : nullptr;
}

OrvViewRef OrvViewControllerGetView(OrvViewControllerRef controller)
{
    return controller ? controller->view.get() : nullptr;
}

void OrvViewControllerForceRedraw(OrvViewControllerRef controller)
{
    Log("redraw");
    // The frame comes after 300 ms unless the variable gives another delay. The controller needs a
    // view by now, since the timer belongs to its window.
    const std::string delay = Env("ORV_TEST_FRAME_DELAY_MS");
    ::SetTimer(controller->view->window, 1, delay.empty() ? 300 : static_cast<UINT>(std::atoi(delay.c_str())), nullptr);
}

int OrvViewControllerHandleTopLevelWindowProc(OrvViewControllerRef, void *, unsigned int message, uintptr_t, intptr_t,
                                              intptr_t *)
{
    // Only the font message is recorded. The result is left unset and 0 returned for every
    // message, so none is claimed here.
    if (message == WM_FONTCHANGE)
        Log("toplevel|WM_FONTCHANGE");
    return 0;
}

void *OrvViewGetNativeWindow(OrvViewRef view)
{
    return view ? view->window : nullptr;
}

// There is one slot: a second call before the frame replaces the first callback, and it is called
// at most once.
void OrvEngineSetNextFrameCallback(OrvEngineRef engine, OrvFrameCallback callback, void *userData)
{
    Log("frame-callback-set");
    engine->frameCallback = callback;
    engine->frameUserData = userData;
}

void OrvEngineReloadSystemFonts(OrvEngineRef)
{
    Log("reload-fonts");
}

OrvPluginRegistrarRef OrvEngineGetPluginRegistrar(OrvEngineRef engine, const char *name)
{
    Log(std::string("registrar|") + name);
    // A new name creates an empty slot, which is filled below. Asking again for a name logs
    // another line but returns the same registrar.
    auto &slot = engine->registrars[name];
    if (!slot) {
        slot = std::make_unique<OrvPluginRegistrarState>();
        slot->name = name;
        slot->messenger.registrar = name;
    }
    return slot.get();
}

unsigned int OrvGetDpiForMonitor(void *monitor)
{
    Log(std::string("dpi-query|") + (monitor ? "monitor" : "null"));
    const std::string dpi = Env("ORV_TEST_DPI");
    // 96, the unscaled DPI of Windows, applies when the variable is unset or empty.
    return dpi.empty() ? 96 : static_cast<unsigned int>(std::atoi(dpi.c_str()));
}

void OrvResyncOutputStreams(void) {}

OrvMessengerRef OrvPluginRegistrarGetMessenger(OrvPluginRegistrarRef registrar)
{
    return registrar ? &registrar->messenger : nullptr;
}

// The callback is dropped, because no message is ever delivered; only the claim of the channel is
// recorded.
void OrvMessengerSetCallback(OrvMessengerRef messenger, const char *channel, OrvMessageCallback, void *)
{
    Log("channel|" + messenger->registrar + "|" + channel);
}

// Nothing is sent or logged, and the reply callback is never called, so a caller must not wait for
// it.
int OrvMessengerSend(OrvMessengerRef, const char *, const uint8_t *, size_t, OrvBinaryReply, void *)
{
    return 0;
}

void OrvMessengerSendResponse(OrvMessengerRef, const OrvMessageResponseHandle *, const uint8_t *, size_t) {}

} // extern "C"

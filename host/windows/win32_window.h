#pragma once

#include <windows.h>

#include <string>

// A top-level window that is DPI-aware, follows the user's light or dark title
// bar setting, and hosts one child window that fills its client area.
class Win32Window {
public:
    struct Point {
        unsigned int x;
        unsigned int y;
        Point(unsigned int x, unsigned int y) : x(x), y(y) {}
    };
    struct Size {
        unsigned int width;
        unsigned int height;
        Size(unsigned int width, unsigned int height) : width(width), height(height) {}
    };

    Win32Window();
    virtual ~Win32Window();

    // Creates the window, hidden. origin and size are logical (1/96 inch) and are
    // scaled to the DPI of the monitor nearest the origin.
    bool Open(const std::wstring &title, const Point &origin, const Size &size);
    bool Reveal();
    void ReleaseWindow();
    void AttachChild(HWND content);
    RECT ClientRect();
    HWND GetHandle() const { return windowHandle; }
    void SetQuitWithWindow(bool quit) { quitWithWindow = quit; }

protected:
    virtual LRESULT HandleMessage(HWND window, UINT const message, WPARAM const wparam, LPARAM const lparam) noexcept;
    virtual bool AfterCreate();
    virtual void BeforeDestroy();

private:
    friend class WindowClassRegistrar;

    static LRESULT CALLBACK ClassWindowProc(HWND const window, UINT const message, WPARAM const wparam,
                                            LPARAM const lparam) noexcept;
    static Win32Window *FromHandle(HWND const window) noexcept;
    static void ApplyTitleBarTheme(HWND const window);

    bool quitWithWindow = false;
    HWND windowHandle = nullptr;
    HWND childWindow = nullptr;
};

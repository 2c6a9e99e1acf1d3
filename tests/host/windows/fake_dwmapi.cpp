// Stands in for dwmapi.dll in the Windows program's tests (loaded in place of
// the system's through WINEDLLOVERRIDES): records every window attribute the
// program sets in the file named by ORV_TEST_LOG.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size)
{
    const char *path = std::getenv("ORV_TEST_LOG");
    if (path && *path) {
        char line[96];
        if (value && size == sizeof(BOOL))
            std::snprintf(line, sizeof line, "dwm|%lu|%d|%lu\n", attribute, *static_cast<const BOOL *>(value), size);
        else
            std::snprintf(line, sizeof line, "dwm|%lu|?|%lu\n", attribute, size);
        const std::string text(line);
        HANDLE f = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            ::CloseHandle(f);
        }
    }
    return S_OK;
}

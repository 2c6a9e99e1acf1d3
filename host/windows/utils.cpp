/*
 * Gives the program a console for its output and its command line as UTF-8.
 * GetCommandLineArguments() splits the wide command line and passes the parts through
 * Utf8FromUtf16().
 */
#include "utils.h"

#include "orv_engine.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

void CreateAndAttachConsole()
{
    if (::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!::IsDebuggerPresent() || !::AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    // Both the C++ streams and the engine's own output have to pick up the redirected handles.
    std::ios::sync_with_stdio();
    OrvResyncOutputStreams();
}

std::string Utf8FromUtf16(const wchar_t *utf16)
{
    if (utf16 == nullptr)
        return std::string();
    const int inputLength = static_cast<int>(wcslen(utf16));
    if (inputLength == 0)
        return std::string();
    // The first call only measures, the second fills. The length leaves out the terminating null,
    // so the string holds text alone: "é" is one UTF-16 unit and gives 2 bytes. A lone surrogate
    // makes the call return 0.
    const int targetLength =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, nullptr, 0, nullptr, nullptr);
    if (targetLength <= 0)
        return std::string();
    std::string utf8(static_cast<size_t>(targetLength), '\0');
    const int converted = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, utf8.data(),
                                                targetLength, nullptr, nullptr);
    if (converted != targetLength)
        return std::string();
    return utf8;
}

std::vector<std::string> GetCommandLineArguments()
{
    int argc = 0;
    wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr)
        return std::vector<std::string>();
    std::vector<std::string> arguments;
    // An argument that cannot be converted stays in the list as an empty string, so the ones after
    // it keep their positions.
    arguments.reserve(argc > 1 ? static_cast<size_t>(argc - 1) : 0);
    // The first element is the program.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Utf8FromUtf16(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

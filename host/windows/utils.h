#pragma once

#include <string>
#include <vector>

// Attaches to the parent's console; only under a debugger does the program make
// a console of its own.
void CreateAndAttachConsole();

// UTF-16 to UTF-8 with strict checking: a null, empty or invalid text gives "".
std::string Utf8FromUtf16(const wchar_t *utf16);

// The process's command-line arguments after the program name, as UTF-8.
std::vector<std::string> GetCommandLineArguments();

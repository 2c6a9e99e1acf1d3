#pragma once

// Finds an entry of a library that is opened only when first needed, from the
// folder of the binary that holds `anchor` (the application library, a
// plug-in). A program that links the library itself (the tests) has the
// entry already. nullptr when the library cannot be opened or lacks it.

#include <dlfcn.h>

#include <string>

inline void *orvSiblingLibraryEntry(const void *anchor, const char *fileName, const char *entry)
{
    if (void *linked = dlsym(RTLD_DEFAULT, entry))
        return linked;
    Dl_info self{};
    if (!dladdr(anchor, &self) || !self.dli_fname)
        return nullptr;
    std::string path(self.dli_fname);
    const std::string::size_type slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + '/' + fileName;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? dlsym(handle, entry) : nullptr;
}

#include "ui/core/widgets/pdf_backend.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <dlfcn.h>

namespace {

using PdfBackendEntry = OVPdfBackend *(*)();

OVPdfBackend *loadPdfBackend()
{
    // A program that links the library (the tests) has it already.
    if (auto entry = reinterpret_cast<PdfBackendEntry>(dlsym(RTLD_DEFAULT, "OrvPdfBackend")))
        return entry();
    // Otherwise it is installed beside the application library.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&ovPdfBackend), &self) || !self.dli_fname)
        return nullptr;
    const QString dir = QFileInfo(QFile::decodeName(self.dli_fname)).absolutePath();
    void *handle = dlopen(QFile::encodeName(dir + QStringLiteral("/pdf_backend.so")).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<PdfBackendEntry>(dlsym(handle, "OrvPdfBackend"));
    return entry ? entry() : nullptr;
}

} // namespace

OVPdfBackend *ovPdfBackend()
{
    static OVPdfBackend *const backend = loadPdfBackend();
    return backend;
}

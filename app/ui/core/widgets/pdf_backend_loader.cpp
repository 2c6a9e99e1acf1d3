/*
 * Looks up the PDF library's entry and calls it once; the static keeps the answer, a null one
 * included, for later calls.
 */
#include "ui/core/widgets/pdf_backend.h"

#include "orv_sibling_library.h"

OVPdfBackend *ovPdfBackend()
{
    using Entry = OVPdfBackend *(*)();
    static OVPdfBackend *const backend = [] () -> OVPdfBackend * {
        const auto entry = reinterpret_cast<Entry>(
            orvSiblingLibraryEntry(reinterpret_cast<const void *>(&ovPdfBackend), "pdf_backend.so", "OrvPdfBackend"));
        return entry ? entry() : nullptr;
    }();
    return backend;
}

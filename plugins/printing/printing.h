#pragma once

// Printing of ready PDF bytes: the pages are rendered with Qt's PDF module and
// sent to a printer, normally one the user picks in the system print dialog
// (printing_pdf.h, loaded when first asked to print).
// Channel "orvanta/printing": "printPdf" {data: base64 PDF, name} → true when
// printed, false when the user cancelled; an error when the bytes are no PDF.

#include "orv_engine.h"
#include "printing_pdf.h"

namespace orv::printing {

// The printing library's entry, loaded on the first call; nullptr when the
// library cannot be loaded.
using PrintEntry = void (*)(const QByteArray *, const QString *, Outcome *);
PrintEntry loadPrinting();

} // namespace orv::printing

extern "C" __attribute__((visibility("default"))) void
OrvPrintingPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);

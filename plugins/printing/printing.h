#pragma once

// Printing of ready PDF bytes: the pages are rendered with Qt's PDF module and
// sent to a printer, normally one the user picks in the system print dialog.
// Channel "orvanta/printing": "printPdf" {data: base64 PDF, name} → true when
// printed, false when the user cancelled; an error when the bytes are no PDF.

#include "orv_engine.h"

#include <QByteArray>
#include <QString>

class QPrinter;

namespace orv::printing {

struct Outcome {
    bool printed = false;
    QString error; // empty unless the document could not be read or printed
};

// Prints every page of the document to printer, each page scaled to fit the
// printable area with its proportions kept.
Outcome printPdf(const QByteArray &pdf, QPrinter &printer);
// Shows the print dialog first; not printed when the user cancels.
Outcome printPdfWithDialog(const QByteArray &pdf, const QString &jobName);

} // namespace orv::printing

extern "C" __attribute__((visibility("default"))) void
OrvPrintingPluginRegisterWithRegistrar(OrvPluginRegistrarRef registrar);

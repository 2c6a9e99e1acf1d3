#pragma once

// The printing itself, with Qt's PDF and print-support modules: a library of
// its own, which the printing plug-in loads when asked to print, so that
// start-up does not load those modules.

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

// The library's entry, as the plug-in looks it up.
extern "C" __attribute__((visibility("default"))) void
OrvPrintingPrintPdfWithDialog(const QByteArray *pdf, const QString *jobName, orv::printing::Outcome *outcome);

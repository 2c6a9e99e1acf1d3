#pragma once

// The printing itself, with Qt's PDF and print-support modules: a library of
// its own, which the printing plug-in loads when asked to print, so that
// start-up does not load those modules.

#include <QByteArray>
#include <QSize>
#include <QString>

class QPrinter;

namespace orv::printing {

struct Outcome {
    bool printed = false;
    QString error; // empty unless the document could not be read or printed
};

// Prints every page of the document to printer, each page scaled to fit the
// printable area with its proportions kept. A document with a page larger
// than a PDF page may be is refused before anything is printed, with a
// message for the user.
Outcome printPdf(const QByteArray &pdf, QPrinter &printer);
// The image a page of that size in points renders into for a printer of that
// resolution: at most 300 dpi and within the page bound the PDF page shares
// (orv_page_bound.h: the pixels of an A3 page at 300 dpi), proportions kept.
// Invalid when the page cannot be printed (no area, or past 200 inches a side).
QSize pageRenderSize(const QSizeF &points, int printerDpi);
// Shows the print dialog first; not printed when the user cancels.
Outcome printPdfWithDialog(const QByteArray &pdf, const QString &jobName);

} // namespace orv::printing

// The library's entry, as the plug-in looks it up.
extern "C" __attribute__((visibility("default"))) void
OrvPrintingPrintPdfWithDialog(const QByteArray *pdf, const QString *jobName, orv::printing::Outcome *outcome);

/*
 * Tests only the two ends of the bytes: "%PDF-" at the start, and "%%EOF" once trailing line ends,
 * blanks and zero bytes are skipped.
 */
#include "utils/whole_pdf.h"

const QString kNotWholePdfText = QStringLiteral("Το έγγραφο που έστειλε ο server δεν είναι ολόκληρο PDF.");

bool isWholePdf(QByteArrayView bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return false;
    qsizetype end = bytes.size();
    while (end > 0) {
        const char c = bytes[end - 1];
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t' && c != '\f' && c != '\0')
            break;
        --end;
    }
    return bytes.first(end).endsWith("%%EOF");
}

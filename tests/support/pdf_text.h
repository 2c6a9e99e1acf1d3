#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPdfDocument>
#include <QString>

// The text of every page of a PDF, as a reader copies it out; or why the
// bytes are no PDF: a whole one starts with its header and ends with its end
// mark, and opens.
inline QString pdfText(QByteArray bytes)
{
    if (!bytes.startsWith("%PDF-") || !bytes.trimmed().endsWith("%%EOF"))
        return QStringLiteral("(not a whole PDF)");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return QStringLiteral("(a PDF that does not open)");
    QString text;
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text() + QLatin1Char('\n');
    return text;
}

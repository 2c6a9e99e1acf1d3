/*
 * Prints HTML into a PDF held in memory and turns plain text into HTML fit for it.
 */
#include "html_pdf.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace devserver {

QByteArray htmlPdf(const QString &html, const QString &title)
{
    QByteArray pdf;
    QBuffer out(&pdf);
    out.open(QIODevice::WriteOnly);
    {
        // This scope ends the writer before pdf is returned, so nothing still writes into its
        // bytes.
        QPdfWriter writer(&out);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("orvanta-devserver"));
        QTextDocument document;
        document.setHtml(html);
        document.print(&writer);
    }
    return pdf;
}

QString htmlText(const QString &text)
{
    // Escaping comes first, or the added br tags would be escaped too.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

} // namespace devserver

#pragma once

// The documents the server prints (the discharge certificate, the debit
// note): HTML laid out by QTextDocument and written by Qt's own PDF writer,
// whose fonts carry the Greek the clinic writes in.

#include <QByteArray>
#include <QString>

namespace devserver {

// The HTML as an A4 PDF with that title. Runs under the server's
// QGuiApplication, on any thread.
QByteArray htmlPdf(const QString &html, const QString &title);
// A text as HTML shows it: escaped, its line breaks kept.
QString htmlText(const QString &text);

} // namespace devserver

/*
 * Prepares uploads: reads a file whole into memory under a size limit and builds the two-part form
 * body for the backend. readUploadFile checks the size before it sets up the buffer and yields an
 * UploadFile, which multipartUpload turns into a text part followed by a file part. headerFileName
 * keeps the file's name from breaking that part's header.
 */
#include "services/core/multipart.h"

#include "utils/result.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLocale>

#include <cmath>

namespace service {

QHttpMultiPart *multipartUpload(const QByteArray &textField, const QByteArray &jsonText, const UploadFile &file)
{
    // Created without a parent, so it belongs to the caller until it is handed on.
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);

    QHttpPart text;
    text.setRawHeader("Content-Disposition", "form-data; name=\"" + textField + "\"");
    text.setRawHeader("Content-Type", "text/plain; charset=utf-8");
    text.setBody(jsonText);
    parts->append(text);

    QHttpPart filePart;
    filePart.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"" + headerFileName(file.fileName) + "\"");
    filePart.setRawHeader("Content-Type", "application/octet-stream");
    filePart.setBody(file.bytes);
    parts->append(filePart);
    return parts;
}

QByteArray headerFileName(const QString &fileName)
{
    QByteArray out;
    const QByteArray utf8 = fileName.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        // Going byte by byte cannot split a character: in UTF-8 each byte of a multi-byte
        // character is above 0x7F, so none looks like a quote or a line end. The name a"b.pdf
        // becomes a%22b.pdf.
        switch (c) {
        case '"': out += "%22"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

void checkUploadSize(qint64 size, const QString &fileName)
{
    if (size <= kUploadMaxBytes)
        return;
    // Its size rounded up, so that it never reads as the limit itself.
    const double megabytes = std::ceil(double(size) * 10 / (1024 * 1024)) / 10;
    // One byte past the limit, 33554433, gives 320.00001 tenths, rounded up to 321, so the text
    // shows 32,1 and not 32,0.
    throw OVFailure(FailureKind::Plain, QStringLiteral("Το αρχείο «%1» (%2 MB) είναι μεγαλύτερο από %3 MB και δεν μπορεί να σταλεί.")
                                            .arg(fileName, QLocale(QLocale::Greek, QLocale::Greece).toString(megabytes, 'f', 1))
                                            .arg(kUploadMaxBytes / (1024 * 1024)));
}

UploadFile readUploadFile(const QString &path)
{
    QFile file(path);
    // The user picked the file: the failure names it in the user's words.
    const QString name = QFileInfo(path).fileName();
    const auto unreadable = [&name] {
        return OVFailure(FailureKind::Plain, QStringLiteral("Δεν ήταν δυνατή η ανάγνωση του αρχείου «%1» για αποστολή.").arg(name));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    const qint64 size = file.size();
    checkUploadSize(size, name);
    // The buffer may start uninitialized because the read below either fills all of it or the
    // function throws.
    UploadFile out{name, QByteArray(size, Qt::Uninitialized)};
    // Exactly the size looked at: a file that changed meanwhile is not sent
    // cut short or grown.
    if (file.read(out.bytes.data(), size) != size || !file.atEnd() || file.error() != QFileDevice::NoError)
        throw unreadable();
    return out;
}

} // namespace service

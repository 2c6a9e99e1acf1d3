#pragma once

// The one builder of the uploads: a multipart/form-data body of one text field
// holding JSON and one file part, as the backend's upload endpoints read it.

#include <QByteArray>
#include <QString>

class QHttpMultiPart;

namespace service {

struct UploadFile {
    QString fileName; // written into the part's header, escaped
    QByteArray bytes;
};

// Text field `textField` (the JSON text, UTF-8) and the file as part "file"
// with content type application/octet-stream. The caller hands the result to
// OVHttpClient::send, which takes it over.
QHttpMultiPart *multipartUpload(const QByteArray &textField, const QByteArray &jsonText, const UploadFile &file);

// A file name as it may stand between the quotes of a Content-Disposition
// header: '"', CR and LF percent-encoded, everything else kept as UTF-8.
QByteArray headerFileName(const QString &fileName);

// The largest file an upload takes (32 MB): a scan or a photograph is far
// smaller, and a larger one would sit whole in memory while it leaves.
constexpr qint64 kUploadMaxBytes = qint64(32) * 1024 * 1024;

// The whole file at path; a file that cannot be read fails with the reason,
// and a file over kUploadMaxBytes fails with its size before any of it is
// read.
UploadFile readUploadFile(const QString &path);
// Fails, naming the file and its size, when size is past kUploadMaxBytes.
void checkUploadSize(qint64 size, const QString &fileName);

} // namespace service

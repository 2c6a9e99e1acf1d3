#pragma once

// Sending a form page's submission and reading what came back. Transport
// failures are thrown (OVFailure of kind Transport, with its cause), and so
// is a reply that leaves the submission's outcome unknown (a gateway's 502 or
// 504, a body cut or not the backend's JSON); every other answer with a
// status is handed back whole for the page to decide.

#include "utils/json.h"
#include "utils/session.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

namespace forms {

struct FormReply {
    int status = 0;
    QByteArray body;
    QString reasonPhrase;
    // The text at error.errorMessage of the body, when it is JSON and has one.
    std::optional<QString> errorCode;
    // The body is a web page (a gateway's, a proxy's), not the backend's answer.
    bool webPage = false;
};

// The signed-in member of staff as the forms send and show them; "" when
// nobody is signed in.
QString staffEmail();
QString staffRealName();

// <host><path>?<key>=<the signed-in staffeMail, fully percent-encoded>
QUrl addressWithUser(const QString &encodedPath, const char *key);

// The Authorization header's value for the silent access token, or nothing.
QCoro::Task<std::optional<QByteArray>> bearerHeader();

// A JSON body by POST or PUT with "Content-Type" "application/json; charset=UTF-8";
// with withToken, "Authorization" when a token can be had. With a scope the
// request leaves only while its session lasts (checked once the token is
// there, as the request is stamped); otherwise the scope's failure is thrown.
QCoro::Task<FormReply> sendJson(QByteArray method, QUrl url, Json body, bool withToken = false,
                                std::optional<SessionScope> scope = std::nullopt);
// A multipart POST: "entity" = the JSON text, "file" = the file at filePath.
// A file that cannot be read fails (Plain) before anything is sent.
QCoro::Task<FormReply> sendUpload(QUrl url, Json entity, QString filePath);

// "Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [<status> / <body>]",
// with the body's head (shownHead); with reasonWhenEmpty the reason phrase
// stands for an empty body, and a web page's markup is never shown: what
// failed stands for it, in Greek (OVError::userText). A 401, the session's
// token refused, says instead how to sign in again, and that doing so closes
// the form and loses what was typed (kSessionEndedText).
QString failureText(const FormReply &reply, bool reasonWhenEmpty);
extern const QString kSessionEndedText;

} // namespace forms

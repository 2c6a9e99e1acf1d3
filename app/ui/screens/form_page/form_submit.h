#pragma once

// Sending a form page's submission and reading what came back. Each send
// names the status its page reads as done. Transport failures are thrown
// (OVFailure of kind Transport, with its cause), and so is a reply that
// leaves the submission's outcome unknown (a gateway's 502 or 504, a body cut
// or not the backend's JSON, a success status other than the one named);
// every other answer with a status is handed back whole for the page to
// decide.

#include "services/core/multipart.h"
#include "utils/json.h"
#include "utils/session.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

namespace forms {

// The status a page reads as done: 201 for a creation, 200 for an update. Its
// own type, so that no other argument is taken for it.
enum class SuccessStatus : int { Ok = 200, Created = 201 };

struct FormReply {
    int status = 0;
    QByteArray body;
    QString reasonPhrase;
    // The text at error.errorMessage of the body, when it is JSON and has one.
    std::optional<QString> errorCode;
    // The status is the one the page reads as done.
    bool done = false;
    // The body is a web page (a gateway's, a proxy's), not the backend's
    // answer: told by what it holds, not by its label (service::isPageText).
    bool webPage = false;
};

// The signed-in member of staff as the forms send and show them; "" when
// nobody is signed in. The e-mail is the one requests name the user by
// (StaffManager::identity).
QString staffEmail();
QString staffRealName();

// <host><path>?<key>=<the session's e-mail (SessionScope::email), fully percent-encoded>
QUrl addressWithUser(const SessionScope &session, const QString &encodedPath, const char *key);

// The Authorization header's value for the silent access token, or nothing.
QCoro::Task<std::optional<QByteArray>> bearerHeader();

// A JSON body by POST or PUT with "Content-Type" "application/json; charset=UTF-8";
// with withToken, "Authorization" when a token can be had. It leaves under
// session, the press's: one that ended while the token was awaited sends
// nothing, and the session's failure is thrown. done is the success status
// the page reads.
QCoro::Task<FormReply> sendJson(SessionScope session, QByteArray method, QUrl url, Json body, SuccessStatus done,
                                bool withToken = false);
// A multipart POST: "entity" = the JSON text, "file" = the file's bytes as
// they were read when it was picked.
QCoro::Task<FormReply> sendUpload(SessionScope session, QUrl url, Json entity, service::UploadFile file, SuccessStatus done);

// "Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [<status> / <body>]",
// with the body's head (shownHead); with reasonWhenEmpty the reason phrase
// stands for an empty body, and a web page's markup is never shown: what
// failed stands for it, in Greek (OVError::userText). A 401, the session's
// token refused, says instead how to sign in again, and that doing so closes
// the form and loses what was typed (kSessionEndedText).
QString failureText(const FormReply &reply, bool reasonWhenEmpty);
extern const QString kSessionEndedText;

} // namespace forms

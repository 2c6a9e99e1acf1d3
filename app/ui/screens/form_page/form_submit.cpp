#include "ui/screens/form_page/form_submit.h"

#include "auth/auth_service.h"
#include "models/legacy/staff.h"
#include "services/core/multipart.h"
#include "services/core/service_core.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/http_client.h"
#include "utils/shown_text.h"

#include <QHttpMultiPart>
#include <QNetworkRequest>

namespace forms {

const QString kSessionEndedText = QStringLiteral(
    "Ο server δεν δέχτηκε τη σύνδεσή σας και η αποστολή δεν έγινε. Δοκιμάστε ξανά την αποστολή. Αν αποτύχει πάλι, "
    "χρειάζεται αποσύνδεση («Αποσύνδεση» στην αρχική σελίδα) και νέα σύνδεση με τον λογαριασμό Google σας: η φόρμα "
    "τότε κλείνει και όσα συμπληρώσατε χάνονται, γι' αυτό σημειώστε τα πριν.");

namespace {

FormReply formReplyOf(const HttpResponse &reply, SuccessStatus success)
{
    const int done = int(success);
    // A success other than the page's own may have stored the record.
    expectSuccessStatus(reply, done, QStringLiteral("HTTP %1 where %2 is read as done").arg(reply.statusCode).arg(done));
    // A page decides its success by the status alone; the body must still be
    // whole, or what the page calls saved may not have reached the backend.
    service::expectWholeReply(reply);
    FormReply out{reply.statusCode, reply.body, reply.reasonPhrase, std::nullopt, reply.statusCode == done};
    try {
        const Json body = json::parse(reply.body);
        if (const Json *error = json::find(body, "error"))
            if (const Json *code = json::find(*error, "errorMessage"); code && code->is_string())
                out.errorCode = json::qs(code->get_ref<const std::string &>());
    } catch (const OVFailure &) {
        // Not JSON: no code. The backend's message is text under whatever
        // label its framework gives it; a page is told by what it holds.
        out.webPage = service::isPageText(reply);
    }
    return out;
}

} // namespace

QString staffEmail()
{
    return StaffManager::instance().identity();
}

QString staffRealName()
{
    const auto &staff = StaffManager::instance().staff();
    return staff ? staff->staffRealName : QString();
}

QUrl addressWithUser(const SessionScope &session, const QString &encodedPath, const char *key)
{
    return service::address(encodedPath + QLatin1Char('?') + QLatin1String(key) + QLatin1Char('=') +
                            service::queryValue(session.email()));
}

QCoro::Task<std::optional<QByteArray>> bearerHeader()
{
    std::optional<QString> token;
    try {
        token = co_await AuthService::instance().accessToken();
    } catch (...) {
        // A failed silent sign-in sends the request without the header.
        token.reset();
    }
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return QByteArray("Bearer ") + token->toUtf8();
}

QCoro::Task<FormReply> sendJson(SessionScope session, QByteArray method, QUrl url, Json body, SuccessStatus done, bool withToken)
{
    HttpHeaders headers = service::jsonContentType;
    if (withToken) {
        // The token of whoever is signed in when it comes: once the session
        // has ended it is another account's, and the client sends nothing.
        const std::optional<QByteArray> bearer = co_await bearerHeader();
        if (bearer)
            headers.append({QByteArrayLiteral("Authorization"), *bearer});
    }
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    const HttpResponse reply = co_await httpClient().send(session, method, request, QByteArray::fromStdString(body.dump()));
    co_return formReplyOf(reply, done);
}

QCoro::Task<FormReply> sendUpload(SessionScope session, QUrl url, Json entity, service::UploadFile file, SuccessStatus done)
{
    QHttpMultiPart *parts = service::multipartUpload("entity", QByteArray::fromStdString(entity.dump()), file);
    const HttpResponse reply = co_await httpClient().send(session, QNetworkRequest(url), parts);
    co_return formReplyOf(reply, done);
}

QString failureText(const FormReply &reply, bool reasonWhenEmpty)
{
    // The backend no longer takes the session's token: what helps is signing
    // in again, not the status and the body.
    if (reply.status == 401)
        return kSessionEndedText;
    // Only the body's head is decoded: it may be megabytes.
    QString shown = reasonWhenEmpty && reply.body.isEmpty() ? shownHead(reply.reasonPhrase) : shownHead(reply.body);
    // A page's markup says nothing to the user; what failed is said instead.
    if (reply.webPage)
        shown = OVError::userText(Error(FailureKind::Status, QString(), reply.status));
    return QStringLiteral("Η αποστολή δεν ήταν επιτυχής. Παρουσιάστηκε σφάλμα [%1 / %2]").arg(QString::number(reply.status), shown);
}

} // namespace forms

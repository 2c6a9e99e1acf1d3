#pragma once

// What every backend service shares: building addresses, the staff-name rules,
// sending through the one client, status and charset handling, and turning
// every failure into an Error. A service is then a short table of operations:
//
//   QCoro::Task<Result<QList<City>>> CityService::getCitiesForDropdown()
//   {
//       return service::guarded<QList<City>>([]() -> QCoro::Task<QList<City>> {
//           const auto reply = co_await service::get(kCity, service::address("/city/for_dropdown"));
//           co_return service::readList<City>(service::jsonBody(reply));
//       });
//   }
//
// Lambdas handed to `guarded` must capture by value: the operation returns
// before the request completes.

#include "utils/http_client.h"
#include "utils/json.h"
#include "utils/result.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <functional>

namespace service {

// How a status failure names the service.
enum class MessageShape {
    CodeOnly,    // "<name> API response: <code>"
    WithAddress, // "<name> API response (<address>): <code>"
};

struct ServiceName {
    const char *name;
    MessageShape shape = MessageShape::CodeOnly;
};

// ---- addresses -------------------------------------------------------------

// A value as one path segment: fully percent-encoded, so it can never add a
// segment, a query or a fragment. "", "." and ".." are refused.
QString segment(const QString &value, const QByteArray &keepAsIs = {});
// A value as one query value: fully percent-encoded.
QString queryValue(const QString &value);
// Config::host() followed by an already encoded path (beginning with "/").
QUrl address(const QString &encodedPathAndQuery);

// ---- who a request goes under -------------------------------------------------

// A write's session, or nothing for a read: for the helpers a service shares
// between its reads and its writes. A service's own write operations take a
// SessionScope, so that a write cannot be written without one.
using WriteSession = std::optional<SessionScope>;

// ---- staff-name rules --------------------------------------------------------

enum class StaffRule { A, B, C, Cm, Cp, D, L };

// Puts the staff-name field in place by the rule and returns the body to send.
// Rules A, D and L change the caller's map; the others work on a copy. Throws
// a NotSignedIn failure when the rule needs a name and nobody is signed in.
// A read takes the name of whoever is signed in; a write its session's.
Json applyStaffRule(StaffRule rule, Json &callerMap);
Json applyStaffRule(StaffRule rule, Json &callerMap, const SessionScope &session);
Json applyStaffRule(StaffRule rule, Json &callerMap, const WriteSession &session);
// The signed-in staff name, or nothing.
std::optional<QString> staffName();
// The signed-in staff name; throws a NotSignedIn failure without one.
QString requireStaffName();

// ---- sending -----------------------------------------------------------------

inline const HttpHeaders jsonContentType{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=UTF-8")}};

// Only 200 is success: any other status throws a status failure naming the
// service (and the address, by the service's shape), except a write's other
// success (a 201, a 204), whose outcome is unknown (expectSuccessStatus).
void checkStatus(const ServiceName &service, const HttpResponse &reply, const QUrl &url);
[[noreturn]] void statusFailure(const ServiceName &service, int status, const QUrl &url);

// GET without a body; the reply is checked for 200.
QCoro::Task<HttpResponse> get(ServiceName service, QUrl url, HttpHeaders headers = {});
// POST of a JSON body to a route that only reads (onlyReads); the reply is
// checked for 200. Any other route is refused before anything is sent: it may
// store, so it goes only as a write, with its session.
QCoro::Task<HttpResponse> postQuery(ServiceName service, QUrl url, Json body);
// POST of a JSON body that may store, under the session it was started in;
// the reply is checked for 200.
QCoro::Task<HttpResponse> postJson(SessionScope session, ServiceName service, QUrl url, Json body);
// postQuery for a read, postJson under the session for a write.
QCoro::Task<HttpResponse> postAs(WriteSession session, ServiceName service, QUrl url, Json body);
// Whether a POST to url only reads: a list, a record's detail, a check.
bool onlyReads(const QUrl &url);
// Sends without checking the status (for callers that look at 404 first).
QCoro::Task<HttpResponse> getUnchecked(QUrl url, HttpHeaders headers = {});

// ---- decoding ----------------------------------------------------------------

// The body as UTF-8 bytes, decoded by the charset the reply names: UTF-8,
// Latin-1 or US-ASCII; "application/json" without charset is UTF-8; anything
// else is Latin-1. Bytes invalid in that charset are a format failure.
//
// Every reader here reads through readReplyBody: a write's success that it
// cannot read is of unknown outcome, not a format failure.
QByteArray utf8Body(const HttpResponse &reply);
// A write's text must come with a length: nothing else says it is whole.
QString textBody(const HttpResponse &reply);
// A text that must be a web link (what is recorded and later opened as the
// link of a document): the whole text, bar white space around it, an http or
// https address with a host. Judged by the text, whatever Content-Type the
// reply names: a link labelled text/html is a link, and a page (isPageText),
// a cut or an empty text is a format failure saying so, of unknown outcome
// for a write.
QString linkBody(const HttpResponse &reply, const QString &what);
// A text that must be "true" or "false", in any case, with any line ends and
// spaces around it, whatever Content-Type the reply names: anything else, a
// cut one among them, is a format failure rather than either answer.
bool booleanBody(const HttpResponse &reply, const QString &what);
Json jsonBody(const HttpResponse &reply);
Json jsonObjectBody(const HttpResponse &reply, const QString &notAnObjectMessage = {});
// "<name> API response is not a JSON object."
QString notAnObject(const ServiceName &service);
Json jsonArrayBody(const HttpResponse &reply);
// A write whose reply body nothing reads, since its status tells: the body
// must still be the backend's JSON, or empty with a length that says so. Any
// other (a JSON text cut where the connection closed, a page of some proxy)
// leaves the outcome unknown. Nothing for a read, nor for a failure's status.
void expectWholeReply(const HttpResponse &reply);
// Whether a reply's body is a whole PDF document (isWholePdf), or nothing with
// a length that says so.
bool isWholePdfOrNothing(const HttpResponse &reply);
// The body of a reply that carries a rendered PDF, when it is one by
// isWholePdfOrNothing; anything else is a format failure naming the service
// (for a write, one of unknown outcome: the document may have been made).
QByteArray pdfBody(const ServiceName &service, const HttpResponse &reply);
// Whether a reply's body is a page of markup (a gateway's, a proxy's, a
// sign-in page's) rather than a value or a message: judged by what it holds,
// its first character past white space "<", whatever Content-Type the reply
// names, since frameworks label their plain messages and links text/html. A
// value's reader refuses such a text (linkBody); a failure's text is not
// shown as it is (forms::failureText).
bool isPageText(const HttpResponse &reply);

// Every element of a JSON array read as T::fromJson; each must be an object.
template <typename T>
QList<T> readList(const Json &array)
{
    json::expectArray(array);
    QList<T> out;
    out.reserve(qsizetype(array.size()));
    for (const Json &row : array) {
        json::expectObject(row, QStringLiteral("A list element"));
        out.append(T::fromJson(row));
    }
    return out;
}

// ---- the boundary --------------------------------------------------------------

// Runs an operation and delivers its outcome: Ok with its value, or Error for
// any failure it threw.
template <typename T, typename F>
QCoro::Task<Result<T>> guarded(F operation)
{
    try {
        // Awaited into a named value: g++ 12 mishandles co_await inside a
        // braced initialiser.
        T value = co_await operation();
        co_return Result<T>(Ok<T>{std::move(value)});
    } catch (...) {
        co_return Result<T>(Error::fromCurrentException());
    }
}

// A task that has already failed (a failure found before anything is sent).
template <typename T>
QCoro::Task<Result<T>> failed(Error error)
{
    co_return Result<T>(std::move(error));
}

// Applies the staff-name rule now, before the caller's map can go away, and
// hands the body to send. When the rule fails nothing is sent. A write's
// staff name is its session's.
template <typename T, typename Send>
QCoro::Task<Result<T>> withStaffRule(const WriteSession &session, StaffRule rule, Json &callerMap, Send send)
{
    Json body;
    try {
        body = applyStaffRule(rule, callerMap, session);
    } catch (...) {
        return failed<T>(Error::fromCurrentException());
    }
    return send(std::move(body));
}

template <typename T, typename Send>
QCoro::Task<Result<T>> withStaffRule(StaffRule rule, Json &callerMap, Send send)
{
    return withStaffRule<T>(WriteSession{}, rule, callerMap, std::move(send));
}

} // namespace service

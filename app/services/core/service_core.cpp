/*
 * Gives the services their common steps for talking to the backend: encoding addresses, putting
 * the staff name into request maps, sending GETs and POSTs, and reading replies. Requests leave
 * through the shared HTTP client and, except with getUnchecked, pass checkStatus, which lets only
 * a 200 through. A body reader then turns the bytes into text, JSON, a link, a boolean or a PDF.
 * The public readers wrap their work in readReplyBody; the private ones beneath them decode and
 * throw OVFailure when a body does not fit.
 */
#include "services/core/service_core.h"

#include "models/legacy/staff.h"
#include "utils/config.h"
#include "utils/json_document.h"
#include "utils/utils.h"
#include "utils/whole_pdf.h"

#include <algorithm>

namespace service {

QString segment(const QString &value, const QByteArray &keepAsIs)
{
    // Percent-encoding leaves dots as they are, so "." and ".." would still act as path steps, and
    // an empty value would leave a gap; each could address another route.
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw OVFailure(FailureKind::Plain, QStringLiteral("Invalid value for the request address: \"%1\"").arg(value));
    // A slash inside the value is encoded too, "a/b" becoming "a%2Fb", unless keepAsIs lists it.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, keepAsIs));
}

// Unlike segment(), this accepts an empty value, which cannot change the route. "a&b=c" becomes
// "a%26b%3Dc" and so cannot start a second parameter.
QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Expects its input already encoded, by segment() and queryValue() for the variable parts.
// StrictMode takes only a valid URL, where the tolerant mode would try to mend mistakes.
QUrl address(const QString &encodedPathAndQuery)
{
    return QUrl::fromEncoded((Config::host() + encodedPathAndQuery).toUtf8(), QUrl::StrictMode);
}

// No value means that nobody is signed in, which is not the same as a staff member with an empty
// name.
std::optional<QString> staffName()
{
    const auto &staff = StaffManager::instance().staff();
    if (!staff)
        return std::nullopt;
    return staff->staffName;
}

QString requireStaffName()
{
    if (auto name = staffName())
        return *name;
    throw OVFailure(FailureKind::NotSignedIn, QStringLiteral("No staff member is signed in."));
}

namespace {

// The rule with name standing for the signed-in staff name (or nothing).
Json staffRuleWith(StaffRule rule, Json &callerMap, const std::optional<QString> &name)
{
    // A lambda, so that the failure arises only in a rule that really needs the name: under rule
    // C, a map that already has its "ActiveUser" passes with nobody signed in.
    const auto required = [&name] {
        if (!name)
            throw OVFailure(FailureKind::NotSignedIn, QStringLiteral("No staff member is signed in."));
        return json::str(*name);
    };
    // This changes the caller's own variable under any rule: a null or an array, for example, is
    // replaced by an empty object.
    if (!callerMap.is_object())
        callerMap = Json::object();
    switch (rule) {
    // Overwrites whatever the caller had under the key, in the caller's own map as well as in the
    // result.
    case StaffRule::A:
        callerMap["ActiveUser"] = required();
        return callerMap;
    // Overwrites like A but in a copy, so the caller's map keeps its former value.
    case StaffRule::B: {
        Json copy = callerMap;
        copy["ActiveUser"] = required();
        return copy;
    }
    // Fills the name in only where it is absent or null, and in a copy. A name the caller set
    // stays, even an empty text.
    case StaffRule::C: {
        Json copy = callerMap;
        if (json::absentOrNull(copy, "ActiveUser"))
            copy["ActiveUser"] = required();
        return copy;
    }
    // Fills gaps in a copy as C does, but under "activeUser" with a small a, and with an empty
    // text instead of a failure when there is no name.
    case StaffRule::Cm: {
        Json copy = callerMap;
        if (json::absentOrNull(copy, "activeUser"))
            copy["activeUser"] = json::str(name.value_or(QString()));
        return copy;
    }
    // The same leniency as Cm, under the key "ActiveUser".
    case StaffRule::Cp: {
        Json copy = callerMap;
        if (json::absentOrNull(copy, "ActiveUser"))
            copy["ActiveUser"] = json::str(name.value_or(QString()));
        return copy;
    }
    // Fills gaps as C does, but in the caller's map. If that map is used again, it still carries
    // the first name, even when another staff member has signed in since.
    case StaffRule::D:
        if (json::absentOrNull(callerMap, "ActiveUser"))
            callerMap["ActiveUser"] = required();
        return callerMap;
    // Overwrites in the caller's map as A does, under the key "activeUser".
    case StaffRule::L:
        callerMap["activeUser"] = required();
        return callerMap;
    }
    return callerMap;
}

} // namespace

Json applyStaffRule(StaffRule rule, Json &callerMap)
{
    return staffRuleWith(rule, callerMap, staffName());
}

// Takes the name the session gives, not the one StaffManager holds.
Json applyStaffRule(StaffRule rule, Json &callerMap, const SessionScope &session)
{
    return staffRuleWith(rule, callerMap, session.staffName());
}

// With a session, the name in the body comes from the same session the write goes out under;
// without one it is the name of whoever is signed in now.
Json applyStaffRule(StaffRule rule, Json &callerMap, const WriteSession &session)
{
    return session ? applyStaffRule(rule, callerMap, *session) : applyStaffRule(rule, callerMap);
}

namespace {

QString serviceStatusMessage(const ServiceName &service, int status, const QUrl &url)
{
    const QString name = QString::fromUtf8(service.name);
    // With status 404, CodeOnly gives "City API response: 404"; the other shape puts the encoded
    // address in brackets before the colon.
    return service.shape == MessageShape::CodeOnly
               ? QStringLiteral("%1 API response: %2").arg(name).arg(status)
               : QStringLiteral("%1 API response (%2): %3").arg(name, url.toString(QUrl::FullyEncoded)).arg(status);
}

} // namespace

void statusFailure(const ServiceName &service, int status, const QUrl &url)
{
    throw OVFailure(FailureKind::Status, serviceStatusMessage(service, status, url), status);
}

void checkStatus(const ServiceName &service, const HttpResponse &reply, const QUrl &url)
{
    if (reply.statusCode == 200)
        return;
    // Every service reads 200 as done: a write's other success (a 201 to an
    // insert, after a backend upgrade) may have stored it.
    expectSuccessStatus(reply, 200, serviceStatusMessage(service, reply.statusCode, url));
    // Reached when expectSuccessStatus has not thrown, so that no status other than 200 gets past
    // this function.
    statusFailure(service, reply.statusCode, url);
}

// Leaves the status to the caller: firstAvailable has to see a 404 itself to try its next path.
QCoro::Task<HttpResponse> getUnchecked(QUrl url, HttpHeaders headers)
{
    co_return co_await httpClient().get(url, headers);
}

// The parameters are held by value because the service name and the address are needed again after
// the wait, for the failure text.
QCoro::Task<HttpResponse> get(ServiceName service, QUrl url, HttpHeaders headers)
{
    HttpResponse reply = co_await httpClient().get(url, headers);
    checkStatus(service, reply, url);
    co_return reply;
}

bool onlyReads(const QUrl &url)
{
    // The backend's POST routes that store nothing. Any other POST may store,
    // so its lost reply is told as a write whose outcome is unknown.
    const QString path = url.path();
    // Only the last path segment counts, and the query is not part of it. A path ending in
    // "/list/" has an empty last segment and is therefore treated as one that may store.
    const QString last = path.section(QLatin1Char('/'), -1);
    return last == QLatin1String("list") || last == QLatin1String("detail") || last == QLatin1String("validate_amka") ||
           path.endsWith(QLatin1String("/acquireImage"));
}

QCoro::Task<HttpResponse> postQuery(ServiceName service, QUrl url, Json body)
{
    // A route that may store never goes as a read: a read is asked again on
    // a new connection, and leaves under no session.
    if (!onlyReads(url))
        throw OVFailure(FailureKind::Plain, QStringLiteral("Not sent: %1 may store, and went without its session").arg(url.path()));
    HttpResponse reply = co_await httpClient().postQuery(url, jsonContentType, QByteArray::fromStdString(body.dump()));
    checkStatus(service, reply, url);
    co_return reply;
}

// The session alone decides: with one, any address goes out as a write; without one, postQuery
// refuses an address that onlyReads does not list. Not a coroutine itself, it passes its values on
// to the one it picks.
QCoro::Task<HttpResponse> postAs(WriteSession session, ServiceName service, QUrl url, Json body)
{
    if (session)
        return postJson(*session, service, std::move(url), std::move(body));
    return postQuery(service, std::move(url), std::move(body));
}

// Does not ask onlyReads, so even a "list" route is sent as a write when it comes with a session.
QCoro::Task<HttpResponse> postJson(SessionScope session, ServiceName service, QUrl url, Json body)
{
    HttpResponse reply = co_await httpClient().post(session, url, jsonContentType, QByteArray::fromStdString(body.dump()));
    checkStatus(service, reply, url);
    co_return reply;
}

namespace {

enum class Charset { Utf8, Latin1, Ascii };

// Works out how to decode a body from its Content-Type. "text/html; charset=UTF-8" gives Utf8,
// "application/json" alone gives Utf8, and "text/plain" alone or no header gives Latin1.
Charset charsetOf(const HttpResponse &reply)
{
    const QByteArray contentType = reply.header(QByteArrayLiteral("Content-Type"));
    if (contentType.isEmpty())
        return Charset::Latin1;
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray name = param.mid(eq + 1).trimmed().toLower();
        // The parameter may be quoted, as in charset="utf-8". The size test keeps a lone quote
        // from counting as both the opening and the closing one.
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        if (name == "utf-8" || name == "utf8")
            return Charset::Utf8;
        if (name == "iso-8859-1" || name == "latin1" || name == "latin-1" || name == "l1" || name == "iso_8859-1")
            return Charset::Latin1;
        if (name == "us-ascii" || name == "ascii")
            return Charset::Ascii;
        // An unknown charset name ends the search as Latin1, in which every byte has a meaning, so
        // decoding cannot fail.
        return Charset::Latin1;
    }
    return mediaType == "application/json" ? Charset::Utf8 : Charset::Latin1;
}

} // namespace

namespace {

// The readers below, before the rule of a write's unreadable reply.
QByteArray serviceUtf8Of(const HttpResponse &reply)
{
    // Whatever the reply's charset, the result is UTF-8 or a failure.
    switch (charsetOf(reply)) {
    case Charset::Utf8:
        if (!QUtf8StringView(reply.body).isValidUtf8())
            json::formatFailure(QStringLiteral("The reply is not valid UTF-8."));
        return reply.body;
    // ASCII is a subset of UTF-8, so once no byte is above 0x7F the body can be returned
    // unchanged.
    case Charset::Ascii:
        for (char c : reply.body)
            if (static_cast<unsigned char>(c) > 0x7F)
                json::formatFailure(QStringLiteral("The reply is not valid US-ASCII."));
        return reply.body;
    case Charset::Latin1:
        // Real conversion: the single byte E9 becomes the two bytes C3 A9.
        return QString::fromLatin1(reply.body).toUtf8();
    }
    return reply.body;
}

Json serviceJsonOf(const HttpResponse &reply)
{
    if (charsetOf(reply) != Charset::Utf8)
        return json::parseDocument(serviceUtf8Of(reply));
    // A byte sequence that is not UTF-8 is not JSON either, so the reader
    // checks the text as it reads; the separate pass over the whole body
    // only names the fault when the reading failed.
    try {
        return json::parseDocument(reply.body);
    } catch (const OVFailure &) {
        // Called only for its check: it throws the charset message if the bytes are at fault. If
        // they are valid UTF-8 it returns, and the parser's own failure goes on.
        serviceUtf8Of(reply);
        throw;
    }
}

// An empty message keeps the detailed failure of the parser or of expectObject. Any other message
// replaces both, so a caller gets one text whether the body was broken JSON or, say, an array.
Json serviceObjectOf(const HttpResponse &reply, const QString &notAnObjectMessage)
{
    Json parsed;
    try {
        parsed = serviceJsonOf(reply);
    } catch (const OVFailure &) {
        if (notAnObjectMessage.isEmpty())
            throw;
        json::formatFailure(notAnObjectMessage);
    }
    if (!parsed.is_object()) {
        if (notAnObjectMessage.isEmpty())
            json::expectObject(parsed);
        json::formatFailure(notAnObjectMessage);
    }
    return parsed;
}

} // namespace

QByteArray utf8Body(const HttpResponse &reply)
{
    return readReplyBody(reply, [&reply] { return serviceUtf8Of(reply); });
}

QString textBody(const HttpResponse &reply)
{
    return readReplyBody(reply, [&reply] {
        // A text has no end of its own: a write's text that no length framed
        // may have been cut where the connection happened to close.
        if (reply.write && !reply.framed)
            json::formatFailure(QStringLiteral("The reply's text came without a length, so it may be cut."));
        return QString::fromUtf8(serviceUtf8Of(reply));
    });
}

QString linkBody(const HttpResponse &reply, const QString &what)
{
    return readReplyBody(reply, [&reply, &what] {
        // Trimming comes first, so a line end after the link is accepted, while any space still
        // found below lies inside the text and is refused.
        const QString text = textBody(reply).trimmed();
        // Asked before the link test so that an HTML page gets its own message instead of being
        // quoted as a bad link.
        if (isPageText(reply))
            json::formatFailure(QStringLiteral("%1 response is a web page, not a web link.").arg(what));
        if (!Utils::isWebLink(text) || std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }))
            json::formatFailure(QStringLiteral("%1 response is not a web link: \"%2\"").arg(what, text.left(80)));
        return text;
    });
}

bool booleanBody(const HttpResponse &reply, const QString &what)
{
    return readReplyBody(reply, [&reply, &what] {
        // A line end or a space around the word is how many frameworks write
        // a plain answer; the word itself must be whole.
        const QString text = textBody(reply).trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        // Anything but the two words fails rather than counting as false: "TRUE" followed by a
        // line end is true, but "1", "no" and an empty body are failures.
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
            json::formatFailure(QStringLiteral("%1 response is neither true nor false: \"%2\"").arg(what, text.left(80)));
        return false;
    });
}

Json jsonBody(const HttpResponse &reply)
{
    return readReplyBody(reply, [&reply] { return serviceJsonOf(reply); });
}

// Builds the message in one place for callers of jsonObjectBody, for example "City API response is
// not a JSON object."
QString notAnObject(const ServiceName &service)
{
    return QString::fromUtf8(service.name) + QStringLiteral(" API response is not a JSON object.");
}

Json jsonObjectBody(const HttpResponse &reply, const QString &notAnObjectMessage)
{
    return readReplyBody(reply, [&reply, &notAnObjectMessage] { return serviceObjectOf(reply, notAnObjectMessage); });
}

// Checks only that the outer value is an array; whether its elements fit is left to the caller.
Json jsonArrayBody(const HttpResponse &reply)
{
    return readReplyBody(reply, [&reply] {
        Json parsed = serviceJsonOf(reply);
        json::expectArray(parsed);
        return parsed;
    });
}

// For writes whose reply content is not otherwise read: the body is parsed and the value dropped,
// just to notice a reply that was cut off. Reads and statuses outside 200 to 299 are let through.
void expectWholeReply(const HttpResponse &reply)
{
    // A failure's body is its message, read or not by its caller.
    if (!reply.write || reply.statusCode < 200 || reply.statusCode > 299)
        return;
    readReplyBody(reply, [&reply] {
        // A framed empty body is complete as it stands; an unframed one could be a reply that
        // broke off early, so it goes on to the JSON reader.
        if (reply.body.isEmpty() && reply.framed)
            return;
        serviceJsonOf(reply);
    });
}

// "Nothing" is accepted only when the reply was framed, since an unframed empty body may be a lost
// document.
bool isWholePdfOrNothing(const HttpResponse &reply)
{
    if (reply.body.isEmpty())
        return reply.framed;
    return isWholePdf(reply.body);
}

// Callers must expect an empty array: a framed empty reply passes the check and is returned as it
// is.
QByteArray pdfBody(const ServiceName &service, const HttpResponse &reply)
{
    return readReplyBody(reply, [&service, &reply] {
        if (!isWholePdfOrNothing(reply))
            json::formatFailure(QString::fromUtf8(service.name) + QStringLiteral(" response is not a whole PDF document."));
        return reply.body;
    });
}

// Leading whitespace is skipped, so a line end before "<html>" still counts as a page. Any other
// markup, such as XML, counts too, and an empty body does not.
bool isPageText(const HttpResponse &reply)
{
    // Markup begins with "<" in every charset a reply names, so the bytes tell.
    return QByteArrayView(reply.body).trimmed().startsWith('<');
}

} // namespace service

#include "services/legacy/legacy_read.h"

#include "services/core/service_core.h"
#include "utils/json_document.h"
#include "utils/shown_text.h"

namespace legacy {

namespace {

// The backend's error text travels with the reply's status and its own kind,
// so that the communication text never replaces it.
[[noreturn]] void legacyRefusal(const QString &message, int status)
{
    throw OVFailure(FailureKind::Plain, message, status);
}

void legacyStatus(LegacyShape shape, const HttpResponse &reply)
{
    if (reply.statusCode == 200)
        return;
    if (reply.statusCode == 412)
        throw OVFailure(FailureKind::Status, QStringLiteral("API response: 412"), 412);
    // The body is shown to the user: only its head is decoded.
    const QString message = shape == LegacyShape::Data ? communicationProblem() : shownHead(reply.body);
    throw OVFailure(FailureKind::Status, message, reply.statusCode);
}

// The rows of a page or a detail: "json" is text that holds an array of objects.
template <typename J>
LegacyRows legacyRows(const J &entity)
{
    const auto rowsText = entity.find("json");
    if (rowsText == entity.end() || rowsText->is_null())
        return LegacyRows::array();
    if (!rowsText->is_string())
        json::formatFailure(QStringLiteral("\"json\" is not a text"));
    const std::string &text = rowsText->template get_ref<const std::string &>();
    LegacyRows rows = json::parseUnordered(text.data(), text.data() + text.size(), QStringLiteral("\"json\""));
    if (!rows.is_array())
        json::formatFailure(QStringLiteral("\"json\" does not hold a list of rows"));
    for (const auto &row : rows)
        if (!row.is_object())
            json::formatFailure(QStringLiteral("A row is not a JSON object."));
    return rows;
}

// The total as sent, 64-bit: never cut or wrapped; past 64 bits it fails.
template <typename J>
qint64 legacyTotal(const J &entity)
{
    const auto total = entity.find("totalRecords");
    if (total == entity.end() || total->is_null())
        return 0;
    if (const std::optional<qint64> n = json::exactInteger(*total, "totalRecords"))
        return *n;
    json::formatFailure(QStringLiteral("\"totalRecords\" is not an integer"));
}

// The refusal inside a 200 reply, for either kind of document.
template <typename J>
std::optional<QString> legacyErrorText(const J &body)
{
    const auto error = body.find("error");
    if (error == body.end() || !error->is_object())
        return std::nullopt;
    const auto message = error->find("errorMessage");
    if (message == error->end() || message->is_null())
        return std::nullopt;
    if (message->is_string())
        return shownHead(QByteArrayView(message->template get_ref<const std::string &>()));
    return shownHead(QByteArrayView(message->dump()));
}

// A page or a detail: the envelope is read without keeping key order.
LegacyReply legacyPage(LegacyShape shape, const HttpResponse &reply)
{
    const QByteArray utf8 = service::utf8Body(reply);
    const LegacyRows body = json::parseUnordered(utf8.constData(), utf8.constData() + utf8.size(), QStringLiteral("The reply"));
    LegacyReply out;
    const auto entity = body.is_object() ? body.find("responseEntity") : body.end();
    if (entity == body.end() || entity->is_null()) {
        if (const auto message = body.is_object() ? legacyErrorText(body) : std::nullopt)
            legacyRefusal(*message, reply.statusCode);
        return out;
    }
    if (!entity->is_object())
        json::formatFailure(QStringLiteral("\"responseEntity\" is not a JSON object."));
    if (shape == LegacyShape::Page)
        out.totalRecords = legacyTotal(*entity);
    out.rows = legacyRows(*entity);
    return out;
}

} // namespace

QString communicationProblem()
{
    return QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");
}

LegacyReply readLegacy(LegacyShape shape, const HttpResponse &reply)
{
    legacyStatus(shape, reply);
    if (shape != LegacyShape::Data)
        return legacyPage(shape, reply);
    Json body = service::jsonBody(reply);
    const Json *entity = json::find(body, "responseEntity");
    if (!entity || entity->is_null()) {
        if (const auto message = body.is_object() ? legacyErrorText(body) : std::nullopt)
            legacyRefusal(*message, reply.statusCode);
        json::formatFailure(QStringLiteral("The reply holds neither \"responseEntity\" nor an error."));
    }
    LegacyReply out;
    // The parsed reply is ours: its entity (a whole list, often) moves out.
    out.data = std::move(*body.find("responseEntity"));
    return out;
}

void rethrowAsCommunicationProblem()
{
    try {
        throw;
    } catch (const OVFailure &f) {
        if (f.status() == 412 || f.kind() == FailureKind::Plain)
            throw;
        throw OVFailure(f.kind(), communicationProblem(), f.status());
    } catch (...) {
        throw OVFailure(FailureKind::Unexpected, communicationProblem());
    }
}

QCoro::Task<Json> getLegacyData(QUrl url)
{
    try {
        const HttpResponse reply = co_await httpClient().get(url);
        LegacyReply read = readLegacy(LegacyShape::Data, reply);
        co_return std::move(read.data);
    } catch (...) {
        rethrowAsCommunicationProblem();
    }
}

} // namespace legacy

#include "services/legacy/legacy_read.h"

#include "services/core/service_core.h"

namespace legacy {

namespace {

// The backend's own refusal inside a 200 reply: error.errorMessage as text.
std::optional<QString> legacyErrorMessage(const Json &body)
{
    const Json *error = json::find(body, "error");
    if (!error || !error->is_object())
        return std::nullopt;
    const Json *message = json::find(*error, "errorMessage");
    if (!message || message->is_null())
        return std::nullopt;
    return json::textForm(*message);
}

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
    const QString message = shape == LegacyShape::Data ? communicationProblem() : QString::fromUtf8(reply.body);
    throw OVFailure(FailureKind::Status, message, reply.statusCode);
}

// The rows of a page or a detail: "json" is text that holds an array of objects.
Json legacyRows(const Json &entity)
{
    const Json *rowsText = json::find(entity, "json");
    if (!rowsText || rowsText->is_null())
        return Json::array();
    if (!rowsText->is_string())
        json::formatFailure(QStringLiteral("\"json\" is not a text"));
    const std::string &text = rowsText->get_ref<const std::string &>();
    Json rows = json::parse(text.data(), text.data() + text.size());
    if (!rows.is_array())
        json::formatFailure(QStringLiteral("\"json\" does not hold a list of rows"));
    for (const Json &row : rows)
        json::expectObject(row, QStringLiteral("A row"));
    return rows;
}

int legacyTotal(const Json &entity)
{
    const Json *total = json::find(entity, "totalRecords");
    if (!total || total->is_null())
        return 0;
    if (!total->is_number_integer())
        json::formatFailure(QStringLiteral("\"totalRecords\" is not an integer"));
    return total->get<int>();
}

} // namespace

QString communicationProblem()
{
    return QStringLiteral("Πρόβλημα επικοινωνίας με τον server. Δοκιμάστε αργότερα.");
}

LegacyReply readLegacy(LegacyShape shape, const HttpResponse &reply)
{
    legacyStatus(shape, reply);
    const Json body = service::jsonBody(reply);
    LegacyReply out;
    const Json *entity = json::find(body, "responseEntity");
    if (!entity || entity->is_null()) {
        if (const auto message = legacyErrorMessage(body))
            legacyRefusal(*message, reply.statusCode);
        if (shape == LegacyShape::Data)
            json::formatFailure(QStringLiteral("The reply holds neither \"responseEntity\" nor an error."));
        return out;
    }
    if (shape == LegacyShape::Data) {
        out.data = *entity;
        return out;
    }
    json::expectObject(*entity, QStringLiteral("\"responseEntity\""));
    if (shape == LegacyShape::Page)
        out.totalRecords = legacyTotal(*entity);
    out.rows = legacyRows(*entity);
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

/*
 * Fetches the doctor lookup, the paged register and one doctor's detail, and stores a doctor. The
 * three calls that take a map put the staff name into it by rule A before returning, then send
 * their own copy of the body. Replies are checked field by field, and a failed check throws
 * through doctorFailure, which the surrounding guarded call turns into an Error.
 */
#include "services/doctor_service.h"

#include "services/core/lookup.h"
#include "services/entity_call.h"

namespace {
const service::ServiceName kDoctorService{"Doctor", service::MessageShape::WithAddress};

[[noreturn]] void doctorFailure(const QString &message) { json::formatFailure(message); }

// Reads a required integer by way of its text form, so a field whose text is "12" gives 12. A
// missing or null field and a text that does not parse throw different messages, the second
// quoting the text.
qint64 parseIntField(const Json &metrics, const char *key)
{
    const Json *v = json::find(metrics, key);
    if (!v || v->is_null())
        doctorFailure(QStringLiteral("Doctor API response missing %1.").arg(QString::fromUtf8(key)));
    const QString text = json::textForm(*v).value_or(QString());
    const auto parsed = DropdownRecord::parseInteger(text);
    if (!parsed)
        doctorFailure(QStringLiteral("Doctor API response invalid %1: %2").arg(QString::fromUtf8(key), text));
    return *parsed;
}

// Copies the rows out of the reply. An absent or null value counts as no rows, but any other value
// that is not an array throws, and a single row that is not an object fails the whole list.
QList<Json> parseDataRows(const Json *value)
{
    QList<Json> rows;
    if (!value || value->is_null())
        return rows;
    if (!value->is_array())
        doctorFailure(QStringLiteral("Doctor API response invalid Data payload."));
    rows.reserve(qsizetype(value->size()));
    for (const Json &row : *value) {
        if (!row.is_object())
            doctorFailure(QStringLiteral("Doctor API response Data row is not an object."));
        rows.append(row);
    }
    return rows;
}
} // namespace

QCoro::Task<Result<QList<Doctor>>> DoctorService::getDoctorsForDropdown()
{
    return service::lookupList<Doctor>(kDoctorService, QStringLiteral("/doctor/for_dropdown"));
}

QCoro::Task<Result<DoctorList>> DoctorService::getDoctorsList(Json &filter)
{
    return service::sendWithStaff<DoctorList>(service::StaffRule::A, filter, [](Json sent) -> QCoro::Task<DoctorList> {
        const HttpResponse reply = co_await service::postQuery(kDoctorService, service::address(QStringLiteral("/doctors/list")), sent);
        // Kept in a named value because the metrics pointer and the rows below are looked up
        // inside it.
        const Json parsed = service::jsonObjectBody(reply);
        const Json *metrics = json::find(parsed, "Metrics");
        if (!metrics || !metrics->is_object())
            doctorFailure(QStringLiteral("Doctor list response missing Metrics."));
        DoctorList list;
        list.totalMatches = parseIntField(*metrics, "TotalMatches");
        list.totalPages = parseIntField(*metrics, "PageCount");
        list.doctors = parseDataRows(json::find(parsed, "Data"));
        co_return list;
    });
}

QCoro::Task<Result<Json>> DoctorService::getDoctor(Json &filter)
{
    return service::sendWithStaff<Json>(service::StaffRule::A, filter, [](Json sent) -> QCoro::Task<Json> {
        const HttpResponse reply = co_await service::postQuery(kDoctorService, service::address(QStringLiteral("/doctors/detail")), sent);
        // The parsed reply is a temporary that lives only to the end of this statement. That is
        // enough, since parseDataRows returns copies and no pointer into the reply is kept.
        const QList<Json> rows = parseDataRows(json::find(service::jsonObjectBody(reply), "Data"));
        co_return rows.isEmpty() ? Json::object() : rows.first();
    });
}

QCoro::Task<Result<Json>> DoctorService::storeDoctor(SessionScope session, Json &body)
{
    return service::sendWithStaff<Json>(session, service::StaffRule::A, body, [session](Json sent) -> QCoro::Task<Json> {
        const HttpResponse reply = co_await service::postJson(session, kDoctorService, service::address(QStringLiteral("/doctors")), sent);
        // The ResultCode check runs inside readReplyBody, so a successful write whose reply lacks
        // the code is of unknown outcome, as one with an unreadable body is, rather than a plain
        // format failure.
        co_return readReplyBody(reply, [&reply] {
            Json parsed = service::jsonObjectBody(reply);
            const Json *code = json::find(parsed, "ResultCode");
            if (!code || code->is_null())
                doctorFailure(QStringLiteral("Doctor store response missing ResultCode."));
            return parsed;
        });
    });
}

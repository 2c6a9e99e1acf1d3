/*
 * Creates a note PDF and counts existing ones, both as coroutines run by service::guarded.
 * Creation passes the request through the staff rule, posts the resulting body under the session
 * and takes the reply through pdfBody. The count is a GET without a session whose text must be an
 * integer.
 */
#include "services/note_pdf_service.h"

#include "models/grid/grid_envelope.h"
#include "services/core/grid_call.h"

namespace {
const service::ServiceName kNotePdfService{"NotePdf", service::MessageShape::CodeOnly};
} // namespace

QCoro::Task<Result<QByteArray>> NotePdfService::createNotePdf(SessionScope session, Json &request)
{
    return service::withStaffRule<QByteArray>(session, service::StaffRule::L, request, [session](Json body) {
        return service::guarded<QByteArray>([session, body]() -> QCoro::Task<QByteArray> {
            const HttpResponse reply = co_await service::postJson(session, kNotePdfService, service::address(QStringLiteral("/notePdf/createNotePdf")), body);
            co_return service::pdfBody(kNotePdfService, reply);
        });
    });
}

QCoro::Task<Result<qint64>> NotePdfService::numberOfNotePdfs(const QString &hospId)
{
    return service::guarded<qint64>([hospId]() -> QCoro::Task<qint64> {
        const QUrl url = service::address(QStringLiteral("/notePdf/numberOfNotePdfs/") + service::segment(hospId));
        const HttpResponse reply = co_await service::get(kNotePdfService, url);
        const auto count = grid::parseInteger(service::textBody(reply));
        // Text that does not parse as an integer is a failure, so the caller cannot mistake it for
        // a count of zero.
        if (!count)
            throw OVFailure(FailureKind::Plain, QStringLiteral("NotePdf invalid response"));
        co_return *count;
    });
}

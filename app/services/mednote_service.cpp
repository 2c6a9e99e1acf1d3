#include "services/mednote_service.h"

#include "services/core/grid_call.h"

namespace {
const service::ServiceName kGrid{"W4", service::MessageShape::WithAddress};
const service::ServiceName kLink{"Mednote", service::MessageShape::WithAddress};
} // namespace

QCoro::Task<Result<QString>> MednoteService::createMednoteLink(SessionScope session, const QString &fileName)
{
    return service::guarded<QString>([session, fileName]() -> QCoro::Task<QString> {
        const QUrl url = service::address(QStringLiteral("/mednote/n32/createMednoteLink?filename=") + service::queryValue(fileName));
        static const HttpHeaders headers{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=UTF-8")}};
        const HttpResponse reply = co_await httpClient().post(session, url, headers, QByteArray());
        service::checkStatus(kLink, reply, url);
        // The backend answers the link as plain text, under whatever label its
        // framework gives it. It is recorded and linked to the stay for good:
        // only a whole link is taken, and any other text (a proxy's page) says
        // the note may have been made all the same.
        co_return service::linkBody(reply, QStringLiteral("Mednote link"));
    });
}

QCoro::Task<Result<W4Envelope>> MednoteService::_postEnvelope(std::optional<SessionScope> session, const QString &path, const Json &request)
{
    Json copy = request;
    return service::postGrid<W4Envelope>(session, kGrid, service::StaffRule::Cm, path, copy);
}

QCoro::Task<Result<W4Envelope>> MednoteService::getMednoteList(const Json &request)
{
    return _postEnvelope(std::nullopt, QStringLiteral("/mednote/w4/list"), request);
}

QCoro::Task<Result<W4Envelope>> MednoteService::getMednoteDetail(const Json &request)
{
    return _postEnvelope(std::nullopt, QStringLiteral("/mednote/w4/detail"), request);
}

QCoro::Task<Result<W4Envelope>> MednoteService::createMednote(SessionScope session, const Json &request)
{
    return _postEnvelope(session, QStringLiteral("/mednote/w4"), request);
}

QCoro::Task<Result<W4Envelope>> MednoteService::updateMednote(SessionScope session, const Json &request)
{
    return _postEnvelope(session, QStringLiteral("/mednote/w4/update"), request);
}

QCoro::Task<Result<W4Envelope>> MednoteService::softDeleteMednote(SessionScope session, const Json &request)
{
    return _postEnvelope(session, QStringLiteral("/mednote/w4/soft-delete"), request);
}

QCoro::Task<Result<W4Envelope>> MednoteService::restoreMednote(SessionScope session, const Json &request)
{
    return _postEnvelope(session, QStringLiteral("/mednote/w4/restore"), request);
}

QCoro::Task<Result<W4Data>> MednoteService::getW4Data()
{
    // Only "errorMessage" counts; without an entity object the reader fails.
    return service::fetchBootstrap<W4Data>(kGrid, QStringLiteral("/screen/w4/data"),
                                           {.onlyWithoutRootEnums = false, .messageFallback = false});
}

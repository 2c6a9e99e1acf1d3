/*
 * Runs the mail-log grid's calls. The reads, the create and the update all end in _postEnvelope,
 * which posts a copy of the caller's body under staff rule C; the reads go without a session. The
 * update first obtains the passkey from the user's settings and places it in the body, and stops
 * before any request if that fails.
 */
#include "services/mailer_service.h"

#include "services/core/grid_call.h"
#include "utils/config.h"

#include <QRegularExpression>

namespace {
const service::ServiceName kMailerService{"Mailer", service::MessageShape::WithAddress};

// The body with "UpdatePasskey" right after "mailer" (or where the caller had
// it), the rest in the caller's order.
Json withPasskey(const Json &request, qint64 passkey)
{
    // A request that is not an object is replaced by one that holds only the passkey.
    if (!request.is_object())
        return Json{{"UpdatePasskey", passkey}};
    // Assigning to an existing key keeps its position and overwrites the caller's value, so the
    // configured passkey wins.
    if (request.contains("UpdatePasskey")) {
        Json body = request;
        body["UpdatePasskey"] = passkey;
        return body;
    }
    Json body = Json::object();
    bool placed = false;
    // Keys "id", "mailer", "notes" come out as "id", "mailer", "UpdatePasskey", "notes". Without
    // "mailer" the passkey goes last.
    for (const auto &[key, value] : request.items()) {
        body[key] = value;
        if (key == "mailer") {
            body["UpdatePasskey"] = passkey;
            placed = true;
        }
    }
    if (!placed)
        body["UpdatePasskey"] = passkey;
    return body;
}
} // namespace

// The environment variable wins over the preference. Both are trimmed, so a variable of blanks
// counts as unset and the preference is tried.
qint64 MailerService::updatePasskey()
{
    QString value = qEnvironmentVariable(passkeyEnvironmentVariable).trimmed();
    if (value.isEmpty())
        value = Config::preferences().getString(passkeyPreferenceKey).value_or(QString()).trimmed();
    if (value.isEmpty())
        throw OVFailure(FailureKind::Plain,
                        QStringLiteral("Λείπει η ρύθμιση %1 (κωδικός εγγραφής αλληλογραφίας): ορίστε τη μεταβλητή "
                                       "περιβάλλοντος %1 ή την προτίμηση «%2». Δεν στάλθηκε τίποτα.")
                            .arg(QString::fromLatin1(passkeyEnvironmentVariable), passkeyPreferenceKey));
    // Exactly seven ASCII digits pass, so the conversion below can neither fail nor overflow. A
    // sign, a separator or an eighth digit is refused.
    static const QRegularExpression sevenDigits(QStringLiteral("^[0-9]{7}$"));
    if (!sevenDigits.match(value).hasMatch())
        throw OVFailure(FailureKind::Plain,
                        QStringLiteral("Η ρύθμιση %1 δεν είναι επταψήφιος αριθμός. Δεν στάλθηκε τίποτα.")
                            .arg(QString::fromLatin1(passkeyEnvironmentVariable)));
    return value.toLongLong();
}

// The body is taken by value, which leaves the caller's request unchanged whatever the grid call
// adds.
QCoro::Task<Result<W57Envelope>> MailerService::_postEnvelope(std::optional<SessionScope> session, const QString &path, Json copy)
{
    return service::postGrid<W57Envelope>(session, kMailerService, service::StaffRule::C, path, copy);
}

QCoro::Task<Result<W57Envelope>> MailerService::getW57List(const Json &request)
{
    return _postEnvelope(std::nullopt, QStringLiteral("/mailer/w57/list"), request);
}

QCoro::Task<Result<W57Envelope>> MailerService::getW57Detail(const Json &request)
{
    return _postEnvelope(std::nullopt, QStringLiteral("/mailer/w57/detail"), request);
}

QCoro::Task<Result<W57Envelope>> MailerService::createW57Mailer(SessionScope session, const Json &request)
{
    return _postEnvelope(session, QStringLiteral("/mailer/w57"), request);
}

QCoro::Task<Result<W57Envelope>> MailerService::updateW57Mailer(SessionScope session, const Json &request)
{
    qint64 passkey = 0;
    // This method is no coroutine, so an exception would escape at the call itself. Catching it
    // here lets callers find a missing passkey in the awaited Result, like other failures.
    try {
        passkey = updatePasskey();
    } catch (...) {
        return service::failed<W57Envelope>(Error::fromCurrentException());
    }
    return _postEnvelope(session, QStringLiteral("/mailer/w57/update"), withPasskey(request, passkey));
}

QCoro::Task<Result<W57Data>> MailerService::getW57Data()
{
    return service::fetchBootstrap<W57Data>(kMailerService, QStringLiteral("/screen/w57/data"),
                                            {.onlyWithoutRootEnums = false, .messageFallback = true});
}

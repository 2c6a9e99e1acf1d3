/*
 * Turns the bytes that come from outside into the kit's structs, and the remembered sign-in into
 * bytes and back. The JSON readers share one entry that accepts only a well-formed object of
 * limited depth, then pick out fields that fall back to an empty text or a default lifetime. The
 * stored record is a FlatBuffer, which is verified before a field of it is read. Failure shows as
 * nothing or as an empty error code.
 */
#include "auth_replies.h"

#include "orv_json_bound.h"
#include "sign_in_record_generated.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orv::auth {

namespace {

// The depth is checked before the parser sees the body. An empty body, broken JSON and a top-level
// array all give nothing.
std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    // Qt's reader has a bound of its own, deeper than the client's.
    if (!orv::jsonWithinDepth(body.constData(), body.constData() + body.size()))
        return std::nullopt;
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// A field that is absent or not a text reads as empty, so callers test for emptiness only.
QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// "expires_in" comes as a number from Google and as a text from the identity
// service. No token lives beyond a year or less than nothing: such a lifetime
// is the fallback, never a number that overflows the expiry time.
qint64 seconds(const QJsonObject &o, const char *key, qint64 fallback)
{
    constexpr double kLongest = 365.0 * 24 * 3600;
    const auto v = o.value(QLatin1String(key));
    bool ok = v.isDouble();
    // A text must be a whole number: "3599" gives 3599, while "" and "abc" clear ok and lead to
    // the fallback. An absent field takes the same path, as its text is empty.
    const double n = ok ? v.toDouble() : double(v.toString().toLongLong(&ok));
    // The range is tested on the double before the cast, since casting a value too large for
    // qint64 is undefined. So -5 and 1e300 give the fallback, 0 is kept, and 3599.7 becomes 3599.
    return ok && n >= 0 && n <= kLongest ? qint64(n) : fallback;
}

// A FlatBuffers text field that was not written comes back as a null pointer, which becomes an
// empty text here.
QString fbText(const flatbuffers::String *s)
{
    return s ? QString::fromUtf8(s->c_str(), qsizetype(s->size())) : QString();
}

} // namespace

// Any JSON object is accepted, even {}, which gives three empty texts and 3600 seconds. The caller
// must check that the token it needs is there.
std::optional<TokenReply> readTokenReply(const QByteArray &body)
{
    const auto o = jsonObject(body);
    if (!o)
        return std::nullopt;
    return TokenReply{text(*o, "id_token"), text(*o, "access_token"), text(*o, "refresh_token"),
                      seconds(*o, "expires_in", 3600)};
}

std::optional<AccountReply> readAccountReply(const QByteArray &body)
{
    const auto o = jsonObject(body);
    // These three are required; the e-mail, name and photo may be empty.
    if (!o || text(*o, "localId").isEmpty() || text(*o, "idToken").isEmpty() || text(*o, "refreshToken").isEmpty())
        return std::nullopt;
    const QString provider = text(*o, "providerId");
    return AccountReply{AuthUser{text(*o, "localId"), text(*o, "email"), text(*o, "displayName"), text(*o, "photoUrl"),
                                 provider.isEmpty() ? QStringLiteral("google.com") : provider},
                        text(*o, "idToken"), text(*o, "refreshToken"), seconds(*o, "expiresIn", 3600)};
}

QString replyErrorCode(const QByteArray &body)
{
    const auto o = jsonObject(body);
    if (!o)
        return {};
    const auto e = o->value(QStringLiteral("error"));
    // An "error" that is neither a text nor an object ends as an empty object below, and so as an
    // empty code.
    if (e.isString())
        return safeErrorCode(e.toString());
    return safeErrorCode(e.toObject().value(QStringLiteral("message")).toString());
}

QByteArray writeSignInRecord(const SignInRecord &s)
{
    flatbuffers::FlatBufferBuilder b(1024);
    const auto str = [&](const QString &v) { return b.CreateString(v.toStdString()); };
    // Every string is created before the table builder starts, because FlatBuffers does not allow
    // a string to be built inside an open table.
    const auto project = str(s.projectId), uid = str(s.user.uid), email = str(s.user.email),
               name = str(s.user.displayName), photo = str(s.user.photoUrl), provider = str(s.user.providerId),
               idToken = str(s.idToken), refresh = str(s.refreshToken), access = str(s.googleAccessToken),
               googleRefresh = str(s.googleRefreshToken);
    fb::SignInRecordBuilder rb(b);
    rb.add_version(1);
    rb.add_project_id(project);
    rb.add_uid(uid);
    rb.add_email(email);
    rb.add_display_name(name);
    rb.add_photo_url(photo);
    rb.add_provider_id(provider);
    rb.add_id_token(idToken);
    rb.add_refresh_token(refresh);
    rb.add_id_token_expires_at(s.idTokenExpiresAt);
    rb.add_google_access_token(access);
    rb.add_google_access_expires_at(s.googleAccessExpiresAt);
    rb.add_google_refresh_token(googleRefresh);
    // The generated finish function also writes the file identifier that readSignInRecord has
    // verified.
    fb::FinishSignInRecordBuffer(b, rb.Finish());
    // Copies the bytes out, since the builder owns its buffer and frees it on return.
    return QByteArray(reinterpret_cast<const char *>(b.GetBufferPointer()), qsizetype(b.GetSize()));
}

std::optional<SignInRecord> readSignInRecord(const QByteArray &bytes, const QString &projectId)
{
    // The verifier checks the file identifier once it knows the bytes can hold
    // one: checked first, a record shorter than that was read past its end.
    flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    // The accessors follow offsets without checking them, so the record is only opened once the
    // whole buffer has verified.
    const fb::SignInRecord *r = fb::VerifySignInRecordBuffer(verifier) ? fb::GetSignInRecord(bytes.constData()) : nullptr;
    // A buffer can verify and still lack optional fields, hence the null tests on the two that a
    // restored sign-in needs.
    if (!r || fbText(r->project_id()) != projectId || !r->refresh_token() || !r->uid())
        return std::nullopt;
    // The values are matched to the struct by position. Most are texts, so two in the wrong order
    // would still compile.
    return SignInRecord{fbText(r->project_id()),
                        AuthUser{fbText(r->uid()), fbText(r->email()), fbText(r->display_name()),
                                 fbText(r->photo_url()), fbText(r->provider_id())},
                        fbText(r->id_token()),
                        fbText(r->refresh_token()),
                        r->id_token_expires_at(),
                        fbText(r->google_access_token()),
                        r->google_access_expires_at(),
                        fbText(r->google_refresh_token())};
}

} // namespace orv::auth

// The authentication kit's readers: the token endpoints' and the identity
// service's answers, the refusal codes it shows, the sign-in record it keeps
// in the credential store, and the account and options it is handed.

#include "fuzz_support.h"

#include "auth_replies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace fuzz_auth {

using namespace orv::auth;

const QString kProject = QStringLiteral("orvanta-test");

// Compares field by field. A field added to the record has to be added here too, or its loss in
// writing and reading back goes unnoticed.
bool sameRecord(const SignInRecord &a, const SignInRecord &b)
{
    return a.projectId == b.projectId && a.user == b.user && a.idToken == b.idToken && a.refreshToken == b.refreshToken &&
           a.idTokenExpiresAt == b.idTokenExpiresAt && a.googleAccessToken == b.googleAccessToken &&
           a.googleAccessExpiresAt == b.googleAccessExpiresAt && a.googleRefreshToken == b.googleRefreshToken;
}

// Reads the input, writes what was read and reads that again. The two records are compared and not
// the bytes, so an input that spells the same record differently still passes.
void record(const QByteArray &bytes)
{
    const auto read = readSignInRecord(bytes, kProject);
    if (!read)
        return;
    fuzz::check(read->projectId == kProject, "a record of another project is not read");
    const auto again = readSignInRecord(writeSignInRecord(*read), kProject);
    fuzz::check(again && sameRecord(*again, *read), "a record written back reads the same");
}

void errorCode(const QByteArray &bytes)
{
    // One to 48 letters or underscores: "invalid_grant" fits, a phrase with a space or a digit
    // does not. Static, so the pattern is built once for all inputs.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_]{1,48}$"));
    const QString code = replyErrorCode(bytes);
    fuzz::check(code.isEmpty() || word.match(code).hasMatch(), "a refusal shows a short word only");
}

void account(const QByteArray &bytes)
{
    // A reply may be refused, but one that is accepted must have all four of these filled; a
    // partial account fails the check.
    if (const auto read = readAccountReply(bytes))
        fuzz::check(!read->user.uid.isEmpty() && !read->idToken.isEmpty() && !read->refreshToken.isEmpty() &&
                        !read->user.providerId.isEmpty(),
                    "an account is whole");
}

void handed(const QByteArray &bytes)
{
    // Bytes that are not a JSON object give an empty one here, so the two readers below also meet
    // input with every key missing.
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    const AuthUser user = AuthUser::fromJson(o);
    // Compares from the user already read, so anything the first reading drops or adjusts does not
    // count as a difference.
    fuzz::check(AuthUser::fromJson(user.toJson()) == user, "an account handed on reads the same");
    AuthOptions::fromJson(o).missingForSignIn();
}

} // namespace fuzz_auth

ORV_FUZZ_TARGET(auth)
{
    using namespace fuzz_auth;
    const fuzz::Choice in = fuzz::choose(data, size);
    switch (in.selector % 5) {
    // No property is checked for this reader: it only has to return, whatever the bytes.
    case 0: readTokenReply(in.rest); break;
    case 1: account(in.rest); break;
    case 2: errorCode(in.rest); break;
    case 3: record(in.rest); break;
    case 4: handed(in.rest); break;
    }
    return 0;
}

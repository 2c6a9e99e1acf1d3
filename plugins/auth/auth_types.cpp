/*
 * Holds the conversions behind the kit's plain types: the user and the options to and from JSON,
 * error kinds to and from their names, and service refusals to short codes and Greek explanations.
 * Reading the options does not fail. Texts are trimmed, numbers are checked against their range,
 * and a number that cannot be used is set aside with its text. unusableNumbers and
 * missingForSignIn then tell whether the options are fit for a sign-in.
 */
#include "auth_types.h"

#include <QRegularExpression>

#include <cmath>

namespace orv::auth {

// Unknown fields are written as empty texts, not left out. The keys must stay the same as those in
// fromJson, and the auth channel sends this same object to the application.
QJsonObject AuthUser::toJson() const
{
    return QJsonObject{{QStringLiteral("uid"), uid},
                       {QStringLiteral("email"), email},
                       {QStringLiteral("displayName"), displayName},
                       {QStringLiteral("photoUrl"), photoUrl},
                       {QStringLiteral("providerId"), providerId}};
}

// Missing or wrongly typed fields become empty, and even an empty uid is accepted, so a caller
// that needs one must check it. The values are matched to the fields by position.
AuthUser AuthUser::fromJson(const QJsonObject &o)
{
    return AuthUser{o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("email")).toString(),
                    o.value(QStringLiteral("displayName")).toString(),
                    o.value(QStringLiteral("photoUrl")).toString(),
                    o.value(QStringLiteral("providerId")).toString()};
}

namespace {
// One table serves both directions, so a name and its code cannot drift apart. The names reach the
// application as error codes, and changing one changes what it sees. A new AuthErrorCode needs a
// row here.
const std::pair<AuthErrorCode, const char *> kCodeNames[] = {
    {AuthErrorCode::NotConfigured, "not-configured"}, {AuthErrorCode::PortInUse, "port-in-use"},
    {AuthErrorCode::BrowserFailed, "browser-failed"}, {AuthErrorCode::TimedOut, "timed-out"},
    {AuthErrorCode::Cancelled, "cancelled"},          {AuthErrorCode::Refused, "refused"},
    {AuthErrorCode::Network, "network"},              {AuthErrorCode::BadReply, "bad-reply"},
    {AuthErrorCode::NotSignedIn, "not-signed-in"},
};
} // namespace

QString errorCodeName(AuthErrorCode code)
{
    for (const auto &[c, n] : kCodeNames)
        if (c == code)
            return QString::fromLatin1(n);
    // A code without a row in the table is reported as the general refusal.
    return QStringLiteral("refused");
}

// Matches the exact name, case included. Unlike errorCodeName it has no fallback: an unknown name
// gives nothing.
std::optional<AuthErrorCode> errorCodeFromName(const QString &name)
{
    for (const auto &[c, n] : kCodeNames)
        if (name == QLatin1String(n))
            return c;
    return std::nullopt;
}

// Expects a bare code such as safeErrorCode returns and compares it exactly, case included. The
// meanings are fragments without a capital or a full stop, to be placed inside a sentence. An
// unknown code gives an empty text.
QString refusalMeaning(const QString &code)
{
    static const QList<QPair<QString, QString>> meanings{
        {QStringLiteral("access_denied"), QStringLiteral("δεν δόθηκε άδεια από τον λογαριασμό σας")},
        {QStringLiteral("invalid_grant"), QStringLiteral("η άδεια σύνδεσης έληξε ή δεν είναι πια έγκυρη")},
        {QStringLiteral("invalid_client"), QStringLiteral("η εφαρμογή δεν είναι γνωστή στην υπηρεσία")},
        {QStringLiteral("unauthorized_client"), QStringLiteral("η εφαρμογή δεν είναι γνωστή στην υπηρεσία")},
        {QStringLiteral("USER_DISABLED"), QStringLiteral("ο λογαριασμός έχει απενεργοποιηθεί")},
    };
    for (const auto &[c, meaning] : meanings)
        if (c == code)
            return meaning;
    return {};
}

QString safeErrorCode(const QString &code)
{
    // "INVALID_IDP_RESPONSE : Invalid Idp Response…" → "INVALID_IDP_RESPONSE"
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_]{1,48}$"));
    // Takes what stands before the first space, so a text that begins with a space yields nothing.
    // The trim removes a tab or line break left at the end; without it, the pattern's $ would let
    // a final line break through.
    const QString head = code.section(QLatin1Char(' '), 0, 0).trimmed();
    // Only 1 to 48 letters and underscores pass. A digit, a hyphen or a longer word makes the
    // whole code empty instead of being cut out of it.
    return word.match(head).hasMatch() ? head : QString();
}

namespace {

// A whole-number setting, written as a JSON number or as decimal digits
// (blanks around allowed): its value when it lies in [low, high], read
// exactly; nothing for anything else.
std::optional<qint64> authWholeSetting(const QJsonValue &v, qint64 low, qint64 high)
{
    std::optional<qint64> n;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The range comes first because casting a double outside qint64 is undefined. A NaN fails
        // the comparisons, and 8080.5 fails the last one, while 8080.0 is taken as 8080.
        if (d >= double(low) && d <= double(high) && d == std::trunc(d))
            n = qint64(d);
    } else {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        // A boolean, an array or an object reads as an empty text here, which the pattern refuses.
        const QString t = v.toString().trimmed();
        bool ok = false;
        // When the pattern does not match, as with "80.0" or "1e3", ok stays false and the 0 is
        // not taken for a value. Digits too many for 64 bits also leave ok false.
        const qint64 read = whole.match(t).hasMatch() ? t.toLongLong(&ok) : 0;
        if (ok)
            n = read;
    }
    // The text branch has not looked at the range yet, so it is checked here for both. With the
    // bounds 0 and 65535, " 8080 " gives 8080 and "70000" gives nothing.
    return n && *n >= low && *n <= high ? n : std::nullopt;
}

// The refused value is quoted as it was given, so that the user can find it in the settings.
QString authPortRefusal(const QString &given)
{
    return QStringLiteral("Η ρύθμιση «loopbackPort» των ρυθμίσεων σύνδεσης («%1») δεν είναι θύρα από 0 έως 65535, "
                          "οπότε η σύνδεση δεν ξεκίνησε. Διορθώστε τη ρύθμιση και δοκιμάστε ξανά.")
        .arg(given);
}

// The upper limit in the message comes from the same constant that the checks use, so the two stay
// in step.
QString authTimeoutRefusal(const QString &given)
{
    return QStringLiteral("Η ρύθμιση «authorizationTimeoutSec» των ρυθμίσεων σύνδεσης («%1») δεν είναι αριθμός "
                          "δευτερολέπτων από 1 έως %2, οπότε η σύνδεση δεν ξεκίνησε. Διορθώστε τη ρύθμιση και "
                          "δοκιμάστε ξανά.")
        .arg(given)
        .arg(AuthOptions::kLongestAuthorizationSec);
}

} // namespace

AuthOptions AuthOptions::fromJson(const QJsonObject &o)
{
    AuthOptions a;
    // The field keeps its default when the value is absent, not a text, or blank. An empty setting
    // therefore cannot clear a default.
    const auto text = [&](const char *key, QString &field) {
        const auto v = o.value(QLatin1String(key));
        if (v.isString() && !v.toString().trimmed().isEmpty())
            field = v.toString().trimmed();
    };
    text("apiKey", a.apiKey);
    text("appId", a.appId);
    text("messagingSenderId", a.messagingSenderId);
    text("projectId", a.projectId);
    text("authDomain", a.authDomain);
    text("storageBucket", a.storageBucket);
    text("measurementId", a.measurementId);
    text("oauthClientId", a.oauthClientId);
    text("oauthClientSecret", a.oauthClientSecret);
    text("authorizationEndpoint", a.authorizationEndpoint);
    text("tokenEndpoint", a.tokenEndpoint);
    text("signInWithIdpEndpoint", a.signInWithIdpEndpoint);
    text("secureTokenEndpoint", a.secureTokenEndpoint);
    text("browserCommand", a.browserCommand);
    text("loginHint", a.loginHint);
    text("credentialStore", a.credentialStore);
    // A number left out (or empty) keeps its default; one given is taken
    // whole and in range, or kept aside with its text for sign-in to refuse.
    const auto number = [&](const char *key, int &field, qint64 low, qint64 high) {
        const auto v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty()))
            return;
        // The condition tests whether a number was read, not its value, so a port of 0 is stored.
        // Otherwise the field keeps its default and the text is set aside; 17 significant digits
        // are enough to tell any two doubles apart.
        if (const std::optional<qint64> n = authWholeSetting(v, low, high))
            field = int(*n);
        else
            a.unreadableNumbers.append({QString::fromLatin1(key), v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : v.toString()});
    };
    // The port is read before the timeout, so it comes first in unreadableNumbers when both are
    // unusable, and it is the one unusableNumbers reports.
    number("loopbackPort", a.loopbackPort, 0, 65535);
    number("authorizationTimeoutSec", a.authorizationTimeoutSec, 1, kLongestAuthorizationSec);
    return a;
}

// Writes the values in effect, defaults included. The entries of unreadableNumbers are not
// written, so a number that was set aside appears here as the field's default.
QJsonObject AuthOptions::toJson() const
{
    return QJsonObject{{QStringLiteral("apiKey"), apiKey},
                       {QStringLiteral("appId"), appId},
                       {QStringLiteral("messagingSenderId"), messagingSenderId},
                       {QStringLiteral("projectId"), projectId},
                       {QStringLiteral("authDomain"), authDomain},
                       {QStringLiteral("storageBucket"), storageBucket},
                       {QStringLiteral("measurementId"), measurementId},
                       {QStringLiteral("oauthClientId"), oauthClientId},
                       {QStringLiteral("oauthClientSecret"), oauthClientSecret},
                       {QStringLiteral("authorizationEndpoint"), authorizationEndpoint},
                       {QStringLiteral("tokenEndpoint"), tokenEndpoint},
                       {QStringLiteral("signInWithIdpEndpoint"), signInWithIdpEndpoint},
                       {QStringLiteral("secureTokenEndpoint"), secureTokenEndpoint},
                       {QStringLiteral("browserCommand"), browserCommand},
                       {QStringLiteral("loginHint"), loginHint},
                       {QStringLiteral("credentialStore"), credentialStore},
                       {QStringLiteral("loopbackPort"), loopbackPort},
                       {QStringLiteral("authorizationTimeoutSec"), authorizationTimeoutSec}};
}

// Gives a message ready for the user, or an empty text when both numbers can be used. It reports
// one problem at a time, the port before the timeout.
QString AuthOptions::unusableNumbers() const
{
    if (!unreadableNumbers.isEmpty()) {
        const auto &[key, given] = unreadableNumbers.first();
        // Only two keys are ever set aside by fromJson, so anything but the port is the timeout. A
        // third number setting would need its own case here.
        return key == QLatin1String("loopbackPort") ? authPortRefusal(given) : authTimeoutRefusal(given);
    }
    // fromJson stores only numbers within range, so these two checks are for options whose fields
    // were set directly in code.
    if (loopbackPort < 0 || loopbackPort > 65535)
        return authPortRefusal(QString::number(loopbackPort));
    if (authorizationTimeoutSec < 1 || authorizationTimeoutSec > kLongestAuthorizationSec)
        return authTimeoutRefusal(QString::number(authorizationTimeoutSec));
    return QString();
}

// Returns the setting keys themselves, not a message, and an empty list when nothing is missing.
// Testing for emptiness is enough for options read by fromJson, which does not store a blank text.
// The client secret is not among the required settings.
QStringList AuthOptions::missingForSignIn() const
{
    QStringList missing;
    if (apiKey.isEmpty())
        missing << QStringLiteral("apiKey");
    if (oauthClientId.isEmpty())
        missing << QStringLiteral("oauthClientId");
    return missing;
}

} // namespace orv::auth

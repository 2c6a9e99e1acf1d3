/*
 * Finds the settings file and reads its [auth] group into a JSON object of texts. Each call reads
 * through a new QSettings object and keeps no copy here, and a missing file or key gives an empty
 * object or text, not an error.
 */
#include "auth/auth_settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace AuthSettings {

QString path()
{
    const QString fromEnv = qEnvironmentVariable("ORVANTA_AUTH_SETTINGS");
    // A variable that is set but empty counts as unset.
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/" ORV_COMPANY_NAME "/OrvantaAuth.ini");
}

QJsonObject load()
{
    QSettings s(path(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("auth"));
    QJsonObject options;
    for (const QString &key : s.childKeys()) {
        // An INI value with a comma reads back as a list.
        const QVariant v = s.value(key);
        // A line such as key=a,b reads back as the list "a", "b"; joining it restores "a,b", where
        // toString() on the list would give an empty text.
        options.insert(key, v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                                 : v.toString());
    }
    return options;
}

QString oauthClientId()
{
    return load().value(QStringLiteral("oauthClientId")).toString();
}

} // namespace AuthSettings

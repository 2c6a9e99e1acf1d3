/*
 * Decides which backend address requests use and keeps the user's choice of it, by name, in the
 * per-user settings. init reads the stored name and turns it into an address through
 * hostForEnvironment; environmentOf goes the other way, for the labels. Names are read and written
 * through one replaceable PreferenceStore, while the address itself lives in _host. These statics
 * are shared by the whole process and held without a lock.
 */
#include "utils/config.h"

#include "utils/result.h"
#include "utils/session.h"

#include <QDir>
#include <QSettings>

namespace {

std::unique_ptr<PreferenceStore> &storeSlot()
{
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

QSettings openSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(ORV_COMPANY_NAME),
                     QStringLiteral(ORV_PRODUCT_NAME));
}

} // namespace

QString Config::localHost() { return QStringLiteral(ORV_HOST_LOCAL); }
QString Config::devHost() { return QStringLiteral(ORV_HOST_DEV); }
QString Config::prodHost() { return QStringLiteral(ORV_HOST_PROD); }
QString Config::driveFilePrefix() { return QStringLiteral(ORV_DRIVE_PREFIX); }
QString Config::docsPrefix() { return QStringLiteral(ORV_DOCS_PREFIX); }
QString Config::clinicName() { return QStringLiteral(ORV_CLINIC_NAME); }

QStringList Config::leaveApprovers()
{
    QStringList names;
    // Split at each bar, trimmed, blanks dropped: "A | |B" gives A and B.
    for (const QString &name : QStringLiteral(ORV_LEAVE_APPROVERS).split(u'|'))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    return names;
}

QString Config::_host = Config::prodHost();
QString Config::_defaultHost = Config::prodHost();
QString Config::_version = Config::versionFromProductVersion(QStringLiteral(ORV_PRODUCT_VERSION));

QString SettingsPreferenceStore::fileName()
{
    return openSettings().fileName();
}

std::optional<QString> SettingsPreferenceStore::getString(const QString &key)
{
    QSettings s = openSettings();
    const QVariant v = s.value(key);
    // A damaged or unreadable store may hold a choice it cannot show: going on
    // without it would quietly start on production.
    if (s.status() != QSettings::NoError)
        throw OVFailure(FailureKind::Plain,
                        QStringLiteral("Οι ρυθμίσεις της εφαρμογής δεν μπορούν να διαβαστούν από το αρχείο %1. "
                                       "Διορθώστε ή διαγράψτε το αρχείο και ανοίξτε ξανά την εφαρμογή.")
                            .arg(QDir::toNativeSeparators(s.fileName())));
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

bool SettingsPreferenceStore::setString(const QString &key, const QString &value)
{
    QSettings s = openSettings();
    s.setValue(key, value);
    // Writes now rather than at a later turn of the event loop, so that status() can report a
    // failed write.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool SettingsPreferenceStore::remove(const QString &key)
{
    QSettings s = openSettings();
    s.remove(key);
    s.sync();
    return s.status() == QSettings::NoError;
}

PreferenceStore &Config::preferences()
{
    auto &slot = storeSlot();
    if (!slot)
        slot = std::make_unique<SettingsPreferenceStore>();
    return *slot;
}

// Destroys the store in place, so a reference taken from preferences() earlier no longer holds;
// after a null pointer the next preferences() call makes the default store again.
void Config::setPreferenceStore(std::unique_ptr<PreferenceStore> store)
{
    storeSlot() = std::move(store);
}

// Names match exactly, case included: "Dev" leads to production.
QString Config::hostForEnvironment(const QString &name)
{
    if (name == QLatin1String("local"))
        return localHost();
    if (name == QLatin1String("dev"))
        return devHost();
    return prodHost();
}

QString Config::versionFromProductVersion(const QString &productVersion)
{
    const auto plus = productVersion.indexOf(QLatin1Char('+'));
    return plus < 0 ? productVersion : productVersion.left(plus);
}

// The same address again leaves the session alone. _host is set first, so whatever
// Session::changed() runs already reads the new address.
void Config::setHost(const QString &host)
{
    if (host == _host)
        return;
    _host = host;
    Session::changed();
}

QCoro::Task<> Config::init()
{
    // On Linux the product version is a build setting rather than a resource.
    _version = versionFromProductVersion(QStringLiteral(ORV_PRODUCT_VERSION));
    _defaultHost = prodHost();
    // A throw here leaves the host as it was and passes on to whoever awaits init.
    const auto stored = preferences().getString(envOverrideKey);
    setHost(stored ? hostForEnvironment(*stored) : prodHost());
    co_return;
}

QCoro::Task<bool> Config::setEnvironment(const QString &name)
{
    if (!preferences().setString(envOverrideKey, name))
        co_return false;
    setHost(hostForEnvironment(name));
    co_return true;
}

QCoro::Task<bool> Config::clearOverride()
{
    // The host changes whether or not the removal then succeeds; the returned value speaks of the
    // removal alone.
    setHost(_defaultHost);
    co_return preferences().remove(envOverrideKey);
}

QString Config::environmentLabel(const QString &name)
{
    // at(0) needs at least one character, hence the test for empty text.
    return name.isEmpty() ? name : name.at(0).toUpper() + name.mid(1);
}

QString Config::currentEnvironmentLabel()
{
    return environmentLabelOf(_host);
}

QString Config::environmentLabelOf(const QString &host)
{
    const std::optional<QString> name = environmentOf(host);
    return name ? environmentLabel(*name) : host;
}

std::optional<QString> Config::_mapHostToEnv()
{
    return environmentOf(_host);
}

// Compares whole addresses, so one that differs by a closing slash has no name; should two
// settings hold the same address, the first in this order names it.
std::optional<QString> Config::environmentOf(const QString &host)
{
    if (host == localHost())
        return QStringLiteral("local");
    if (host == devHost())
        return QStringLiteral("dev");
    if (host == prodHost())
        return QStringLiteral("prod");
    return std::nullopt;
}

#pragma once

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

// The per-user key-value store that keeps the environment choice. Writes report
// whether they reached the storage, so a failed write changes nothing. A read
// throws OVFailure (a Greek message) when the store cannot be read at all,
// which is not the same as holding no value.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QString> getString(const QString &key) = 0;
    virtual bool setString(const QString &key, const QString &value) = 0;
    virtual bool remove(const QString &key) = 0;
};

// The store in the user's settings folder, named by the version block's company
// and product names.
class SettingsPreferenceStore : public PreferenceStore {
public:
    // Where the store keeps its data.
    static QString fileName();
    std::optional<QString> getString(const QString &key) override;
    bool setString(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
};

// Process-wide configuration: which backend environment requests go to, and
// the application version they carry.
class Config {
public:
    // The three base addresses are build settings that reach config.cpp only,
    // so changing one rebuilds one file.
    static QString localHost();
    static QString devHost();
    static QString prodHost();

    // Build settings of the clinic's own, read here so that a change rebuilds
    // one file. A link that begins with the Drive prefix is a stored file, one
    // that begins with the Docs prefix an online document.
    static QString driveFilePrefix();
    static QString docsPrefix();
    static QString clinicName();
    // The leave approvers, in the setting's order; empty when the setting is.
    static QStringList leaveApprovers();

    // Reads the version, then applies the stored "env_override". Throws when
    // the store cannot be read: start-up stops rather than guess.
    static QCoro::Task<> init();

    static QString host() { return _host; }
    // Points requests at another base address without storing a choice
    // (test fixtures, developer tools).
    static void overrideHost(const QString &host) { setHost(host); }
    static QString version() { return _version; }

    // Stores the name first; the host changes only once the write succeeded.
    // Returns whether it did. Under a signed-in account the environment page
    // calls it only once the new backend has accepted the account
    // (AuthGate::switchBackend), so a choice that locks the user out is
    // never stored.
    static QCoro::Task<bool> setEnvironment(const QString &name);
    // Production at once, then forgets the stored choice.
    static QCoro::Task<bool> clearOverride();

    // "local", "dev", "prod" for the current host, or nothing.
    static std::optional<QString> _mapHostToEnv();
    // The same for any backend address.
    static std::optional<QString> environmentOf(const QString &host);
    // What the user calls an environment, as the environment page names its
    // options: "local" → "Local", "dev" → "Dev", "prod" → "Prod".
    static QString environmentLabel(const QString &name);
    // The current environment's, or the address itself when the host is
    // none of the three.
    static QString currentEnvironmentLabel();
    // The same for the environment of any backend address.
    static QString environmentLabelOf(const QString &host);
    // Whether requests go to the production backend.
    static bool onProduction() { return _host == prodHost(); }

    // "local" → local, "dev" → development, anything else → production.
    static QString hostForEnvironment(const QString &name);
    // "2.2.30+1" → "2.2.30"; without "+" the text is taken whole.
    static QString versionFromProductVersion(const QString &productVersion);

    // The store in use; tests put their own in place before init.
    static PreferenceStore &preferences();
    static void setPreferenceStore(std::unique_ptr<PreferenceStore> store);

    static inline const QString envOverrideKey = QStringLiteral("env_override");

private:
    // Every change of address goes through here: it ends the session.
    static void setHost(const QString &host);

    static QString _host;
    static QString _defaultHost;
    static QString _version;
};

#include "utils/account_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcorofuture.h>

#include <utility>

namespace {

QString &accountStoreFolder()
{
    static QString path;
    return path;
}

// The folder is read on worker threads too.
QMutex &accountStoreMutex()
{
    static QMutex mutex;
    return mutex;
}

// Files set aside and not yet handed to their owner, by name.
QList<std::pair<QString, QString>> &accountStoreSetAside()
{
    static QList<std::pair<QString, QString>> list;
    return list;
}

// Read and changed on the window's thread only.
int accountStorePending = 0;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// One file per backend, account and name; the name of the file does not show
// the account, the file itself holds both.
QString accountStorePath(const SessionKey &key, const QString &name)
{
    const QByteArray who = (key.host + QLatin1Char('\n') + key.account).toUtf8();
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(who, QCryptographicHash::Sha256).toHex().left(32));
    return AccountStore::folder() + QLatin1Char('/') + name + QLatin1Char('-') + hash + QStringLiteral(".json");
}

// Says nothing of the work itself: what is kept only helps it, and it goes on.
[[noreturn]] void accountStoreUnwritable(const QString &path)
{
    throw OVFailure(FailureKind::Plain,
                    QStringLiteral("Η εφαρμογή δεν μπόρεσε να γράψει στο αρχείο %1 την πορεία της εργασίας. Ελέγξτε τον "
                                   "φάκελο.")
                        .arg(QDir::toNativeSeparators(path)));
}

// What a file holds: nothing, the object kept for this backend and account
// (an empty one when the file is another's), or something its writer never
// writes.
enum class Held { none, kept, damaged };

Held accountStoreLoad(const SessionKey &key, const QString &path, const AccountStore::Check &check, Json &out)
{
    out = Json::object();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? Held::damaged : Held::none;
    if (file.size() > AccountStore::kMaxBytes)
        return Held::damaged;
    const QByteArray bytes = file.read(AccountStore::kMaxBytes + 1);
    if (bytes.size() > AccountStore::kMaxBytes)
        return Held::damaged;
    try {
        Json whole = json::parse(bytes);
        // Every field as written: texts for the backend and the account, an
        // object for what is kept.
        const Json *host = json::find(whole, "host");
        const Json *account = json::find(whole, "account");
        const Json *kept = json::find(whole, "kept");
        if (!host || !host->is_string() || !account || !account->is_string() || !kept || !kept->is_object())
            return Held::damaged;
        // Another backend's or account's file by the same name is not this one's.
        if (json::qs(host->get_ref<const std::string &>()) != key.host ||
            json::qs(account->get_ref<const std::string &>()) != key.account)
            return Held::kept;
        if (check && !check(*kept))
            return Held::damaged;
        out = *kept;
        return Held::kept;
    } catch (...) {
        out = Json::object();
        return Held::damaged;
    }
}

// Renames the damaged file beside itself, under the lock the caller holds;
// the owner is told of it once.
void accountStoreSetAside(const QString &path, const QString &name)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QString aside = path + QStringLiteral(".unreadable-") + stamp;
    if (!QFile::rename(path, aside))
        accountStoreUnwritable(path);
    QFile::setPermissions(aside, kOwnerOnly);
    const QMutexLocker locker(&accountStoreMutex());
    accountStoreSetAside().append({name, aside});
}

// The folder, made private to the user.
void accountStoreFolderReady(const QString &path)
{
    const QString dir = AccountStore::folder();
    if (!QDir().mkpath(dir))
        accountStoreUnwritable(path);
    QFile::setPermissions(dir, kOwnerOnly | QFileDevice::ExeOwner);
}

} // namespace

QString AccountStore::folder()
{
    {
        const QMutexLocker locker(&accountStoreMutex());
        if (!accountStoreFolder().isEmpty())
            return accountStoreFolder();
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/kept");
}

QString AccountStore::setFolder(const QString &path)
{
    const QMutexLocker locker(&accountStoreMutex());
    return std::exchange(accountStoreFolder(), path);
}

Json AccountStore::read(const SessionKey &key, const QString &name, const Check &check)
{
    const QString path = accountStorePath(key, name);
    Json kept;
    if (accountStoreLoad(key, path, check, kept) != Held::damaged)
        return kept;
    // Set aside only while nobody writes it, and only if it is still the
    // damaged one; otherwise a later change does it.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (lock.tryLock(0)) {
        try {
            if (accountStoreLoad(key, path, check, kept) == Held::damaged)
                accountStoreSetAside(path, name);
        } catch (...) {
            // Left where it is: the next change tries again, and says so.
        }
    }
    return Json::object();
}

void AccountStore::update(const SessionKey &key, const QString &name, const Change &change, const Check &check)
{
    const QString path = accountStorePath(key, name);
    accountStoreFolderReady(path);
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            throw OVFailure(FailureKind::Plain, kBusyText);
        accountStoreUnwritable(path);
    }
    Json kept;
    if (accountStoreLoad(key, path, check, kept) == Held::damaged) {
        accountStoreSetAside(path, name);
        kept = Json::object();
    }
    change(kept);
    if (!kept.is_object() || kept.empty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            accountStoreUnwritable(path);
        return;
    }
    const Json whole = {{"host", json::str(key.host)}, {"account", json::str(key.account)}, {"kept", kept}};
    const std::string text = whole.dump();
    if (qint64(text.size()) > kMaxBytes)
        accountStoreUnwritable(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        accountStoreUnwritable(path);
    // The new file is the temporary one renamed: private from its start.
    QFile::setPermissions(path, kOwnerOnly);
}

QCoro::Task<Result<Unit>> AccountStore::updateOffThread(SessionKey key, QString name, Change change, Check check)
{
    // Counted until the caller goes on, so that nothing sees a gap between
    // this and what the caller does next.
    ++accountStorePending;
    QFuture<std::optional<Error>> done = QtConcurrent::run([key, name, change, check]() -> std::optional<Error> {
        try {
            update(key, name, change, check);
            return std::nullopt;
        } catch (...) {
            return Error::fromCurrentException();
        }
    });
    const std::optional<Error> failed = co_await done;
    --accountStorePending;
    if (failed)
        co_return *failed;
    co_return Ok<Unit>{};
}

int AccountStore::pending() { return accountStorePending; }

QStringList AccountStore::takeSetAside(const QString &name)
{
    const QMutexLocker locker(&accountStoreMutex());
    QStringList out;
    auto &list = accountStoreSetAside();
    for (auto it = list.begin(); it != list.end();) {
        if (it->first == name) {
            out << it->second;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

#include "utils/account_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcorofuture.h>

#include <memory>
#include <optional>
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
    throw OVFailure(FailureKind::Plain, AccountStore::kUnwritablePrefix + QDir::toNativeSeparators(path) +
                                            QStringLiteral(" την πορεία της εργασίας. Ελέγξτε τον φάκελο."));
}

// A file that is there but does not open is not an empty one: what it holds
// is not known (another program may hold it), so nothing is decided on it.
[[noreturn]] void accountStoreUnreadable(const QString &path)
{
    throw OVFailure(FailureKind::Plain, QStringLiteral("Η εφαρμογή δεν μπόρεσε να διαβάσει το αρχείο %1 με την πορεία της "
                                                       "εργασίας· ίσως το κρατά ανοιχτό άλλο πρόγραμμα. Ελέγξτε τον φάκελο.")
                                            .arg(QDir::toNativeSeparators(path)));
}

// What a file holds: nothing, the object kept for this backend and account
// (an empty one when the file is another's), something its writer never
// writes, or what cannot be known: it is there and does not open.
enum class Held { none, kept, damaged, unopened };

Held accountStoreLoad(const SessionKey &key, const QString &path, const AccountStore::Check &check, Json &out)
{
    out = Json::object();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? Held::unopened : Held::none;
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

// A set-aside copy is the file's path, this mark and when it was set aside
// (UTC); the owner finds it there, from any process.
const QString kAccountStoreAsideMark = QStringLiteral(".unreadable-");
const QString kAccountStoreAsideStamp = QStringLiteral("yyyyMMddHHmmsszzz");

// Renames the damaged file beside itself, under the lock the caller holds;
// the owner is told of it once.
void accountStoreSetAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(kAccountStoreAsideStamp);
    const QString aside = path + kAccountStoreAsideMark + stamp;
    if (!QFile::rename(path, aside))
        accountStoreUnwritable(path);
    QFile::setPermissions(aside, kOwnerOnly);
}

// The folder, made private to the user.
void accountStoreFolderReady(const QString &path)
{
    const QString dir = AccountStore::folder();
    if (!QDir().mkpath(dir))
        accountStoreUnwritable(path);
    QFile::setPermissions(dir, kOwnerOnly | QFileDevice::ExeOwner);
}

// The lock is held by another window past the wait.
struct AccountStoreBusy {};

std::unique_ptr<QLockFile> accountStoreLock(const QString &path, int waitMs)
{
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (!lock->tryLock(waitMs)) {
        if (lock->error() == QLockFile::LockFailedError)
            throw AccountStoreBusy{};
        accountStoreUnwritable(path);
    }
    return lock;
}

Json accountStoreRead(const SessionKey &key, const QString &name, const AccountStore::Check &check, int waitMs)
{
    const QString path = accountStorePath(key, name);
    // Nothing was ever kept: no lock to take, nor a folder to make for it.
    if (!QFileInfo::exists(AccountStore::folder()))
        return Json::object();
    const auto lock = accountStoreLock(path, waitMs);
    Json kept;
    const Held held = accountStoreLoad(key, path, check, kept);
    if (held == Held::unopened)
        accountStoreUnreadable(path);
    if (held != Held::damaged)
        return kept;
    // Set aside, it counts as none; left where it is, what it held is not
    // known, and the read says so.
    try {
        accountStoreSetAside(path);
    } catch (...) {
        accountStoreUnreadable(path);
    }
    return Json::object();
}

void accountStoreUpdate(const SessionKey &key, const QString &name, const AccountStore::Change &change,
                        const AccountStore::Check &check, int waitMs)
{
    const QString path = accountStorePath(key, name);
    accountStoreFolderReady(path);
    const auto lock = accountStoreLock(path, waitMs);
    Json kept;
    const Held held = accountStoreLoad(key, path, check, kept);
    if (held == Held::unopened)
        accountStoreUnreadable(path);
    if (held == Held::damaged) {
        accountStoreSetAside(path);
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
    if (qint64(text.size()) > AccountStore::kMaxBytes)
        accountStoreUnwritable(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        accountStoreUnwritable(path);
    // The new file is the temporary one renamed: private from its start.
    QFile::setPermissions(path, kOwnerOnly);
}

// What one try on a worker thread came to.
template <typename T>
struct AccountStoreTry {
    std::optional<T> value;
    std::optional<Error> failure;
    bool busy = false;
};

// Runs `work` on a worker thread, handing it how long to wait for the lock.
// With someone to tell of a wait, it first tries without one, tells, and
// then waits.
template <typename T>
QCoro::Task<Result<T>> accountStoreOffThread(std::function<T(int)> work, AccountStore::OnBusy onBusy)
{
    // Counted until the caller goes on, so that nothing sees a gap between
    // this and what the caller does next.
    ++accountStorePending;
    const auto attempt = [work](int waitMs) {
        return QtConcurrent::run([work, waitMs]() -> AccountStoreTry<T> {
            AccountStoreTry<T> out;
            try {
                out.value.emplace(work(waitMs));
            } catch (const AccountStoreBusy &) {
                out.busy = true;
                out.failure = Error(FailureKind::Plain, AccountStore::kBusyText);
            } catch (...) {
                out.failure = Error::fromCurrentException();
            }
            return out;
        });
    };
    QFuture<AccountStoreTry<T>> first = attempt(onBusy ? 0 : AccountStore::kLockWaitMs);
    AccountStoreTry<T> done = co_await first;
    if (done.busy && onBusy && onBusy()) {
        QFuture<AccountStoreTry<T>> waited = attempt(AccountStore::kLockWaitMs);
        done = co_await waited;
    }
    --accountStorePending;
    if (done.failure)
        co_return *done.failure;
    co_return Ok<T>{std::move(*done.value)};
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
    try {
        return accountStoreRead(key, name, check, kLockWaitMs);
    } catch (const AccountStoreBusy &) {
        throw OVFailure(FailureKind::Plain, kBusyText);
    }
}

QCoro::Task<Result<Json>> AccountStore::readOffThread(SessionKey key, QString name, Check check, OnBusy onBusy)
{
    // Named, not temporaries in the await: the compiler destroys those twice.
    const std::function<Json(int)> work = [key, name, check](int waitMs) {
        return accountStoreRead(key, name, check, waitMs);
    };
    Result<Json> read = co_await accountStoreOffThread<Json>(work, std::move(onBusy));
    co_return read;
}

void AccountStore::update(const SessionKey &key, const QString &name, const Change &change, const Check &check)
{
    try {
        accountStoreUpdate(key, name, change, check, kLockWaitMs);
    } catch (const AccountStoreBusy &) {
        throw OVFailure(FailureKind::Plain, kBusyText);
    }
}

QCoro::Task<Result<Unit>> AccountStore::updateOffThread(SessionKey key, QString name, Change change, Check check,
                                                        OnBusy onBusy)
{
    const std::function<Unit(int)> work = [key, name, change, check](int waitMs) {
        accountStoreUpdate(key, name, change, check, waitMs);
        return Unit{};
    };
    Result<Unit> done = co_await accountStoreOffThread<Unit>(work, std::move(onBusy));
    co_return done;
}

int AccountStore::pending() { return accountStorePending; }

bool AccountStore::cannotWrite(const Error &error)
{
    return error.kind() == FailureKind::Plain && error.message().startsWith(kUnwritablePrefix);
}

QString AccountStore::unguardedText(const QString &what)
{
    return QStringLiteral("Ο φάκελος %1, όπου η εφαρμογή κρατά την πορεία των εργασιών της, δεν μπορεί να γραφτεί, και %2 "
                          "στάλθηκε χωρίς αυτόν, μία φορά: άλλα παράθυρα της εφαρμογής δεν μπορούν να ξέρουν τι στάλθηκε "
                          "από εδώ, ούτε αυτό τι στέλνουν εκείνα. Ελέγξτε τον φάκελο.")
        .arg(QDir::toNativeSeparators(folder()), what);
}

QList<AccountStore::SetAside> AccountStore::takeSetAside(const SessionKey &key, const QString &name)
{
    const QFileInfo file(accountStorePath(key, name));
    const QString prefix = file.fileName() + kAccountStoreAsideMark;
    QList<SetAside> out;
    const QDir dir = file.dir();
    for (const QString &entry : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(entry);
        // Removed by whoever takes it first: another window that took it
        // tells it, this one does not.
        if (!QFile::remove(path))
            continue;
        QDateTime at = QDateTime::fromString(entry.mid(prefix.size()), kAccountStoreAsideStamp);
        at.setTimeSpec(Qt::UTC);
        out << SetAside{path, at};
    }
    return out;
}

#include "utils/account_store.h"

#include "utils/result.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

namespace {

QString &accountStoreFolder()
{
    static QString path;
    return path;
}

// One file per backend, account and name; the name of the file does not show
// the account, the file itself holds both.
QString accountStorePath(const SessionKey &key, const QString &name)
{
    const QByteArray who = (key.host + QLatin1Char('\n') + key.account).toUtf8();
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(who, QCryptographicHash::Sha256).toHex().left(32));
    return AccountStore::folder() + QLatin1Char('/') + name + QLatin1Char('-') + hash + QStringLiteral(".json");
}

[[noreturn]] void accountStoreUnreadable(const QString &path)
{
    throw OVFailure(FailureKind::Plain,
                    QStringLiteral("Το αρχείο %1, όπου η εφαρμογή κρατά την πορεία των εργασιών της, δεν διαβάζεται. "
                                   "Διορθώστε ή διαγράψτε το αρχείο και δοκιμάστε ξανά.")
                        .arg(QDir::toNativeSeparators(path)));
}

[[noreturn]] void accountStoreUnwritable(const QString &path)
{
    throw OVFailure(FailureKind::Plain,
                    QStringLiteral("Η εφαρμογή δεν μπόρεσε να γράψει στο αρχείο %1 την πορεία της εργασίας· δεν στάλθηκε "
                                   "τίποτα περισσότερο. Ελέγξτε τον φάκελο και δοκιμάστε ξανά.")
                        .arg(QDir::toNativeSeparators(path)));
}

Json accountStoreLoad(const SessionKey &key, const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly) || file.size() > AccountStore::kMaxBytes)
        accountStoreUnreadable(path);
    const QByteArray bytes = file.read(AccountStore::kMaxBytes + 1);
    if (bytes.size() > AccountStore::kMaxBytes)
        accountStoreUnreadable(path);
    Json whole;
    try {
        whole = json::parse(bytes);
    } catch (const OVFailure &) {
        accountStoreUnreadable(path);
    }
    if (!whole.is_object() || !whole.contains("kept") || !whole["kept"].is_object())
        accountStoreUnreadable(path);
    // Another backend's or account's file by the same name is not this one's.
    if (json::qs(whole.value("host", std::string())) != key.host || json::qs(whole.value("account", std::string())) != key.account)
        return Json::object();
    return whole["kept"];
}

} // namespace

QString AccountStore::folder()
{
    if (!accountStoreFolder().isEmpty())
        return accountStoreFolder();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/kept");
}

QString AccountStore::setFolder(const QString &path) { return std::exchange(accountStoreFolder(), path); }

Json AccountStore::read(const SessionKey &key, const QString &name)
{
    const QString path = accountStorePath(key, name);
    QLockFile lock(path + QStringLiteral(".lock"));
    if (QFile::exists(path) && !lock.tryLock(5000))
        accountStoreUnreadable(path);
    return accountStoreLoad(key, path);
}

void AccountStore::update(const SessionKey &key, const QString &name, const std::function<void(Json &)> &change)
{
    const QString path = accountStorePath(key, name);
    if (!QDir().mkpath(folder()))
        accountStoreUnwritable(path);
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        accountStoreUnwritable(path);
    Json kept = accountStoreLoad(key, path);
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
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        accountStoreUnwritable(path);
}

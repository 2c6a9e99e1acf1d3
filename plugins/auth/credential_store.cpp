/*
 * Puts one coroutine interface over three places a sign-in can be remembered: the OS credential
 * store, a shared in-memory table, and a store that answers Unavailable to everything. The
 * keychain methods build one job per call, await it in runJob, then reduce its error to a Status
 * with statusOf. Failures come back as values, so a caller must look at the status before using
 * the data.
 */
#include "credential_store.h"

#include <qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace orv::auth {

namespace {

// Separates a missing entry and a machine without a backend from the remaining errors, such as
// denied access, which end as Failed.
CredentialStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return CredentialStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return CredentialStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return CredentialStore::Status::Unavailable;
    default:
        return CredentialStore::Status::Failed;
    }
}

// The caller keeps ownership and must hold the job until this returns.
template <typename JobT>
QCoro::Task<void> runJob(JobT *job)
{
    // Without this the job deletes itself after finishing, and the caller's error() and
    // binaryData() would read freed memory, followed by a second delete from its unique_ptr.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : _service(std::move(service)) {}

QCoro::Task<CredentialStore::ReadResult> KeychainCredentialStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(_service);
    job->setKey(key);
    co_await runJob(job.get());
    ReadResult r;
    r.status = statusOf(job->error());
    if (r.status == Status::Ok)
        r.data = job->binaryData();
    co_return r;
}

QCoro::Task<CredentialStore::Status> KeychainCredentialStore::write(QString key, QByteArray data)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(_service);
    job->setKey(key);
    job->setBinaryData(data);
    co_await runJob(job.get());
    co_return statusOf(job->error());
}

QCoro::Task<CredentialStore::Status> KeychainCredentialStore::remove(QString key)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(_service);
    job->setKey(key);
    co_await runJob(job.get());
    const Status s = statusOf(job->error());
    // Removing an absent entry counts as success, so a sign-out can be repeated;
    // MemoryCredentialStore::remove behaves the same way.
    co_return s == Status::NotFound ? Status::Ok : s;
}

MemoryCredentialStore::MemoryCredentialStore() : _entries(std::make_shared<QHash<QString, QByteArray>>()) {}

QCoro::Task<CredentialStore::ReadResult> MemoryCredentialStore::read(QString key)
{
    const auto it = _entries->constFind(key);
    if (it == _entries->cend())
        co_return ReadResult{Status::NotFound, {}};
    co_return ReadResult{Status::Ok, *it};
}

QCoro::Task<CredentialStore::Status> MemoryCredentialStore::write(QString key, QByteArray data)
{
    _entries->insert(key, data);
    co_return Status::Ok;
}

QCoro::Task<CredentialStore::Status> MemoryCredentialStore::remove(QString key)
{
    _entries->remove(key);
    co_return Status::Ok;
}

QCoro::Task<CredentialStore::ReadResult> UnavailableCredentialStore::read(QString)
{
    co_return ReadResult{Status::Unavailable, {}};
}

QCoro::Task<CredentialStore::Status> UnavailableCredentialStore::write(QString, QByteArray)
{
    co_return Status::Unavailable;
}

QCoro::Task<CredentialStore::Status> UnavailableCredentialStore::remove(QString)
{
    co_return Status::Unavailable;
}

} // namespace orv::auth

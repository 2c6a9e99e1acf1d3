#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <qcorotask.h>

#include <memory>

namespace orv::auth {

// Where the remembered sign-in is kept. Only a real credential store qualifies:
// when none is available the sign-in is simply not remembered.
class CredentialStore {
public:
    enum class Status { Ok, NotFound, Unavailable, Failed };
    struct ReadResult {
        Status status = Status::NotFound;
        QByteArray data;
    };

    virtual ~CredentialStore() = default;
    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    virtual QCoro::Task<Status> write(QString key, QByteArray data) = 0;
    virtual QCoro::Task<Status> remove(QString key) = 0;
};

// The OS credential store through QtKeychain (Windows Credential Store, the
// Secret Service on Linux). Never falls back to a plain file.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Orvanta Authentication"));
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<Status> write(QString key, QByteArray data) override;
    QCoro::Task<Status> remove(QString key) override;

private:
    QString _service;
};

// Keeps entries in memory, shared by every copy made from it: a second kit given
// the same store sees what the first one wrote, as after a restart.
class MemoryCredentialStore : public CredentialStore {
public:
    MemoryCredentialStore();
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<Status> write(QString key, QByteArray data) override;
    QCoro::Task<Status> remove(QString key) override;
    QHash<QString, QByteArray> entries() const { return *_entries; }

private:
    std::shared_ptr<QHash<QString, QByteArray>> _entries;
};

// A machine without any credential store.
class UnavailableCredentialStore : public CredentialStore {
public:
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<Status> write(QString key, QByteArray data) override;
    QCoro::Task<Status> remove(QString key) override;
};

} // namespace orv::auth

#pragma once

#include "utils/account_store.h"

#include <QTemporaryDir>

// A private, empty folder for what the client keeps on disk for a backend and
// an account, for as long as it lives: a test never reads what another test,
// or an earlier run on the same port, left there, nor writes into the user's
// own folder. The folder in place before comes back after.
class ScopedStateFolder {
public:
    ScopedStateFolder() : _before(AccountStore::setFolder(_dir.path())) {}
    ~ScopedStateFolder() { AccountStore::setFolder(_before); }
    ScopedStateFolder(const ScopedStateFolder &) = delete;
    ScopedStateFolder &operator=(const ScopedStateFolder &) = delete;

    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
    QString _before;
};

#pragma once

#include "utils/json.h"
#include "utils/session.h"

#include <QString>

#include <functional>

// What the client keeps on disk for one backend and one account, so that it
// outlives the run: a JSON object per backend, account and name, in the
// application's data folder. Whatever is kept for one backend or account is
// never read for another (the file names them both, and a file that names
// others is not theirs). A change is made under the file's lock and written
// whole before it returns, so a second window of the client, or a run killed
// half-way, finds either the old object or the new one.
class AccountStore {
public:
    // Where the files are; tests put a private folder in place, and an empty
    // path brings the default back. Returns the folder put in place before
    // (empty: the default).
    static QString folder();
    static QString setFolder(const QString &path);

    // The object kept under the name; an empty object when none was. Throws
    // OVFailure (a Greek message naming the file) when the file is there but
    // cannot be read as one.
    static Json read(const SessionKey &key, const QString &name);
    // Reads the object, hands it to `change`, and writes what it left: an
    // empty object removes the file. Throws OVFailure (Greek) when the file
    // cannot be read or written; nothing is then changed.
    static void update(const SessionKey &key, const QString &name, const std::function<void(Json &)> &change);

    // The largest file taken: a larger one is refused as unreadable.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
};

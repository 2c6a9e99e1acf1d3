#pragma once

#include "utils/json.h"
#include "utils/result.h"
#include "utils/session.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcorotask.h>

#include <functional>

// What the client keeps on disk for one backend and one account, so that it
// outlives the run: a JSON object per backend, account and name, in the
// application's data folder, private to the user (folder 0700, files 0600).
// Whatever is kept for one backend or account is never read for another (the
// file names them both, and a file that names others is not theirs).
//
// A change is made under the file's lock and written whole before it
// returns, so a second window of the client, or a run killed half-way, finds
// either the old object or the new one. A read takes the lock too: on
// Windows a file open for reading cannot be replaced, so a read beside
// another window's change would make that change fail.
//
// What is kept only helps the work it belongs to: a file that cannot be read
// as what its owner writes is set aside (renamed, kept beside it) and the
// store goes on as if none was there; the owner learns of it once, through
// takeSetAside, to tell the user, in whichever process asks first and
// whichever process set it aside, after a restart too.
class AccountStore {
public:
    // Says whether the kept object is what its owner writes, field by field;
    // false (or a throw) has the file set aside.
    using Check = std::function<bool(const Json &kept)>;
    using Change = std::function<void(Json &kept)>;

    // Where the files are; tests put a private folder in place, and an empty
    // path brings the default back. Returns the folder put in place before
    // (empty: the default).
    static QString folder();
    static QString setFolder(const QString &path);

    // Called on the caller's thread when another window holds the lock, as
    // the wait for it begins (to say so); false goes on without waiting: the
    // change or read then fails as busy at once.
    using OnBusy = std::function<bool()>;

    // The object kept under the name, read under the file's lock; an empty
    // object when none was, or when the file was set aside. Waits for the
    // lock up to kLockWaitMs, so it belongs off the window's thread (see
    // readOffThread); throws OVFailure (kBusyText) when the lock stays busy.
    static Json read(const SessionKey &key, const QString &name, const Check &check = {});
    static QCoro::Task<Result<Json>> readOffThread(SessionKey key, QString name, Check check = {}, OnBusy onBusy = {});
    // Reads the object under the file's lock, hands it to `change`, and
    // writes what it left: an empty object removes the file. Waits for the
    // lock up to kLockWaitMs, so it belongs off the window's thread (see
    // updateOffThread). Throws OVFailure (Greek) when the lock stays busy
    // (kBusyText) or the file cannot be written; nothing is then changed.
    static void update(const SessionKey &key, const QString &name, const Change &change, const Check &check = {});
    // update run on a worker thread: `change` and `check` run there and must
    // touch nothing but what they are handed and what they own. `onBusy` is
    // told before any wait for a lock another window holds.
    static QCoro::Task<Result<Unit>> updateOffThread(SessionKey key, QString name, Change change, Check check = {},
                                                     OnBusy onBusy = {});

    // Changes off the window's thread whose callers have not yet gone on:
    // work still running, as the HTTP client counts its open replies.
    static int pending();

    // The files of that name for this backend and account that were set
    // aside (their paths, and when), oldest first, as the folder holds them.
    // Each is handed out once, to the first caller in any process: it is
    // removed as it is taken, since once told it has nothing more to say.
    struct SetAside {
        QString path;
        QDateTime at;
    };
    static QList<SetAside> takeSetAside(const SessionKey &key, const QString &name);

    // The store cannot be written at all (its folder, its lock or its file;
    // not a lock another window holds): the work it only keeps apart from
    // other windows' may go on once without it, said as such (unguardedText,
    // with what went: "η αποθήκευση της εισαγωγής").
    static bool cannotWrite(const Error &error);
    static QString unguardedText(const QString &what);
    static inline const QString kUnwritablePrefix = QStringLiteral("Η εφαρμογή δεν μπόρεσε να γράψει στο αρχείο ");

    // The largest file taken: a larger one is set aside as unreadable.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    // How long a change waits for a lock another window holds.
    static constexpr int kLockWaitMs = 3000;
    static inline const QString kBusyText =
        QStringLiteral("Το αρχείο όπου η εφαρμογή κρατά την πορεία των εργασιών της χρησιμοποιείται από άλλο παράθυρο της "
                       "εφαρμογής και δεν ελευθερώθηκε.");
};

#pragma once

#include "ui/core/view_model/ov_insert_lock.h"
#include "utils/json.h"
#include "utils/result.h"

#include <QString>

#include <optional>

// What the view model of a record card (the patient's, the doctor's) keeps
// beside its record, so that every such card follows the same rules:
// - A new form is another form: a reply is applied only to the form its
//   request was sent from (form() before the await, isCurrent() after it);
//   what a save answered is still told.
// - A card that holds a stored record's id saves only once that record has
//   been read: a save over a record that never loaded would overwrite it
//   with a nearly empty form. A new form has nothing to read.
// - A load reads the reference lists, then the record; the note of a failed
//   load says which failed, and retrying the lists keeps what the user typed.
// - An insert the card cannot name (no id came back, or no reply came at
//   all) locks saving until a new form or a read of a stored record.
// - What the form held when it last matched the backend (read, stored, or a
//   new empty form) is kept: an edit since is unsaved, and a reload asks
//   before it drops it.
class OVDetailCardState {
public:
    // recordLead: the note's first line when the record failed to load;
    // notLoaded: why saving is refused until it has loaded.
    OVDetailCardState(QString recordLead, QString notLoaded);

    static inline const QString kListsNotLoadedText = QStringLiteral("Οι λίστες επιλογών δεν φορτώθηκαν.");
    static inline const QString kNoIdText =
        QStringLiteral("Ο server δεν επέστρεψε κωδικό· ανοίξτε την εγγραφή από τη λίστα.");

    int form() const { return _form; }
    bool isCurrent(int form) const { return form == _form; }
    // An empty form without a record: nothing to read, nothing locked.
    void newForm();

    void loadStarted();
    void listsLoaded() { _lead = _recordLead; }
    // The held record is the one shown: read, or stored and named by the reply.
    void recordShown();
    void loadFailed(const Error &error) { _loadError = error; }
    const std::optional<Error> &loadError() const { return _loadError; }
    // The first line of the failed load's note.
    const QString &loadFailureLead() const { return _lead; }
    bool isRecordShown() const { return _recordShown; }

    // The record as the backend holds it: read, or stored by the last save.
    void asStored(const Json &record) { _asStored = record; }
    // Whether record holds an edit since then (a new form: since it was emptied).
    bool edited(const Json &record) const { return !json::sameTexts(record, _asStored); }

    // An insert that came back without an id.
    void lockInserts() { _insertLock.lock(); }
    // An insert that failed with error: locks when its outcome is unknown,
    // with the refusal that says so; true when it did.
    bool lockInsertsIfUnknown(const Error &error) { return _insertLock.lockIfUnknown(error); }
    bool insertsLocked() const { return _insertLock.isLocked(); }
    // Why a save is refused now, or nothing; holdsRecord: the card holds a
    // stored record's id.
    std::optional<QString> saveRefusal(bool holdsRecord) const;

private:
    QString _recordLead;
    QString _notLoaded;
    int _form = 0;
    QString _lead = kListsNotLoadedText;
    std::optional<Error> _loadError;
    bool _recordShown = false;
    Json _asStored = Json::object();
    OVInsertLock _insertLock{kNoIdText};
};

#pragma once

#include "ui/core/widgets/ov_error.h"
#include "utils/result.h"

#include <QString>

#include <utility>

// The one rule of an editor whose save came back as an insert it cannot name
// (no id in the reply, or an insert where only an update was meant), or whose
// insert left without a complete reply (its outcome unknown): the backend may
// hold a record the editor does not show, so another save would insert it
// once more. Saving is refused from then on, with the editor's own text (for
// an unknown outcome, the text that says exactly that), until a load the user
// asks for (a reload, a new entry) has succeeded; leaving the editor drops
// the lock with its view model.
class OVInsertLock {
public:
    explicit OVInsertLock(QString refusal) : _refusal(std::move(refusal)) {}

    void lock()
    {
        _locked = true;
        _unknown = false;
    }
    // Locks when an insert failed with error because its outcome is unknown;
    // true when it did.
    bool lockIfUnknown(const Error &error)
    {
        if (!error.outcomeUnknown())
            return false;
        _locked = true;
        _unknown = true;
        return true;
    }
    // A good load the user asked for: the editor shows a known record again.
    void release() { _locked = _unknown = false; }
    bool isLocked() const { return _locked; }
    // Why a save is refused now; "" when it is not.
    QString refusal() const
    {
        if (!_locked)
            return QString();
        return _unknown ? OVError::kOutcomeUnknownText : _refusal;
    }

private:
    QString _refusal;
    bool _locked = false;
    bool _unknown = false;
};

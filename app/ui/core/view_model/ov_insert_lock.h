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
// an unknown outcome, the text that says exactly that, or the owner's own
// text for a refused press), until a load the user asks for (a reload, a new
// entry) has succeeded; leaving the editor drops the lock with its view model.
class OVInsertLock {
public:
    // unknownRefusal: what a refusal after an unknown outcome says instead of
    // that outcome's own text (which tells of the press that sent it, not of
    // the one refused).
    explicit OVInsertLock(QString refusal, QString unknownRefusal = QString())
        : _refusal(std::move(refusal)), _unknownRefusal(std::move(unknownRefusal))
    {
    }

    void lock()
    {
        _locked = true;
        _unknown.clear();
    }
    // Locks when an insert failed with error because its outcome is unknown;
    // true when it did.
    bool lockIfUnknown(const Error &error)
    {
        if (!error.outcomeUnknown())
            return false;
        _locked = true;
        // Whether a reply came or not, as that insert's failure said.
        _unknown = _unknownRefusal.isEmpty() ? OVError::userText(error) : _unknownRefusal;
        return true;
    }
    // A good load the user asked for: the editor shows a known record again.
    void release()
    {
        _locked = false;
        _unknown.clear();
    }
    bool isLocked() const { return _locked; }
    // Why a save is refused now; "" when it is not.
    QString refusal() const
    {
        if (!_locked)
            return QString();
        return _unknown.isEmpty() ? _refusal : _unknown;
    }

private:
    QString _refusal;
    QString _unknownRefusal;
    bool _locked = false;
    QString _unknown;
};

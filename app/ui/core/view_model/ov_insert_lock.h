#pragma once

#include <QString>

#include <utility>

// The one rule of an editor whose save came back as an insert it cannot name
// (no id in the reply, or an insert where only an update was meant): the
// backend holds a record the editor does not show, so another save would
// insert it once more. Saving is refused from then on, with the editor's own
// text, until a load the user asks for (a reload, a new entry) has succeeded;
// leaving the editor drops the lock with its view model.
class OVInsertLock {
public:
    explicit OVInsertLock(QString refusal) : _refusal(std::move(refusal)) {}

    void lock() { _locked = true; }
    // A good load the user asked for: the editor shows a known record again.
    void release() { _locked = false; }
    bool isLocked() const { return _locked; }
    // Why a save is refused now; "" when it is not.
    QString refusal() const { return _locked ? _refusal : QString(); }

private:
    QString _refusal;
    bool _locked = false;
};

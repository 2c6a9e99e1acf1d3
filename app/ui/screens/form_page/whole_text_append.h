#pragma once

// A line added to a text that the backend keeps whole (a case's remarks, a
// communication's report). The backend stores the whole text it is sent last,
// so a line answered as stored is not yet kept: another window's text, built
// on a read from before the line, may land over it. The text is read back
// after each write, and a line missing from it goes again onto the newest
// text, a few times at most; past that, or when the read fails, the caller
// tells the user.

#include "ui/screens/form_page/form_submit.h"
#include "utils/result.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace forms {

struct WholeTextAppend {
    // The whole text to send, given a stored text.
    std::function<QString(const QString &stored)> onto;
    // Whether a stored text holds the line.
    std::function<bool(const QString &stored)> holds;
    // Sends a whole text. A failure without a usable reply is thrown, as by sendJson.
    std::function<QCoro::Task<FormReply>(QString whole)> write;
    // The text as stored now; a failure when it cannot be read.
    std::function<QCoro::Task<Result<QString>>()> read;
};

struct AppendOutcome {
    enum class State {
        // The text read after the last write holds the line.
        Kept,
        // Every read after a write lacked it: another writer kept writing over it.
        Overwritten,
        // A write was answered, not done (reply).
        Refused,
        // A write was done, but the read that checks it failed (error).
        Unchecked,
    };
    State state = State::Kept;
    // Kept and Overwritten: the text as read last.
    QString stored;
    FormReply reply;
    std::optional<Error> error;
    int writes = 0;
};

// How many times a line missing after its write is written again.
inline constexpr int kAppendAgainTimes = 3;

// What the user is told when another writer kept writing over the line:
// the line ("Η παρατήρηση"), the text written meanwhile with its verb ("οι
// παρατηρήσεις … γράφονταν") and the user's own line ("η δική σας").
QString notKeptText(const QString &line, const QString &written, const QString &yours);

// Writes onto(stored) and reads it back; while the text read lacks the line,
// writes onto(that text), at most kAppendAgainTimes more times. A throwing
// write ends it by throwing.
[[nodiscard]] QCoro::Task<AppendOutcome> appendKept(QString stored, WholeTextAppend steps);

} // namespace forms

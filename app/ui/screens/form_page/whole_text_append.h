#pragma once

// A line added to a text that the backend keeps whole (a case's remarks, a
// communication's report). The backend stores the whole text it is sent last,
// so a line answered as stored is not yet kept: another window's text, built
// on a read from before the line, may land over it. The text is read back
// after each write, and a line missing from it goes again onto the newest
// text, a few times at most; past that, or when the read fails, the caller
// tells the user.
//
// A backend may keep a text otherwise than it was sent (its own line ends,
// trailing spaces dropped) and its reads may lag its writes: lines are
// compared as it may keep them, and a read that shows nothing newer than the
// text the line went onto is read again later before it counts as an
// overwrite.

#include "ui/screens/form_page/form_submit.h"
#include "utils/result.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace forms {

// The waits before each read-back of a write: the first, then doubled up to
// longest, while the reads show nothing newer than the text the line went
// onto, until allowance has been waited in all. A lagging read taken for an
// overwrite would send the line again and again.
struct AppendSpacing {
    std::chrono::milliseconds first{100};
    std::chrono::milliseconds longest{1600};
    std::chrono::milliseconds allowance{3000};
};

struct WholeTextAppend {
    // The line as it goes into the text (it may itself span several lines).
    QString line;
    // The whole text to send, given a stored text.
    std::function<QString(const QString &stored)> onto;
    // Sends a whole text. A failure without a usable reply is thrown, as by sendJson.
    std::function<QCoro::Task<FormReply>(QString whole)> write;
    // The text as stored now; a failure when it cannot be read.
    std::function<QCoro::Task<Result<QString>>()> read;
    // How many times the text held the same line before this one went (the
    // same words, in the same minute): a read shows this one only once it
    // holds more.
    int heldBefore = 0;
    AppendSpacing spacing;
};

struct AppendOutcome {
    // Every state but Kept leaves the line's outcome open: a write of it
    // left, and a backend may store what it answers with a failure, or show
    // it late. The line is looked for in the stored text before it is sent
    // again.
    enum class State {
        // The text read after the last write holds the line.
        Kept,
        // Every read after a write lacked it: another writer kept writing over it.
        Overwritten,
        // The reads after the write lacked it for the whole allowance, and
        // none since the first write showed another writer's text: they lag
        // the write, and the line may yet show. Not written again.
        Unconfirmed,
        // A write was answered with a failure (reply).
        Refused,
        // A write was done, but the read that checks it failed (error).
        Unchecked,
    };
    State state = State::Kept;
    // Kept, Overwritten and Unconfirmed: the text as read last.
    QString stored;
    FormReply reply;
    std::optional<Error> error;
    int writes = 0;
};

// How many times a line missing after its write is written again.
inline constexpr int kAppendAgainTimes = 3;

// How many times text holds line as one or more of its lines, as a backend
// may keep them: every line end (CR LF, LF, CR) is one, and white space at
// either end of a line, and blank lines around the line, do not count. An
// appended line is found whatever was appended after it.
int linesHeld(const QString &text, const QString &line);
inline bool holdsLine(const QString &text, const QString &line) { return linesHeld(text, line) > 0; }

// What the user is told when another writer kept writing over the line:
// the line ("Η παρατήρηση"), the text written meanwhile with its verb ("οι
// παρατηρήσεις … γράφονταν") and the user's own line ("η δική σας").
QString notKeptText(const QString &line, const QString &written, const QString &yours);

// What the user is told when the reads never showed the line, nor anything
// written after the text it went onto: the line (a feminine noun, "Η
// παρατήρηση") has not shown yet in the text (where: "στις παρατηρήσεις").
QString notConfirmedText(const QString &line, const QString &where);

// How a text of a line that may be stored ends: sent again ("Στείλτε την"),
// it is looked for first, and found ("αποθηκευμένη") it is not added twice.
QString lookedForFirstText(const QString &again, const QString &found);

// Writes onto(stored) and reads it back, spaced as steps.spacing says; while
// the text read lacks the line, writes onto(that text), at most
// kAppendAgainTimes more times. Reads that show nothing newer than the text
// the line went onto for the whole allowance end it as Unconfirmed, unless
// another writer's text showed before. A throwing write ends it by throwing. Waits
// on timers, never blocking the thread.
[[nodiscard]] QCoro::Task<AppendOutcome> appendKept(QString stored, WholeTextAppend steps);

} // namespace forms

#include "ui/screens/form_page/whole_text_append.h"

#include <QRegularExpression>
#include <qcorotimer.h>

#include <algorithm>

namespace forms {

namespace {

// The lines of a text as a backend may keep them, without the blank lines at
// its ends (a backend that trims the text drops them).
QStringList keptLines(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    for (QString &line : lines)
        line = line.trimmed();
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    while (!lines.isEmpty() && lines.constFirst().isEmpty())
        lines.removeFirst();
    return lines;
}

// A text only grows: one whose lines begin the lines of earlier (or are
// them) was read before earlier was stored, or lags behind it.
bool noNewerThan(const QString &read, const QString &earlier)
{
    const QStringList lines = keptLines(read);
    const QStringList before = keptLines(earlier);
    return lines.size() <= before.size() && std::equal(lines.cbegin(), lines.cend(), before.cbegin());
}

} // namespace

int linesHeld(const QString &text, const QString &line)
{
    const QStringList needle = keptLines(line);
    if (needle.isEmpty())
        return 0;
    const QStringList lines = keptLines(text);
    int held = 0;
    for (auto at = lines.cbegin(); (at = std::search(at, lines.cend(), needle.cbegin(), needle.cend())) != lines.cend();
         at += needle.size())
        ++held;
    return held;
}

QString notKeptText(const QString &line, const QString &written, const QString &yours)
{
    return QStringLiteral("%1 δεν κρατήθηκε: %2 ταυτόχρονα από άλλο παράθυρο ή άλλον χρήστη και %3 σβηνόταν κάθε "
                          "φορά. Δοκιμάστε ξανά.")
        .arg(line, written, yours);
}

QString notConfirmedText(const QString &line, const QString &where)
{
    return QStringLiteral("%1 στάλθηκε, αλλά ο server δεν την έδειχνε ακόμη %2 τα δευτερόλεπτα που ακολούθησαν· δεν "
                          "έχει επιβεβαιωθεί ακόμη ότι κρατήθηκε. ")
        .arg(line, where);
}

QString lookedForFirstText(const QString &again, const QString &found)
{
    return QStringLiteral("%1 ξανά: αν βρεθεί %2, δεν θα προστεθεί δεύτερη φορά.").arg(again, found);
}

QCoro::Task<AppendOutcome> appendKept(QString stored, WholeTextAppend steps)
{
    using std::chrono::milliseconds;
    AppendOutcome outcome;
    // Whether a read showed another writer's text: without one, a line that
    // never showed is a read that lags, not a line written over.
    bool overwritten = false;
    for (;;) {
        const FormReply reply = co_await steps.write(steps.onto(stored));
        ++outcome.writes;
        if (!reply.done) {
            outcome.state = AppendOutcome::State::Refused;
            outcome.reply = reply;
            co_return outcome;
        }
        milliseconds wait = steps.spacing.first;
        milliseconds waited{0};
        for (;;) {
            co_await QCoro::sleepFor(wait);
            waited += wait;
            std::optional<Result<QString>> read;
            try {
                read = co_await steps.read();
            } catch (...) {
                read = Result<QString>(Error::fromCurrentException());
            }
            if (read->isError()) {
                outcome.state = AppendOutcome::State::Unchecked;
                outcome.error = read->error();
                co_return outcome;
            }
            outcome.stored = read->value();
            if (linesHeld(outcome.stored, steps.line) > steps.heldBefore) {
                outcome.state = AppendOutcome::State::Kept;
                co_return outcome;
            }
            // Something newer than the text the line went onto is another
            // writer's, landed over it: no use waiting.
            if (!noNewerThan(outcome.stored, stored)) {
                overwritten = true;
                break;
            }
            if (waited >= steps.spacing.allowance) {
                // Reads that only lag say nothing of the line: written again
                // onto them, it would go onto a text older than the store's.
                if (!overwritten) {
                    outcome.state = AppendOutcome::State::Unconfirmed;
                    co_return outcome;
                }
                break;
            }
            wait = std::min({std::max(wait * 2, milliseconds(1)), steps.spacing.longest, steps.spacing.allowance - waited});
        }
        if (outcome.writes > kAppendAgainTimes) {
            outcome.state = AppendOutcome::State::Overwritten;
            co_return outcome;
        }
        stored = outcome.stored;
    }
}

} // namespace forms

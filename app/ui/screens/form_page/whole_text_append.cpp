#include "ui/screens/form_page/whole_text_append.h"

namespace forms {

QString notKeptText(const QString &line, const QString &written, const QString &yours)
{
    return QStringLiteral("%1 δεν κρατήθηκε: %2 ταυτόχρονα από άλλο παράθυρο ή άλλον χρήστη και %3 σβηνόταν κάθε "
                          "φορά. Δοκιμάστε ξανά.")
        .arg(line, written, yours);
}

QCoro::Task<AppendOutcome> appendKept(QString stored, WholeTextAppend steps)
{
    AppendOutcome outcome;
    for (;;) {
        const FormReply reply = co_await steps.write(steps.onto(stored));
        ++outcome.writes;
        if (!reply.done) {
            outcome.state = AppendOutcome::State::Refused;
            outcome.reply = reply;
            co_return outcome;
        }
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
        if (steps.holds(outcome.stored)) {
            outcome.state = AppendOutcome::State::Kept;
            co_return outcome;
        }
        if (outcome.writes > kAppendAgainTimes) {
            outcome.state = AppendOutcome::State::Overwritten;
            co_return outcome;
        }
        stored = outcome.stored;
    }
}

} // namespace forms

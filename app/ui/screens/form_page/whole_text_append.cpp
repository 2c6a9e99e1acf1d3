#include "ui/screens/form_page/whole_text_append.h"

namespace forms {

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

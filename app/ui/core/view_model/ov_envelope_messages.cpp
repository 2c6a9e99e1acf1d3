/*
 * Sifts a reply's message texts and folds error texts into one failure; failureOf tests for blanks
 * itself, because a list made with Kept may hold nothing else.
 */
#include "ui/core/view_model/ov_envelope_messages.h"

namespace ovEnvelope {

QStringList texts(const QStringList &messages, Blanks policy)
{
    if (policy == Blanks::Kept)
        return messages;
    QStringList out;
    out.reserve(messages.size());
    for (const QString &m : messages) {
        const QString t = m.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

std::optional<Error> failureOf(const QStringList &texts)
{
    bool any = false;
    for (const QString &t : texts)
        any = any || !t.trimmed().isEmpty();
    if (!any)
        return std::nullopt;
    // Blank texts are joined too: {"", "x"} gives "\nx".
    return Error(FailureKind::Format, texts.join(QLatin1Char('\n')));
}

} // namespace ovEnvelope

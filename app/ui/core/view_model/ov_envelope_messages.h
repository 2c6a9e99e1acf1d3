#pragma once

#include "utils/result.h"

#include <QStringList>

#include <optional>

// The envelope rule of the grid modules: the message texts of a reply's
// Errors, Warnings or Info as a screen shows them, and the failure its Errors
// make. A module names its policy; the ER-visit screens trim and drop blanks.
namespace ovEnvelope {

enum class Blanks {
    Dropped, // each text trimmed, blank ones left out
    Kept,    // texts as sent, blank ones kept
};

QStringList texts(const QStringList &messages, Blanks policy = Blanks::Dropped);

// Any list of records with a `message` text.
template <typename Message>
QStringList messages(const QList<Message> &list, Blanks policy = Blanks::Dropped)
{
    QStringList raw;
    raw.reserve(list.size());
    for (const Message &m : list)
        raw << m.message;
    return texts(raw, policy);
}

// A format failure whose text is the texts joined by "\n"; nothing when the
// list is empty (or, for Kept, holds blanks only).
std::optional<Error> failureOf(const QStringList &texts);

} // namespace ovEnvelope

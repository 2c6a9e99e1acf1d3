#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// The display rules the medical-note list and editor share for values the
// backend sends.
namespace w4 {

// A value as display text: "yyyy-MM-dd" as "dd/MM/yyyy", a timestamp
// ("yyyy-MM-dd" then "T" or a space) as "dd/MM/yyyy" and its time, anything
// else as its text; missing or null as "".
QString formatTemporal(const Json *value);
// A "deleted" value: nothing when blank, "ΝΑΙ" for a trimmed "ΝΑΙ", else
// "Μη έγκυρο: " and the trimmed text.
std::optional<QString> formatDeleted(const Json *value);
// A backend row with every value as display text (the "deleted" key by its
// own rule; the list shows a blank one as "").
Json normalizeRow(const Json &row);
// The same from a row the caller gives up, converted where it stands.
Json normalizeRow(Json &&row);

} // namespace w4

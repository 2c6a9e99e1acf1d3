#pragma once

#include "utils/json.h"

namespace json {

// Parses a reply's JSON text as json::parse does (the same tree, a duplicate
// key keeps its first place and its last value, anything that is not JSON is
// a format failure), without the copies the library's own reader makes: that
// one adds each key to its object before reading the value, and an ordered
// object whose storage grows copies every member read so far (its keys are
// const, so they cannot move), the whole page of rows under "Data" included.
// Here an object's members are gathered first and moved into it at once.
Json parseDocument(const char *begin, const char *end);
inline Json parseDocument(const QByteArray &utf8) { return parseDocument(utf8.constData(), utf8.constData() + utf8.size()); }

} // namespace json

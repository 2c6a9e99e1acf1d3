#pragma once

#include "utils/json.h"

namespace json {

// Parses a reply's JSON text as json::parse does (the same tree, a duplicate
// key keeps its first place and its last value, anything that is not JSON or
// nests deeper than kMaxDepth is a format failure), in one pass over the bytes
// where it can and through json::parse where it cannot.
Json parseDocument(const char *begin, const char *end);
inline Json parseDocument(const QByteArray &utf8) { return parseDocument(utf8.constData(), utf8.constData() + utf8.size()); }

// The library's tree whose objects do not keep their keys' order (cheaper,
// for what is read by key only), under the same bound; a failure names the
// text as what ("The reply", "\"json\"").
nlohmann::json parseUnordered(const char *begin, const char *end, const QString &what);

} // namespace json

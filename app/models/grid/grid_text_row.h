#pragma once

// The registers show their rows as texts: every value of a row in its text
// form, under the row's keys, before a screen adds its names and descriptions.

#include "utils/json.h"

#include <functional>
#include <string>
#include <string_view>

namespace grid {

// The row with each value in its text form (text as is, null as "", numbers,
// booleans and nested values as written), keys in the row's order; anything
// but an object gives an empty object. With `text`, each value's text is what
// it returns. The object is made in one allocation with room for the keys a
// screen adds afterwards: adding a member one by one would copy every member
// at each growth, and look every key up again.
Json textRow(const Json &row);
Json textRow(const Json &row, const std::function<std::string(const Json &)> &text);
// The same from a row the caller gives up, converted where it stands, with no
// copy of its keys or texts: a text stays (rewritten in place by `rewrite` when
// given), any other value takes its text form. No room is made for added keys.
Json textRowInPlace(Json &&row, const std::function<void(std::string &)> &rewrite = {});

// The text form textRow gives a value.
std::string textOf(const Json &value);

// Whether the value is a text whose first character is a decimal digit (of any
// script, as QChar::isDigit sees it): what the text of a date begins with. It
// reads one character, so a screen rewrites only the texts that may be dates.
bool startsWithDigit(const Json &value);
// The same for a text.
bool startsWithDigit(std::string_view text);

} // namespace grid

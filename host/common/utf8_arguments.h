#pragma once

// Command-line arguments as UTF-8 texts for the engine: an argument that is not
// valid UTF-8 becomes the empty text and keeps its place.

#include <string>
#include <string_view>
#include <vector>

namespace orv::host {

bool isValidUtf8(std::string_view text);
// argv[1..argc-1]; argv[0] is the program.
std::vector<std::string> utf8Arguments(int argc, const char *const *argv);

} // namespace orv::host

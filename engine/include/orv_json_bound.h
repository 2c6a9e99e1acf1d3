#pragma once

// How deeply any JSON the client reads may nest, shared by the application
// library and the plug-ins. Replies nest a few levels; a deeper tree would
// overflow the stack of whatever copies, prints or compares it, and 256 levels
// of that stay well inside a 1 MB stack (a Windows main thread), even in a
// sanitised build.

namespace orv {

inline constexpr int kJsonMaxDepth = 256;

// Whether a JSON text nests no deeper than kJsonMaxDepth, for a reader that
// has no such bound of its own (Qt's allows 1024 levels). Brackets inside
// texts do not count. On a malformed text the answer holds for as much of it
// as a reader reads before it stops.
inline bool jsonWithinDepth(const char *begin, const char *end)
{
    int depth = 0;
    bool inText = false;
    for (const char *p = begin; p < end; ++p) {
        const char c = *p;
        if (inText) {
            if (c == '\\')
                ++p;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace orv

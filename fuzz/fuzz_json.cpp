// The client's JSON readers against the library's own reader: for any bytes,
// the same tree or a refusal where the library refuses, and a refusal from
// every one of them where the text nests past the client's bound.

#include "fuzz_support.h"

#include "orv_json_bound.h"
#include "utils/json_document.h"

#include <algorithm>
#include <optional>
#include <string>

namespace fuzz_json {

// The tree read, printed; nothing when the reader refused the text, with its
// message kept.
struct Read {
    std::optional<std::string> tree;
    QString refusal;
};

template <typename F>
Read readWith(F &&read)
{
    Read out;
    try {
        out.tree = read().dump();
    } catch (const OVFailure &f) {
        fuzz::check(f.kind() == FailureKind::Format, "a text that is not read is a format failure");
        out.refusal = f.message();
    }
    return out;
}

} // namespace fuzz_json

ORV_FUZZ_TARGET(json)
{
    using namespace fuzz_json;
    const char *begin = reinterpret_cast<const char *>(data);
    const char *end = begin + size;

    // The library's verdict. A deep tree it accepts is not printed here:
    // that is what would overflow the stack. Its reader ends the text at a NUL
    // byte, so what follows one nests nothing it reads.
    const bool withinBound = orv::jsonWithinDepth(begin, std::find(begin, end, '\0'));
    bool libraryTakes = true;
    std::optional<std::string> library, libraryUnordered;
    try {
        const Json tree = Json::parse(begin, end);
        const nlohmann::json unordered = nlohmann::json::parse(begin, end);
        if (withinBound) {
            library = tree.dump();
            libraryUnordered = unordered.dump();
        }
    } catch (const Json::exception &) {
        libraryTakes = false;
    }

    const Read onePass = readWith([&] { return json::parseDocument(begin, end); });
    const Read libraryPass = readWith([&] { return json::parse(begin, end); });
    const Read unordered = readWith([&] { return json::parseUnordered(begin, end, QStringLiteral("The reply")); });

    fuzz::check(onePass.tree == library, "the one-pass reader reads what the library reads, within the bound");
    fuzz::check(libraryPass.tree == library, "json::parse reads what the library reads, within the bound");
    fuzz::check(unordered.tree == libraryUnordered, "the unordered reader reads what the library reads, within the bound");
    fuzz::check(!libraryTakes || withinBound || (!onePass.tree && !libraryPass.tree && !unordered.tree),
                "a text past the bound is refused by every reader");
    fuzz::check(onePass.refusal == libraryPass.refusal, "both readers of replies refuse with the same message");
    return 0;
}

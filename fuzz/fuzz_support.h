#pragma once

// What every fuzz target shares. A target is one function over arbitrary bytes
// that hands them to the readers of one kind of outside input, the way the
// client receives that input. The same function runs under libFuzzer
// (scripts/fuzz.sh) and in the corpus replay test of the normal build.
//
// A reader may refuse its input only by its own failure (OVFailure), which the
// services' boundary turns into an error the screen shows. Anything else that
// escapes a reader (another exception, a crash, undefined behaviour, a leak)
// is a fault.

#include "utils/http_client.h"
#include "utils/result.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#define ORV_FUZZ_TARGET(name) int orvFuzz_##name(const uint8_t *data, size_t size)

namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The bytes as the body of a JSON reply with the given status.
inline HttpResponse reply(const QByteArray &body, int status = 200)
{
    HttpResponse r;
    r.statusCode = status;
    r.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=UTF-8")}};
    r.body = body;
    return r;
}

// Input whose first byte chooses the reader (targets that group several).
struct Choice {
    uint8_t selector = 0;
    QByteArray rest;
};

inline Choice choose(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    return {data[0], bytes(data + 1, size - 1)};
}

// Runs one reading; the reader's own refusal ends it quietly.
template <typename F>
void refusable(F &&read)
{
    try {
        read();
    } catch (const OVFailure &) {
    }
}

// A property of what was read that does not hold: a fault like a crash.
inline void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace fuzz

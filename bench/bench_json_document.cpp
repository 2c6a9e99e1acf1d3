// Reading an object of 100,000 keys against reading a list of 100,000 values
// (the same keys, as texts), through the one-pass reader and through the
// library's pass that json::parse and the fallback use. A repeated key keeps
// its first place, so each key is looked for among those before it: the
// object should cost about what the list does, not grow with its square.
#include "support/bench_harness.h"
#include "utils/json_document.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

constexpr int kCount = 100000;

QByteArray key(int i) { return "\"Πεδίο " + QByteArray::number(i) + '"'; }

const QByteArray &manyKeys()
{
    static const QByteArray text = [] {
        QByteArray t("{");
        for (int i = 0; i < kCount; ++i)
            t += (i ? "," : "") + key(i) + ':' + QByteArray::number(i % 1000);
        return t + '}';
    }();
    return text;
}

const QByteArray &manyValues()
{
    static const QByteArray text = [] {
        QByteArray t("[");
        for (int i = 0; i < kCount; ++i)
            t += (i ? "," : "") + key(i);
        return t + ']';
    }();
    return text;
}

template <typename Read>
void readText(benchmark::State &state, const QByteArray &text, Read read)
{
    for (auto _ : state) {
        const Json tree = read(text);
        if (tree.size() != std::size_t(kCount))
            state.SkipWithError("wrong member count");
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

Json onePass(const QByteArray &text) { return json::parseDocument(text); }
Json libraryPass(const QByteArray &text) { return json::parse(text); }

void BM_ManyKeys_OnePass(benchmark::State &state) { readText(state, manyKeys(), onePass); }
void BM_ManyValues_OnePass(benchmark::State &state) { readText(state, manyValues(), onePass); }
void BM_ManyKeys_LibraryPass(benchmark::State &state) { readText(state, manyKeys(), libraryPass); }
void BM_ManyValues_LibraryPass(benchmark::State &state) { readText(state, manyValues(), libraryPass); }

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_ManyKeys_OnePass)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_ManyValues_OnePass)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_ManyKeys_LibraryPass)->Unit(benchmark::kMillisecond);
    ORV_BENCHMARK(BM_ManyValues_LibraryPass)->Unit(benchmark::kMillisecond);
    return benchMain<QCoreApplication>(
        argc, argv,
        {{"100000 keys / 100000 values, one pass", "BM_ManyKeys_OnePass", "BM_ManyValues_OnePass", "at most 2"},
         {"100000 keys / 100000 values, library's pass", "BM_ManyKeys_LibraryPass", "BM_ManyValues_LibraryPass", "at most 2"}},
        [] {
            // The allocator's first large blocks come fresh from the system:
            // whichever benchmark ran first would pay for them alone.
            for (const QByteArray *text : {&manyKeys(), &manyValues()}) {
                onePass(*text);
                libraryPass(*text);
            }
        });
}

#pragma once

// What every benchmark program shares: the loopback fixture with its canned
// replies, the pair of a measured benchmark and its bare baseline, and the
// ratio line printed with its aim at the end of the run.
#include "support/test_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Registers fn under its own name, as BENCHMARK does, but from main: the
// programs are compiled in batches, and a registration at file scope would
// be picked up by every program of the batch.
#define ORV_BENCHMARK(fn) ::benchmark::RegisterBenchmark(#fn, fn)

// The loopback fixture answering fixed replies, the client pointed at it and
// signed in as the benchmark's user.
struct BenchServer {
    FixtureServer server;

    BenchServer()
    {
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("bench"));
    }

    // A fixed reply (or a handler) for every request to the route.
    template <typename Answer>
    void on(const QByteArray &method, const QByteArray &path, Answer &&answer)
    {
        server.on(method, path, std::forward<Answer>(answer));
    }
};

// A measured benchmark over its baseline, and what the quotient should stay at.
struct BenchRatio {
    std::string what;
    std::string measured;
    std::string baseline;
    std::string aim;
};

// The one format of a ratio line.
inline void benchPrintRatio(const std::string &what, double ratio, const std::string &aim)
{
    std::printf("ratio %s = %.2f (aim: %s)\n", what.c_str(), ratio, aim.c_str());
}

// The console report, keeping each benchmark's adjusted real time by its
// function name (what follows a '/' in the run's name is left off).
class BenchTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.benchmark_name();
                _times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // 0 when the benchmark did not run (filtered out or failed).
    double time(const std::string &name) const
    {
        const auto it = _times.find(name);
        return it == _times.end() ? 0 : it->second;
    }

    // The ratio line of each pair that ran.
    void printRatios(const std::vector<BenchRatio> &ratios) const
    {
        for (const BenchRatio &r : ratios) {
            const double measured = time(r.measured);
            const double baseline = time(r.baseline);
            if (measured > 0 && baseline > 0)
                benchPrintRatio(r.what, measured / baseline, r.aim);
        }
    }

private:
    std::map<std::string, double> _times;
};

// A benchmark program's main: the registered benchmarks run on the offscreen
// platform (after prepare, once the application exists), then the ratio lines.
template <typename App = QApplication>
int benchMain(int argc, char **argv, const std::vector<BenchRatio> &ratios, const std::function<void()> &prepare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    if (prepare)
        prepare();
    benchmark::Initialize(&argc, argv);
    BenchTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(ratios);
    benchmark::Shutdown();
    return 0;
}

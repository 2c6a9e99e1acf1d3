#pragma once

// What every benchmark program shares: the loopback fixture with its canned
// replies, the pair of a measured benchmark and its bare baseline, and the
// ratio line printed with its aim at the end of the run.
#include "support/test_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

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

// A 200 reply of JSON bytes, as the client's transport hands it on.
inline HttpResponse benchJsonReply(const QByteArray &body)
{
    HttpResponse r;
    r.statusCode = 200;
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    r.body = body;
    return r;
}

// The baseline of a reader: nlohmann's parse of the same bytes.
inline void benchBareParse(benchmark::State &state, const QByteArray &body)
{
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(body.constData(), body.constData() + body.size());
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}

// Sends count characters to w, each as a key press and release, letting the
// event loop run after each as a user's typing would; nanoseconds spent.
inline qint64 benchTypeInto(QWidget *w, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const QString ch(QChar(u'α' + i % 24));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(w, &release);
        QCoreApplication::processEvents();
    }
    return timer.nsecsElapsed();
}

// Both rounds once an iteration, which one goes first alternating so that
// warm-up stays out of the comparison; the nanoseconds each spent in all.
template <typename First, typename Second>
std::pair<double, double> benchAlternating(benchmark::State &state, First &&first, Second &&second)
{
    double a = 0, b = 0;
    bool firstFirst = true;
    for (auto _ : state) {
        if (firstFirst) {
            a += double(first());
            b += double(second());
        } else {
            b += double(second());
            a += double(first());
        }
        firstFirst = !firstFirst;
    }
    return {a, b};
}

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

// Start-up to the first frame against a bare Qt program, both on the offscreen
// platform, measured in the same run. The bare program shows one empty window
// against the host, and the sign-in page's texts and button against the client
// as shipped, whose first page shows them. The host is
// measured twice: beside an application library whose entry only shows an
// empty root page (host, engine and the eight plug-ins: the bounded figure),
// and as shipped (the application's own start-up on top: configuration, the
// authentication kit reading the credential store, the sign-in page), which is
// reported beside it. Each sample is one process from spawn to its readiness
// signal (sent on the first frame); the ratio benchmarks alternate the programs
// so that both see the same machine load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from spawn to "READY=1"; the process is then terminated and reaped.
double startToFirstFrame(const char *program, const char *argument = nullptr)
{
    const std::string socketPath = "/tmp/orv-bench-" + std::to_string(::getpid()) + ".sock";
    ::unlink(socketPath.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0)
        throw std::runtime_error("cannot bind the readiness socket");

    std::vector<std::string> env{"NOTIFY_SOCKET=" + socketPath, "QT_QPA_PLATFORM=offscreen"};
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0(program);
    std::string arg1(argument ? argument : "");
    char *argv[] = {arg0.data(), argument ? arg1.data() : nullptr, nullptr};

    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0)
        throw std::runtime_error("cannot start the program");
    pollfd pfd{fd, POLLIN, 0};
    char buf[32];
    const bool ready = ::poll(&pfd, 1, 30000) == 1 && ::recv(fd, buf, sizeof buf, 0) > 0;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fd);
    ::unlink(socketPath.c_str());
    if (!ready)
        throw std::runtime_error("no first frame");
    return seconds;
}

// ORV_BENCH_HOST / ORV_BENCH_CHAIN / ORV_BENCH_BARE replace the programs (to compare builds).
const char *program(const char *variable, const char *fallback)
{
    const char *v = std::getenv(variable);
    return v && *v ? v : fallback;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_BareQtWindowFirstFrame(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(startToFirstFrame(program("ORV_BENCH_BARE", ORV_BARE_EXE)));
}

void BM_OrvantaHostFirstFrame(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(startToFirstFrame(program("ORV_BENCH_HOST", ORV_HOST_EXE)));
}

// Both programs alternately; the counters carry the medians and their ratio.
void compareWithBare(benchmark::State &state, const char *variable, const char *fallback, const char *aim,
                     const char *bareArgument = nullptr)
{
    std::vector<double> host, bare;
    for (auto _ : state) {
        bare.push_back(startToFirstFrame(program("ORV_BENCH_BARE", ORV_BARE_EXE), bareArgument));
        host.push_back(startToFirstFrame(program(variable, fallback)));
        state.SetIterationTime(host.back());
    }
    const double h = median(host), b = median(bare);
    state.counters["host_median_ms"] = h * 1000;
    state.counters["bare_median_ms"] = b * 1000;
    state.counters["ratio"] = h / b;
    state.SetLabel(aim);
}

// The host, engine and plug-ins: within 1.3 times the bare program.
void BM_HostOverBare(benchmark::State &state)
{
    compareWithBare(state, "ORV_BENCH_CHAIN", ORV_CHAIN_EXE, "ratio aim: at most 1.3");
}

// The whole application to its sign-in page, against a bare window showing
// the same texts.
void BM_AppOverBare(benchmark::State &state)
{
    compareWithBare(state, "ORV_BENCH_HOST", ORV_HOST_EXE, "ratio aim: at most 1.3", "--sign-in-page");
}

} // namespace

BENCHMARK(BM_BareQtWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_OrvantaHostFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_HostOverBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);
BENCHMARK(BM_AppOverBare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

BENCHMARK_MAIN();

// One W300 and one W4 list of the development backend after 1,000 and after
// 4,000 writes, each timed per row the list reads (every stay, every note):
// a row is joined with the patient and the stay it names by key, so what a
// row costs stays the same as the clinic grows. The writes are, in turn, a
// new patient, a stay of that patient and a medical note on that stay, as the
// register, the admission wizard and W4 make them; the lists ask for their
// first page, so the reply is small and the time is the backend's own work.
#include "support/bench_harness.h"

#include "devserver/backend_requests.h"

#include <chrono>
#include <cstdlib>

namespace {

using namespace backend;

// The backend the lists are read from, and how many writes it has taken.
struct DevListsBackend {
    DevBackend process;
    int writes = 0;
    std::string failure; // why the writes stopped, "" while they go
    std::string patient, stay; // the newest of each

    DevListsBackend()
    {
        if (!process.start({QStringLiteral("--quiet")}))
            failure = "the development backend did not start: " + process.output().toStdString();
    }

    // One more write; false (and why) when it was not taken.
    bool write()
    {
        const quint16 port = process.port();
        std::string made;
        switch (writes % 3) {
        case 0:
            made = patient = post(port, "/patients", {{"ActiveUser", kStaff}, {"Data", {{"PatientName", uniqueName("Κατάλογος")}}}})
                                 .at("Data/0/Patient");
            break;
        case 1:
            made = stay = post(port, "/hosp", {{"ActiveUser", kStaff}, {"HospClinic", "1"}, {"HospPatient", patient}}).at("Data/Hosp");
            break;
        default:
            made = post(port, "/mednote/w4", {{"operation", "INSERT"}, {"mednoteHosp", std::atoll(stay.c_str())}}).at("Data/0/mednote");
        }
        if (made.empty()) {
            failure = "write " + std::to_string(writes + 1) + " was not taken";
            return false;
        }
        ++writes;
        return true;
    }

    // Writes until the backend has taken count of them; false (and why)
    // when it cannot get there.
    bool reach(int count)
    {
        if (writes > count)
            failure = "the backend has taken more writes already: run the benchmarks in their order";
        while (failure.empty() && writes < count)
            write();
        return failure.empty();
    }
};

DevListsBackend &devListsBackend()
{
    static DevListsBackend b;
    return b;
}

// The list asked for once an iteration, its time divided by the rows it read
// (the total its reply counts, with no filter every stay or note).
void benchListPerRow(benchmark::State &state, int writes, const char *path, const Json &body, const char *rowsAt)
{
    DevListsBackend &b = devListsBackend();
    if (!b.reach(writes)) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    // The first list after the writes is left out: it finds the new records' places.
    if (post(b.process.port(), path, body).status != 200) {
        state.SkipWithError("the list was not answered");
        return;
    }
    long long rows = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const Answer a = post(b.process.port(), path, body);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        rows = std::atoll(a.at(rowsAt).c_str());
        if (a.status != 200 || rows <= 0) {
            state.SkipWithError(("the list was not answered: " + a.body.substr(0, 200)).c_str());
            return;
        }
        state.SetIterationTime(took.count() / double(rows));
    }
    state.counters["rows read"] = double(rows);
}

const Json kW300ListFirstPage = {{"Page", 1}, {"PageSize", 25}};
const Json kW4ListFirstPage = {{"page", 1}, {"pageSize", 25}};

void BM_W300ListAfter1000Writes(benchmark::State &state) { benchListPerRow(state, 1000, "/hosp/w300/list", kW300ListFirstPage, "Metrics/rowsTotal"); }
void BM_W4ListAfter1000Writes(benchmark::State &state) { benchListPerRow(state, 1000, "/mednote/w4/list", kW4ListFirstPage, "Metrics/totalRows"); }
void BM_W300ListAfter4000Writes(benchmark::State &state) { benchListPerRow(state, 4000, "/hosp/w300/list", kW300ListFirstPage, "Metrics/rowsTotal"); }
void BM_W4ListAfter4000Writes(benchmark::State &state) { benchListPerRow(state, 4000, "/mednote/w4/list", kW4ListFirstPage, "Metrics/totalRows"); }

} // namespace

int main(int argc, char **argv)
{
    // In this order: the writes of the second pair follow those of the first.
    // The time is per row read (manual time), a fixed number of lists each.
    for (auto *bench : {ORV_BENCHMARK(BM_W300ListAfter1000Writes), ORV_BENCHMARK(BM_W4ListAfter1000Writes),
                        ORV_BENCHMARK(BM_W300ListAfter4000Writes), ORV_BENCHMARK(BM_W4ListAfter4000Writes)})
        bench->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);
    return benchMain(argc, argv,
                     {{"W300 list, time per row read: after 4,000 writes / after 1,000", "BM_W300ListAfter4000Writes",
                       "BM_W300ListAfter1000Writes", "at most 1.25"},
                      {"W4 list, time per row read: after 4,000 writes / after 1,000", "BM_W4ListAfter4000Writes",
                       "BM_W4ListAfter1000Writes", "at most 1.25"}});
}

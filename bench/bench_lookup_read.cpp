// Reading a 500-row lookup reply through the service core (charset decoding,
// parsing, strict record reading) against a bare parse of the same bytes.
#include "support/bench_harness.h"
#include "models/doctor/doctor.h"
#include "services/core/service_core.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Makes 500 small records of a pk and a name, then times a plain parse of them and a read into
// Doctor objects. Both benchmarks call this builder and get the same bytes, since the values
// depend only on the row number: row 9 is pk 1009 with entry 1 of each table. Names repeat after
// 64 rows while the pk stays distinct.
QByteArray lookupReply()
{
    static const char *first[] = {"Γεώργιος", "Μαρία", "Δημήτριος", "Ελένη", "Κωνσταντίνος", "Αικατερίνη", "Ιωάννης", "Βασιλική"};
    static const char *last[] = {"Παπαδόπουλος", "Παπαδοπούλου", "Γεωργίου", "Νικολάου", "Καραγιάννη", "Οικονόμου", "Αλεξίου", "Μιχαηλίδης"};
    static const char *specialty[] = {"Παιδίατρος", "Παιδοχειρουργός", "Παιδοκαρδιολόγος", "Νεογνολόγος"};
    nlohmann::json rows = nlohmann::json::array();
    for (int i = 0; i < 500; ++i) {
        const std::string name = std::string("Δρ. ") + first[i % 8] + " " + last[(i / 8) % 8] + " (" + specialty[i % 4] + ")";
        rows.push_back({{"pk", std::to_string(1000 + i)}, {"name", name}});
    }
    return QByteArray::fromStdString(rows.dump());
}

void BM_BareParse(benchmark::State &state) { benchBareParse(state, lookupReply()); }

void BM_ServiceCoreRead(benchmark::State &state)
{
    // Built ahead of the loop, so making the reply is not timed.
    const HttpResponse reply = benchJsonReply(lookupReply());
    for (auto _ : state) {
        auto doctors = service::readList<Doctor>(service::jsonBody(reply));
        benchmark::DoNotOptimize(doctors);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * reply.body.size());
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_BareParse);
    ORV_BENCHMARK(BM_ServiceCoreRead);
    // The two names must stay equal to the functions registered above.
    return benchMain<QCoreApplication>(argc, argv, {{"lookup read / bare parse", "BM_ServiceCoreRead", "BM_BareParse", "at most 1.5"}});
}

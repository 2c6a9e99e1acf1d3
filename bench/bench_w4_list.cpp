// A 500-row page of the medical-note register (the request cap) of full
// backend rows (about 45 keys with dates and timestamps) from the loopback
// fixture through W4MednoteListViewModel's load (every value through the
// display rule) into the register's grid, laid out offscreen, against a bare
// QStandardItemModel in a QTableView filled with the same final strings.
#include "support/bench_harness.h"
#include "support/bench_register_grid.h"
#include "support/w4_bench_backend.h"
#include "ui/w4_mednotes/widgets/w4_mednote_list.h"

namespace {

W4BenchSetup &w4BenchSetup()
{
    static W4BenchSetup s;
    return s;
}

void BM_W4ListFromFixture(benchmark::State &state)
{
    benchRegisterGridFromFixture(state, w4BenchSetup().vm, MednoteList::columns(), kW4BenchRows);
}

void BM_W4BareStandardItemModel(benchmark::State &state)
{
    benchBareStandardItemModel(state, *w4BenchSetup().vm, MednoteList::columns(), kW4BenchRows);
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_W4BareStandardItemModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_W4ListFromFixture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    return benchMain(argc, argv, {{"W4 list / bare model", "BM_W4ListFromFixture", "BM_W4BareStandardItemModel", "at most 1.5"}});
}

// A 400-row page of the ER-visit register (the largest page size offered)
// from the loopback fixture through W12ERViewModel's load (rows normalised,
// names looked up in the reference lists) into the register's grid, laid out
// offscreen, against a bare QStandardItemModel in a QTableView filled with the
// same final strings.
#include "repositories/w12_repository.h"
#include "support/bench_harness.h"
#include "support/bench_register_grid.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/w12_er_list.h"

namespace {

// Both benchmarks share one function-local static setup: a fixture server with two canned replies
// and a view model already loaded from them. The replies depend on each other, since the page's
// rows carry codes that exist as keys in the bootstrap's lists. The grid benchmark reloads the
// page through the view model on each pass, while the baseline takes its strings once from the
// rows the view model holds.
constexpr int kW12BenchRows = 400;

QByteArray w12BenchBootstrap()
{
    // Keys run 0 to 39 for clinics and 100 to 139 for staff. The staff list also serves as the
    // family doctors and the clinics as the insurances, so codes in w12BenchPage must stay within
    // these ranges for a name to be found.
    Json clinics = Json::array(), staff = Json::array();
    for (int i = 0; i < 40; ++i) {
        clinics.push_back({{"pk", i}, {"name", "Κλινική " + std::to_string(i)}});
        staff.push_back({{"pk", 100 + i}, {"name", "Ιατρός Παπαδόπουλος " + std::to_string(i)}});
    }
    const Json boot{{"enums",
                     {{"EROutcome", {{{"description", "Εισαγωγή"}, {"value", "1"}}, {{"description", "Έξοδος"}, {"value", "2"}}}},
                      {"ERMatchStatus", {{{"description", "Ταυτοποιημένο"}, {"value", "M"}}}},
                      {"YesNo", {{{"description", "ΝΑΙ"}, {"value", "Y"}}}}}},
                    {"clinics", clinics},
                    {"staff", staff},
                    {"familyDoctors", staff},
                    {"insurances", clinics},
                    {"hosps", Json::array()}};
    return QByteArray::fromStdString(Json{{"responseEntity", boot}}.dump());
}

QByteArray w12BenchPage()
{
    Json data = Json::array();
    // Row 100, for example, gets clinic 20, doctor 120, family doctor 133, insurance 2, outcome 1
    // and the date 2026-12-02. The day stays within 1 to 9, which the single "0" before it needs.
    for (int i = 0; i < kW12BenchRows; ++i) {
        // Names left empty: the grid shows the descriptions of the codes.
        data.push_back({{"er", 90000 + i},
                        {"erDate", "2026-12-0" + std::to_string(1 + i % 9) + "T10:15:00"},
                        {"erPatientName", "ΠΑΠΑΔΟΠΟΥΛΟΥ ΑΙΚΑΤΕΡΙΝΗ " + std::to_string(i)},
                        {"erAmka", std::to_string(12031800000LL + i)},
                        {"clinic", i % 40}, {"clinicName", ""},
                        {"doctor", 100 + i % 40}, {"doctorName", ""},
                        {"familyDoctor", 100 + (i / 3) % 40}, {"familyDoctorName", ""},
                        {"insurance", i % 7}, {"insuranceName", ""},
                        {"hospNpsCode", "Ν64-" + std::to_string(2000 + i)},
                        {"erMatchStatus", "M"}, {"erOutcome", 1 + i % 2},
                        {"erPatientDob", "2018-03-12"},
                        {"erModified", "14/12/2026 09:00"}});
    }
    const Json reply{{"Data", data}, {"Metrics", {{"rowsTotal", 4000}, {"page", 1}, {"pageSize", kW12BenchRows}}}, {"Errors", Json::array()}};
    return QByteArray::fromStdString(reply.dump());
}

struct W12BenchSetup {
    BenchServer server;
    std::shared_ptr<W12ERViewModel> vm;
    W12BenchSetup()
    {
        server.on("GET", "/screen/w12/data", FixtureServer::Reply::json(w12BenchBootstrap()));
        server.on("POST", "/er/w12/list", FixtureServer::Reply::json(w12BenchPage()));
        vm = std::make_shared<W12ERViewModel>(std::make_shared<W12Repository>(std::make_shared<W12Service>()));
        vm->setPageStats(vm->pageStats().copyWith(1, 1, 0, kW12BenchRows));
        await(vm->loadList->execute()); // the bootstrap, once per run as in the client
    }
};

W12BenchSetup &w12BenchSetup()
{
    // Built on the first call, which comes from a benchmark and so after benchMain has created the
    // application. The call is evaluated as an argument, before the timing loop starts, so the
    // first load is not measured.
    static W12BenchSetup s;
    return s;
}

void BM_W12ListFromFixture(benchmark::State &state)
{
    benchRegisterGridFromFixture(state, w12BenchSetup().vm, ERList::columns(), kW12BenchRows);
}

void BM_W12BareStandardItemModel(benchmark::State &state)
{
    benchBareStandardItemModel(state, *w12BenchSetup().vm, ERList::columns(), kW12BenchRows);
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_W12BareStandardItemModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_W12ListFromFixture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    // The names here must equal the function names that ORV_BENCHMARK turns into strings. The
    // reporter cuts a run's name at the first '/', and a name it doesn't find gives time 0, which
    // drops the ratio line.
    return benchMain(argc, argv, {{"W12 list / bare model", "BM_W12ListFromFixture", "BM_W12BareStandardItemModel", "at most 1.5"}});
}

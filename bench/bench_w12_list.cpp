// A 400-row page of the ER-visit register (the largest page size offered)
// from the loopback fixture through W12ERViewModel's load (rows normalised,
// names looked up in the reference lists) into the register's grid, laid out
// offscreen, against a bare QStandardItemModel in a QTableView filled with the
// same final strings.
#include "repositories/w12_repository.h"
#include "support/test_support.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w12_er/widgets/w12_er_list.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int kW12BenchRows = 400;

QByteArray w12BenchBootstrap()
{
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
    FixtureServer server;
    std::shared_ptr<W12ERViewModel> vm;
    W12BenchSetup()
    {
        server.on("GET", "/screen/w12/data", FixtureServer::Reply::json(w12BenchBootstrap()));
        server.on("POST", "/er/w12/list", FixtureServer::Reply::json(w12BenchPage()));
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("bench"));
        vm = std::make_shared<W12ERViewModel>(std::make_shared<W12Repository>(std::make_shared<W12Service>()));
        vm->setPageStats(vm->pageStats().copyWith(1, 1, 0, kW12BenchRows));
        await(vm->loadList->execute()); // the bootstrap, once per run as in the client
    }
};

W12BenchSetup &w12BenchSetup()
{
    static W12BenchSetup s;
    return s;
}

void w12BenchLayOut(QTableView *view)
{
    view->doItemsLayout();
    benchmark::DoNotOptimize(view->grab());
}

void BM_W12ListFromFixture(benchmark::State &state)
{
    W12BenchSetup &s = w12BenchSetup();
    const std::weak_ptr<W12ERViewModel> weak = s.vm;
    OVRecordsGrid grid(s.vm.get(), ERList::columns(), [weak] { return weak.lock()->rows(); });
    grid.resize(1280, 800);
    for (auto _ : state) {
        await(s.vm->loadList->execute());
        if (s.vm->rows().size() != kW12BenchRows || grid.model()->rowCount() != kW12BenchRows) {
            state.SkipWithError("the page did not load");
            break;
        }
        w12BenchLayOut(grid.view());
    }
}

void BM_W12BareStandardItemModel(benchmark::State &state)
{
    // The grid's final strings, already at hand.
    W12BenchSetup &s = w12BenchSetup();
    const QList<ListField> columns = ERList::columns();
    std::vector<QString> cells;
    for (const Json &row : s.vm->rows())
        for (const ListField &c : columns)
            cells.push_back(json::textFormOf(row, c.field.toStdString()));
    QTableView view;
    view.resize(1280, 800);
    for (auto _ : state) {
        QStandardItemModel model(kW12BenchRows, int(columns.size()));
        size_t at = 0;
        for (int r = 0; r < kW12BenchRows; ++r)
            for (int c = 0; c < columns.size(); ++c)
                model.setItem(r, c, new QStandardItem(cells[at++]));
        view.setModel(&model);
        w12BenchLayOut(&view);
        view.setModel(nullptr);
    }
}

// The console report, and the register's time over the baseline's at the end.
class W12RatioReporter : public benchmark::ConsoleReporter {
public:
    double bare = 0;
    double list = 0;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            const std::string name = r.benchmark_name();
            if (name.rfind("BM_W12Bare", 0) == 0)
                bare = r.GetAdjustedRealTime();
            else if (name.rfind("BM_W12ListFromFixture", 0) == 0)
                list = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(BM_W12BareStandardItemModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_W12ListFromFixture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    W12RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.bare > 0 && reporter.list > 0)
        std::printf("W12 list over the bare model: %.2f (aim: at most 3)\n", reporter.list / reporter.bare);
    benchmark::Shutdown();
    return 0;
}

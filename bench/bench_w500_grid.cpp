// A 500-row page of the patient register (27 columns) fetched from the loopback
// fixture, put into the records grid and laid out offscreen, against a bare
// QStandardItemModel in a QTableView filled with the same strings.
#include "models/patient/patient_list.h"
#include "repositories/patients_repository.h"
#include "support/bench_harness.h"
#include "support/bench_register_grid.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/view_model/list_view_model.h"
#include "ui/w500_patients/widgets/w500_patients_list.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The same generated reply feeds both sides: the fixture serves it to the repository, and the
// baseline parses it directly. The grid benchmark waits for each page, hands the rows to a minimal
// view model and lays the grid out. The baseline extracts its strings before its loop, so fetching
// and parsing count only against the grid.
constexpr int kRows = 500;

QByteArray pageReply()
{
    static const char *names[] = {"Παπαδόπουλος Γιώργος", "Παπαδοπούλου Μαρία", "Γεωργίου Ελένη", "Νικολάου Δημήτρης",
                                  "Οικονόμου Κατερίνα", "Καραγιάννης Νίκος", "Αλεξίου Σοφία", "Μιχαηλίδης Άγγελος"};
    Json data = Json::array();
    for (int i = 0; i < kRows; ++i) {
        Json row = Json::object();
        // Each column first gets its own key and the row number, so no cell is empty whatever
        // columns the register lists. The lines below then overwrite three of them. Every value
        // must remain a string, as the baseline reads cells with get<std::string>().
        for (const ListField &c : PatientsList::columns())
            row[c.field.toStdString()] = c.field.toStdString() + " " + std::to_string(i);
        row["Patient"] = std::to_string(20000 - i);
        row["PatientName"] = std::string(names[i % 8]) + " " + std::to_string(i);
        row["Notes"] = "Αλλεργία στην πενικιλίνη· επανεξέταση σε έξι μήνες από την τελευταία επίσκεψη στο ιατρείο";
        data.push_back(row);
    }
    // The metrics agree with the page size: 12000 matches in pages of 500 make 24 pages.
    const Json reply{{"ResultCode", "0"}, {"Metrics", {{"TotalMatches", "12000"}, {"PageCount", "24"}}}, {"Data", data}};
    return QByteArray::fromStdString(reply.dump());
}

// Shows whatever rows it is handed, loading → idle per page.
class BenchListViewModel : public ListViewModel {
public:
    QList<Json> rows;
    Json getDefaultFilter() override { return Json::object(); }
    // Nothing to do here, since the benchmark loop itself fetches the page and sets rows.
    void refreshList() override {}
    QStringList getRefDataItems(const QString &) override { return {}; }
    QString getRefDataDescription(const QString &, const QString &code) override { return code; }
};

struct Setup {
    BenchServer server;
    PatientsRepository repository{std::make_shared<PatientsService>()};
    Setup()
    {
        server.on("POST", "/patients/list", FixtureServer::Reply::json(pageReply()));
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void BM_GridFromFixture(benchmark::State &state)
{
    Setup &s = setup();
    BenchListViewModel vm;
    // The grid reads the rows through this callback, which holds vm by reference; vm is declared
    // first and so outlives the grid.
    OVRecordsGrid grid(&vm, PatientsList::columns(), [&vm] { return vm.rows; });
    grid.resize(1280, 800);
    for (auto _ : state) {
        vm.setListRecordsState(ListRecordsState::loading);
        Json filter{{"PageKey", 1}, {"PageMaxSize", kRows}};
        const Result<PatientList> page = await(s.repository.getPatientsList(filter));
        // SkipWithError only marks the run as failed, so the loop has to be left explicitly.
        if (page.isError() || page.value().patients.size() != kRows) {
            state.SkipWithError("the page did not load");
            break;
        }
        // The rows go in before the state turns idle, so whatever reacts to that change finds the
        // new page.
        vm.rows = page.value().patients;
        vm.setListRecordsState(ListRecordsState::idle);
        benchLayOutTable(grid.view());
    }
}

void BM_BareStandardItemModel(benchmark::State &state)
{
    // The same strings, already at hand.
    const Json data = Json::parse(pageReply().toStdString())["Data"];
    // Cells are stored row by row in this column order, and benchBareTable reads them back with a
    // running index. With 27 columns, row 2, column 3 is cell 57.
    const QList<ListField> columns = PatientsList::columns();
    std::vector<QString> cells;
    for (const Json &row : data)
        for (const ListField &c : columns)
            cells.push_back(QString::fromStdString(row[c.field.toStdString()].get<std::string>()));
    benchBareTable(state, cells, kRows, int(columns.size()));
}

} // namespace

int main(int argc, char **argv)
{
    // The baseline doesn't call setup(), so the fixture server first starts with the grid
    // benchmark, ahead of its timing loop.
    ORV_BENCHMARK(BM_BareStandardItemModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_GridFromFixture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    return benchMain(argc, argv, {{"W500 grid / bare model", "BM_GridFromFixture", "BM_BareStandardItemModel", "at most 1.5"}});
}

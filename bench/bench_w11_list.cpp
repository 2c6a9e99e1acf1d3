// A 400-row page of the pricing register (19 columns, a third of the rows
// without their description keys) fetched from the loopback fixture through
// the list's load with its reference data held, shown in the register's grid
// and laid out offscreen, against a bare QStandardItemModel in a QTableView
// filled with the same strings. Prints the ratio at the end.
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/pricing_repository.h"
#include "repositories/staff_repository.h"
#include "support/bench_harness.h"
#include "support/bench_register_grid.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w11_pricing/widgets/w11_pricing_list.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <map>

namespace {

// Sets the rows served, the page size given to the view model and the count load() insists on, so
// the three can't drift apart.
constexpr int kRows = 400;

QByteArray w11BenchPage()
{
    static const char *names[] = {"Παπαδόπουλος Γιώργος", "Παπαδοπούλου Μαρία", "Γεωργίου Ελένη", "Νικολάου Δημήτρης",
                                  "Οικονόμου Κατερίνα", "Καραγιάννης Νίκος", "Αλεξίου Σοφία", "Μιχαηλίδης Άγγελος"};
    static const char *statuses[][2] = {{"OPEN", "Ανοιχτή"}, {"INVOICED", "Τιμολογήθηκε"}, {"PAID", "Εξοφλήθηκε"}};
    Json data = Json::array();
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        Json row = Json::object();
        row["pricing"] = std::to_string(9000 + i);
        // Days run from 1 to 28 and are padded by hand: i % 28 = 8 gives "09", i % 28 = 9 gives
        // "10".
        row["pricingDate"] = "2026-12-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28) + " 10:30:00";
        row["patientName"] = std::string(names[i % 8]) + " " + n;
        row["billingName"] = "ΕΟΠΥΥ " + n;
        row["pricingEponimiaPelati"] = "Interamerican Ελλάς Α.Ε. " + n;
        // The clinic, status, completed and operator codes must all appear in the reference
        // replies of W11BenchSetup, since a row without descriptions carries nothing else to name
        // them by.
        row["pricingClinic"] = i % 2 ? "5" : "1";
        row["pricingStatus"] = statuses[i % 3][0];
        row["pricingCompleted"] = i % 2 ? "1" : "0";
        row["pricingOperator"] = i % 2 ? "101" : "102";
        // Rows with i divisible by 3 go without the four description keys: 0, 3, up to 399, 134 of
        // the 400. The status also follows i % 3, so those rows are all OPEN, while their clinic,
        // completed flag and operator still alternate with i % 2.
        if (i % 3) {
            row["pricingClinicName"] = i % 2 ? "Ορβάντα" : "Α΄ Παιδιατρική Κλινική";
            row["pricingStatusDescription"] = statuses[i % 3][1];
            row["pricingCompletedDescription"] = i % 2 ? "ΝΑΙ" : "ΟΧΙ";
            row["pricingOperatorName"] = i % 2 ? "Γεώργιος Παπαδόπουλος" : "Μαρία Νικολάου";
        }
        row["totalAmount"] = std::to_string(100 + i) + ".50";
        row["discountAmount"] = std::to_string(i % 10) + ".00";
        row["totalPayments"] = std::to_string(50 + i) + ".00";
        row["pricingCreditNoteTotals"] = "0.00";
        row["hospNpsCode"] = "Ν64-" + std::to_string(2000 + i);
        row["patientAmka"] = "010216" + std::to_string(10000 + i);
        row["hospInsuranceName"] = "Interamerican";
        row["hospAttendingDoctorName"] = "Γεώργιος Παπαδόπουλος";
        row["hospCuratorDoctorName"] = "Μαρία Νικολάου";
        row["hospAdmitionDoctorName"] = "Ελένη Κωνσταντίνου";
        row["hospAdmitionDate"] = "2026-11-28 08:00:00";
        row["hospDischargeDate"] = "2026-11-30 12:00:00";
        data.push_back(row);
    }
    // The metrics are strings, as the amounts in the rows are. A total of 1,200 rows at 400 a page
    // makes this one page of three.
    const Json reply{{"Data", data},
                     {"Metrics", {{"rowsTotal", "1200"}, {"page", "1"}, {"pageSize", std::to_string(kRows)},
                                  {"grandTotalAmount", "120000.00"}}},
                     {"Errors", Json::array()}};
    return QByteArray::fromStdString(reply.dump());
}

// Registers every route before the first load, then loads once, so that both benchmarks start with
// the rows and the reference lists in hand. The server is declared first and so outlives the view
// model.
struct W11BenchSetup {
    BenchServer server;
    std::shared_ptr<W11PricingViewModel> vm;
    W11BenchSetup()
    {
        server.on("POST", "/pricing/list", FixtureServer::Reply::json(w11BenchPage()));
        server.on("GET", "/screen/w11/data", FixtureServer::Reply::json(R"({"responseEntity": {"enums": {
            "PricingStatus": [{"description": "Ανοιχτή", "value": "OPEN"}, {"description": "Τιμολογήθηκε", "value": "INVOICED"},
                              {"description": "Εξοφλήθηκε", "value": "PAID"}],
            "YesNo": [{"description": "ΝΑΙ", "value": "1"}, {"description": "ΟΧΙ", "value": "0"}]},
            "staff": [{"pk": 101, "name": "Γεώργιος Παπαδόπουλος"}, {"pk": 102, "name": "Μαρία Νικολάου"}], "mailers": []}})"));
        server.on("GET", "/clinic/for_dropdown",
                  FixtureServer::Reply::json(R"([{"pk":"5","name":"Ορβάντα"},{"pk":"1","name":"Α΄ Παιδιατρική Κλινική"}])"));
        server.on("GET", "/insurance/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"3","name":"Interamerican"}])"));
        server.on("GET", "/doctor/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"11","name":"Δρ. Οικονόμου Ελένη"}])"));
        server.on("GET", "/staff/attending_doctors", FixtureServer::Reply::json(R"([{"pk":"101","name":"Γεώργιος Παπαδόπουλος"}])"));
        vm = std::make_shared<W11PricingViewModel>(
            std::make_shared<ClinicRepository>(std::make_shared<ClinicService>()),
            std::make_shared<DoctorRepository>(std::make_shared<DoctorService>()),
            std::make_shared<InsuranceRepository>(std::make_shared<InsuranceService>()),
            std::make_shared<PricingRepository>(std::make_shared<PricingService>()),
            std::make_shared<StaffRepository>(std::make_shared<StaffService>()));
        vm->setPageStats(vm->pageStats().copyWith(1, std::nullopt, std::nullopt, kRows));
        // The reference data is held before the measured loads.
        load();
    }
    // Clearing the result first means that what is read afterwards belongs to this load and not to
    // an earlier one. It succeeds only with a result that is present and ok and with exactly kRows
    // rows, so a short or empty page counts as a failure.
    bool load()
    {
        vm->loadList->clearResult();
        await(vm->loadList->execute());
        return vm->loadList->result() && vm->loadList->result()->isOk() && vm->rows().size() == kRows;
    }
};

W11BenchSetup &w11BenchSetup()
{
    // Shared by the two benchmarks: whichever runs first pays for the setup, before its own timed
    // loop begins.
    static W11BenchSetup s;
    return s;
}

void BM_W11ListFromFixture(benchmark::State &state)
{
    W11BenchSetup &s = w11BenchSetup();
    // Made once, outside the loop, so an iteration measures a fetch and the refresh of an existing
    // list, not the construction of its widgets. The view model already holds a page by then, from
    // the setup's load.
    PricingList list(s.vm);
    list.resize(1400, 900);
    for (auto _ : state) {
        if (!s.load()) {
            // SkipWithError only marks the run as failed and does not leave the loop body, so the
            // break is needed to avoid laying out a page that did not load.
            state.SkipWithError("the page did not load");
            break;
        }
        // Loading alone would leave the view's work pending; laying the table out in the same
        // iteration brings it into the time.
        benchLayOutTable(list.grid()->view());
    }
}

// Takes its cells from the view model's loaded rows and the register's own columns, so both tables
// show the same strings. The cells are worked out as an argument, before benchBareTable starts,
// and are not part of what it times.
void BM_W11BareStandardItemModel(benchmark::State &state)
{
    const QList<ListField> columns = PricingList::columns();
    benchBareTable(state, benchGridCells(w11BenchSetup().vm->rows(), columns), kRows, int(columns.size()), QSize(1368, 700));
}

} // namespace

int main(int argc, char **argv)
{
    // Both run for at least two seconds of measured time, which steadies the two averages that the
    // ratio is made from.
    ORV_BENCHMARK(BM_W11BareStandardItemModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_W11ListFromFixture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    // The benchmarks are found by these strings, the register's first and the baseline's second,
    // whatever the order they are registered in; they must match the function names.
    return benchMain(argc, argv, {
        {"W11 list from the fixture / bare QStandardItemModel", "BM_W11ListFromFixture", "BM_W11BareStandardItemModel", "at most 1.5"}
    });
}

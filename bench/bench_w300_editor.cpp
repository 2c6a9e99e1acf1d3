// One keystroke in "Σχόλια νοσηλείας" of the hospitalization editor: the
// field's edit reaches updateField, the view model notifies and the page
// refreshes its 50 fields. Measured with the nine reference lists at 3,000
// items each, against the same keystrokes with 10-item lists in the same run;
// "ratio" is large / small (aim: at most 3). A refresh that rebuilt the
// drop-downs' items or scanned the lists for each select would grow with the
// lists' length.
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "support/bench_harness.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Two editors that differ in the length of their lists live side by side in a single benchmark,
// each with its own fixture server, view model and page. Construction registers the replies, shows
// the page and waits for the load, all before timing. Each iteration then types one round into
// both editors, and the summed nanoseconds become a time per keystroke and a ratio.
constexpr int kW300BenchKeystrokes = 50;

QByteArray w300BenchLookup(int items)
{
    Json list = Json::array();
    for (int i = 0; i < items; ++i)
        list.push_back({{"pk", std::to_string(1000 + i)}, {"name", "Στοιχείο καταλόγου " + std::to_string(i)}});
    return QByteArray::fromStdString(list.dump());
}

QByteArray w300BenchEnum(int items)
{
    // Values are numbered from 1000 like the keys in w300BenchLookup, so one code is valid in both
    // kinds of list.
    Json list = Json::array();
    for (int i = 0; i < items; ++i)
        list.push_back({{"description", "Τιμή " + std::to_string(i)}, {"value", std::to_string(1000 + i)}});
    return QByteArray::fromStdString(list.dump());
}

// The record: every select holds a code near the end of its list.
QByteArray w300BenchRecord(int items)
{
    // The code of the last item: 3999 for 3,000 items and 1009 for 10. A search from the front has
    // to pass the whole list to find it, so any scan per select shows up in the ratio.
    const std::string code = std::to_string(1000 + items - 1);
    Json row{{"hosp", "4100"}, {"hospNpsCode", "Ν64-4100"}, {"hospAdmissionDate", "05/03/2024"},
             {"hospAdmissionTime", "10:15:00"}, {"patientName", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"},
             {"notePdfLink", "https://www.orvanta.test/n/1"}, {"hospComments", ""}};
    for (const char *key : {"hospClinic", "hospReferralDoctor", "hospFamilyDoctor", "hospAdmitionDoctor", "hospInsurance",
                            "hospSecondaryInsurance", "hospInsurer", "hospTypeOfReferral", "hospCustomerSatisfaction",
                            "hospOverallRating", "deleted"})
        row[key] = code;
    return QByteArray::fromStdString(Json{{"Data", Json::array({row})}, {"Errors", Json::array()}}.dump());
}

// A loaded editor over lists of a given length, shown and laid out.
struct W300BenchEditor {
    // Members are destroyed in reverse order: the page goes first, then this reference to the view
    // model, then the server.
    BenchServer server;
    std::shared_ptr<W300HospDetailViewModel> vm;
    std::unique_ptr<W300HospDetail> page;

    explicit W300BenchEditor(int items)
    {
        // The routes must be in place before loadHosp runs below. These five and the four enum
        // routes are the nine reference lists.
        for (const char *path : {"/insurance/for_dropdown", "/insurer/for_dropdown", "/clinic/for_dropdown",
                                 "/doctor/for_dropdown", "/staff/attending_doctors"})
            server.on("GET", path, FixtureServer::Reply::json(w300BenchLookup(items)));
        for (const char *path : {"/enums/Deleted", "/enums/Attendance", "/enums/HospCustomerSatisfaction",
                                 "/enums/HandlingSuccessRate"})
            server.on("GET", path, FixtureServer::Reply::json(w300BenchEnum(items)));
        server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(w300BenchRecord(items)));
        vm = std::make_shared<W300HospDetailViewModel>(
            std::make_shared<ClinicRepository>(std::make_shared<ClinicService>()),
            std::make_shared<DoctorRepository>(std::make_shared<DoctorService>()),
            std::make_shared<EnumsRepository>(std::make_shared<EnumsService>()),
            std::make_shared<HospRepository>(std::make_shared<HospService>()),
            std::make_shared<InsuranceRepository>(std::make_shared<InsuranceService>()),
            std::make_shared<InsurerRepository>(std::make_shared<InsurerService>()),
            std::make_shared<StaffRepository>(std::make_shared<StaffService>()),
            std::make_shared<PatientsRepository>(std::make_shared<PatientsService>()),
            std::make_shared<ERRepository>(std::make_shared<ERService>()));
        // The same id as the "hosp" of the canned record, set before the load is started.
        vm->hospId = QStringLiteral("4100");
        page = std::make_unique<W300HospDetail>(vm);
        page->resize(1400, 1000);
        page->show();
        await(vm->loadHosp->execute());
        // Handles the events still pending after the load, so that the first timed keystroke
        // doesn't pay for them.
        QCoreApplication::processEvents();
    }

    QLineEdit *comments() const
    {
        return qobject_cast<OVTextFormField *>(page->fieldWidget(QStringLiteral("HospComments")))->lineEdit();
    }
};

// One round on an editor: clears the field, then types into it.
qint64 w300BenchRound(W300BenchEditor &editor, benchmark::State &state)
{
    // Without this the second round would end at 100 characters and fail the length check below.
    // The clearing and its refresh stay out of the result, because benchTypeInto starts its own
    // timer.
    editor.vm->updateField(QStringLiteral("HospComments"), QString());
    QCoreApplication::processEvents();
    QLineEdit *edit = editor.comments();
    edit->setFocus();
    const qint64 spent = benchTypeInto(edit, kW300BenchKeystrokes);
    // Each key sends one Greek letter, a single QChar, so the value's size equals the number of
    // keystrokes. A mismatch means the time measured was not that of real edits.
    if (editor.vm->getValue(QStringLiteral("HospComments")).size() != kW300BenchKeystrokes)
        state.SkipWithError("the keystrokes did not reach the view model");
    return spent;
}

void BM_W300KeystrokeLargeOverSmallLists(benchmark::State &state)
{
    // The order matters: each BenchServer points the one client configuration at itself. The large
    // editor's constructor waits for its load, so its lists are fetched before the small editor's
    // server takes over the host.
    W300BenchEditor large(3000);
    W300BenchEditor small(10);
    // The view model's list holds one entry more than the fixture sent, hence 3001 and 11.
    if (large.vm->getItems(QStringLiteral("Clinic")).size() != 3001 || small.vm->getItems(QStringLiteral("Clinic")).size() != 11) {
        state.SkipWithError("the reference lists did not load");
        return;
    }
    const auto [largeNs, smallNs] =
        benchAlternating(state, [&] { return w300BenchRound(large, state); }, [&] { return w300BenchRound(small, state); });
    // With 10 iterations this is 500 keystrokes per editor; a total of 100,000,000 ns would then
    // give 200 µs each. The ratio can use the raw totals, as both editors get the same number of
    // keystrokes.
    const double strokes = double(state.iterations()) * kW300BenchKeystrokes;
    state.counters["large_us"] = benchmark::Counter(largeNs / 1e3 / strokes);
    state.counters["small_us"] = benchmark::Counter(smallNs / 1e3 / strokes);
    state.counters["ratio"] = benchmark::Counter(smallNs > 0 ? largeNs / smallNs : 0);
    benchPrintRatio("W300 keystroke, 3,000-item lists / 10-item lists", smallNs > 0 ? largeNs / smallNs : 0.0, "at most 3");
}

} // namespace

int main(int argc, char **argv)
{
    // An even count lets each editor go first five times, which keeps the alternation balanced.
    ORV_BENCHMARK(BM_W300KeystrokeLargeOverSmallLists)->Unit(benchmark::kMillisecond)->Iterations(10);
    // No pairs are passed, because both sides run within one benchmark, which prints its own ratio
    // line.
    return benchMain(argc, argv, {});
}

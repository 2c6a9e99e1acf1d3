// The case search's form search over a 500-row hospitalization reply, each
// row completed by its own detail lookup (501 requests from the loopback
// fixture, a few lookups at once), against the same 501 requests sent one
// after another through a bare QNetworkAccessManager and parsed with
// nlohmann-json.
//
// And the open cases of a ward (33, each completed by its own detail lookup
// that the backend answers after a delay standing for a real round trip),
// loaded with a few lookups on their way at once against one after another.
#include "repositories/hosp_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "support/bench_harness.h"
#include "ui/screens/n314/n314_view_model.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>

namespace {

// Sizes the canned list reply, the details table and the checks of both case-search benchmarks.
// The page size in BM_CaseSearchBareRequests is written out apart from it, so the two have to be
// changed together.
constexpr int kCaseBenchRows = 500;
constexpr int kOpenCases = 33;
// Added only to the detail replies of open cases. With one lookup at a time a load therefore waits
// at least 33 × 15 = 495 ms, and lookups that overlap share that wait.
constexpr int kRoundTripMs = 15;

// The code joins a list row to its detail: it is written into the list reply, sent back in the
// detail request and used as the key of the details table. Rows 0 to 499 get the suffixes 7000 to
// 7499.
std::string caseBenchCode(int i)
{
    return "Ν64-" + std::to_string(7000 + i);
}

// An open case's NPS code: its lookup answers after the round trip.
std::string openCaseCode(int i)
{
    // The prefix has to stay byte for byte the one the detail handler tests, or these lookups
    // would be answered without the delay.
    return "Ν65-" + std::to_string(8000 + i);
}

QByteArray openCasesReply()
{
    // A bare array, without the Data envelope of the other replies. Its rows carry no patient
    // number, so a case that has one got it from its detail lookup.
    Json cases = Json::array();
    for (int i = 0; i < kOpenCases; ++i)
        cases.push_back({{"hosp", std::to_string(8000 + i)}, {"npsCode", openCaseCode(i)}, {"patientName", "ΝΙΚΟΛΑΟΥ ΕΛΕΝΗ " + std::to_string(i)}});
    return QByteArray::fromStdString(cases.dump());
}

QByteArray caseBenchSearchReply()
{
    // As with the open cases, no patient number is sent here: the benchmark's check for one
    // depends on that.
    Json rows = Json::array();
    for (int i = 0; i < kCaseBenchRows; ++i)
        rows.push_back({{"hosp", 9000 + i}, {"hospNpsCode", caseBenchCode(i)}, {"patientName", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ " + std::to_string(i)},
                        {"hospAdmissionDate", "2026-12-10"}, {"hospDischargeDate", ""}, {"clinicName", "Α΄ Παιδιατρική Κλινική"}});
    return QByteArray::fromStdString(Json{{"Data", rows}, {"Metrics", {{"rowsTotal", kCaseBenchRows}}}, {"Errors", Json::array()},
                                          {"Warnings", Json::array()}, {"Info", Json::array()}}.dump());
}

QByteArray caseBenchDetailReply(int i, const std::string &code)
{
    // HospPatient is the field the list replies leave out. The admission date is written day first
    // here, while the search list gives the same day as 2026-12-10.
    const Json row = {{"Hosp", std::to_string(9000 + i)}, {"HospNpsCode", code},
                      {"PatientName", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ " + std::to_string(i)}, {"HospPatient", std::to_string(7000 + i)},
                      {"HospER", std::to_string(1200 + i)}, {"ClinicName", "Α΄ Παιδιατρική Κλινική"},
                      {"AttendingDoctorName", "Γεώργιος Παπαδόπουλος"}, {"CuratorDoctorName", "Μαρία Νικολάου"},
                      {"InsuranceName", "ΕΟΠΥΥ"}, {"FamilyDoctorName", "Δρ. Σπυρίδων Λαμπρόπουλος"},
                      {"HospAdmitionDate", "10/12/2026"}, {"HospComments", ""}};
    return QByteArray::fromStdString(Json{{"Data", Json::array({row})}, {"Errors", Json::array()}, {"Warnings", Json::array()},
                                          {"Info", Json::array()}}.dump());
}

struct CaseBenchSetup {
    // The detail handler keeps a pointer to this object, so it must stay at one address for as
    // long as the server may call it; the static in caseBenchSetup sees to that.
    BenchServer server;
    QHash<std::string, QByteArray> details;
    CaseBenchSetup()
    {
        // The replies are built ahead of the measurements, so answering a lookup costs a search in
        // the table and not the making of JSON. The two sets of codes differ in prefix and share
        // one table of 533 entries.
        for (int i = 0; i < kCaseBenchRows; ++i)
            details.insert(caseBenchCode(i), caseBenchDetailReply(i, caseBenchCode(i)));
        for (int i = 0; i < kOpenCases; ++i)
            details.insert(openCaseCode(i), caseBenchDetailReply(i, openCaseCode(i)));
        server.on("POST", "/hosp/w300/list", FixtureServer::Reply::json(caseBenchSearchReply()));
        server.on("GET", "/patients/no_discharge", FixtureServer::Reply::json(openCasesReply()));
        server.on("POST", "/hosp/detail", [this](const FixtureServer::Request &r) {
            // A missing or unknown code gets an empty Data array, which adds nothing to the bare
            // benchmark's count and so makes its check fail.
            const std::string code = bodyJson(r).value("HospNpsCode", std::string());
            auto reply = FixtureServer::Reply::json(details.value(code, QByteArray("{\"Data\": []}")));
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The 500 search rows are answered without delay, which leaves the client's own
            // work as what is compared there.
            if (code.rfind("Ν65-", 0) == 0)
                reply.delayMs = kRoundTripMs;
            return reply;
        });
    }
};

CaseBenchSetup &caseBenchSetup()
{
    // Built on the first call and shared by the benchmarks after it. They call it ahead of their
    // timed loops, so making the replies is not measured.
    static CaseBenchSetup s;
    return s;
}

std::shared_ptr<N314ViewModel> caseBenchViewModel()
{
    return std::make_shared<N314ViewModel>(std::make_shared<HospRepository>(std::make_shared<HospService>()),
                                           std::make_shared<PatientsRepository>(std::make_shared<PatientsService>()),
                                           std::make_shared<StaffRepository>(std::make_shared<StaffService>()));
}

// "Τρέχοντα χωρίς εξιτήριο" (the cache cleared, so every load reads afresh)
// with at most inFlight lookups on their way at once.
void openCasesWith(benchmark::State &state, int inFlight)
{
    caseBenchSetup();
    auto vm = caseBenchViewModel();
    // Set before the first load, since the limit is the one thing in which the two open-case
    // benchmarks differ.
    vm->setLookupsInFlight(inFlight);
    for (auto _ : state) {
        vm->clearCache();
        await(vm->loadAll->execute());
        // The size is compared first, so last() is not reached on an empty list. Its patient
        // number can only have come from a detail reply.
        if (vm->cases().size() != kOpenCases || vm->cases().last().patientId().isEmpty()) {
            state.SkipWithError("the open cases were not all hydrated");
            // SkipWithError marks the run as failed but does not leave the loop; the break does.
            break;
        }
    }
}

void BM_OpenCasesOneAtATime(benchmark::State &state) { openCasesWith(state, 1); }

void BM_OpenCasesFewAtOnce(benchmark::State &state) { openCasesWith(state, N314ViewModel::kLookupsInFlight); }

void BM_CaseSearchFromFixture(benchmark::State &state)
{
    caseBenchSetup();
    auto vm = caseBenchViewModel();
    N314SearchCriteria criteria;
    // The same dates as in the bare request. The fixture answers with its canned rows whatever the
    // criteria are.
    criteria.dateFrom = QStringLiteral("01/12/2026");
    criteria.dateTo = QStringLiteral("15/12/2026");
    for (auto _ : state) {
        await(vm->searchCases->execute(criteria));
        if (vm->cases().size() != kCaseBenchRows || vm->cases().last().patientId().isEmpty()) {
            state.SkipWithError("the search did not hydrate every row");
            break;
        }
    }
}

Json caseBenchPost(QNetworkAccessManager &nam, const QUrl &url, const Json &body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *reply = nam.post(request, QByteArray::fromStdString(body.dump()));
    QEventLoop loop;
    // The reply also emits finished when it fails, so the loop ends in that case too. The signal
    // comes from the event loop, so connecting after the post does not miss it.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    // Throws on a body that is not JSON, such as the empty one of a failed request.
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

void BM_CaseSearchBareRequests(benchmark::State &state)
{
    CaseBenchSetup &s = caseBenchSetup();
    // One manager for all iterations, so that its open connections can be used again, as a
    // long-running client would.
    QNetworkAccessManager nam;
    const QString base = s.server.server.baseUrl();
    for (auto _ : state) {
        const Json list = caseBenchPost(nam, QUrl(base + QStringLiteral("/hosp/w300/list")),
                                        Json{{"DateFrom", "01/12/2026"}, {"DateTo", "15/12/2026"}, {"Page", 1}, {"PageSize", 500}});
        int found = 0;
        // Each detail is waited for before the next is sent: 1 list + 500 details = 501 requests
        // an iteration.
        for (const Json &row : list.at("Data")) {
            const Json detail = caseBenchPost(nam, QUrl(base + QStringLiteral("/hosp/detail")), Json{{"HospNpsCode", row.at("hospNpsCode")}});
            found += int(detail.at("Data").size());
        }
        if (found != kCaseBenchRows) {
            state.SkipWithError("the bare requests did not find every row");
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    ORV_BENCHMARK(BM_CaseSearchBareRequests)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_CaseSearchFromFixture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_OpenCasesOneAtATime)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    ORV_BENCHMARK(BM_OpenCasesFewAtOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    // The benchmarks are named as text here, so renaming a function means changing its name in
    // these rows too. The measured case comes first and its baseline second.
    return benchMain(argc, argv, {
        {"case search / bare requests", "BM_CaseSearchFromFixture", "BM_CaseSearchBareRequests", "at most 1.5"},
        {"open cases, a few lookups at once / one after another", "BM_OpenCasesFewAtOnce", "BM_OpenCasesOneAtATime",
         "at most 0.4"}
    });
}

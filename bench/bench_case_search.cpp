// The case search's form search over a 500-row hospitalization reply, each
// row completed by its own detail lookup (501 requests one after another, from
// the loopback fixture), against the same 501 requests sent one after another
// through a bare QNetworkAccessManager and parsed with nlohmann-json.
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

constexpr int kCaseBenchRows = 500;

std::string caseBenchCode(int i)
{
    return "Ν64-" + std::to_string(7000 + i);
}

QByteArray caseBenchSearchReply()
{
    Json rows = Json::array();
    for (int i = 0; i < kCaseBenchRows; ++i)
        rows.push_back({{"hosp", 9000 + i}, {"hospNpsCode", caseBenchCode(i)}, {"patientName", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ " + std::to_string(i)},
                        {"hospAdmissionDate", "2026-12-10"}, {"hospDischargeDate", ""}, {"clinicName", "Α΄ Παιδιατρική Κλινική"}});
    return QByteArray::fromStdString(Json{{"Data", rows}, {"Metrics", {{"rowsTotal", kCaseBenchRows}}}, {"Errors", Json::array()},
                                          {"Warnings", Json::array()}, {"Info", Json::array()}}.dump());
}

QByteArray caseBenchDetailReply(int i)
{
    const Json row = {{"Hosp", std::to_string(9000 + i)}, {"HospNpsCode", caseBenchCode(i)},
                      {"PatientName", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ " + std::to_string(i)}, {"HospPatient", std::to_string(7000 + i)},
                      {"HospER", std::to_string(1200 + i)}, {"ClinicName", "Α΄ Παιδιατρική Κλινική"},
                      {"AttendingDoctorName", "Γεώργιος Παπαδόπουλος"}, {"CuratorDoctorName", "Μαρία Νικολάου"},
                      {"InsuranceName", "ΕΟΠΥΥ"}, {"FamilyDoctorName", "Δρ. Σπυρίδων Λαμπρόπουλος"},
                      {"HospAdmitionDate", "10/12/2026"}, {"HospComments", ""}};
    return QByteArray::fromStdString(Json{{"Data", Json::array({row})}, {"Errors", Json::array()}, {"Warnings", Json::array()},
                                          {"Info", Json::array()}}.dump());
}

struct CaseBenchSetup {
    BenchServer server;
    QHash<std::string, QByteArray> details;
    CaseBenchSetup()
    {
        for (int i = 0; i < kCaseBenchRows; ++i)
            details.insert(caseBenchCode(i), caseBenchDetailReply(i));
        server.on("POST", "/hosp/w300/list", FixtureServer::Reply::json(caseBenchSearchReply()));
        server.on("POST", "/hosp/detail", [this](const FixtureServer::Request &r) {
            const std::string code = bodyJson(r).value("HospNpsCode", std::string());
            return FixtureServer::Reply::json(details.value(code, QByteArray("{\"Data\": []}")));
        });
    }
};

CaseBenchSetup &caseBenchSetup()
{
    static CaseBenchSetup s;
    return s;
}

void BM_CaseSearchFromFixture(benchmark::State &state)
{
    caseBenchSetup();
    auto vm = std::make_shared<N314ViewModel>(std::make_shared<HospRepository>(std::make_shared<HospService>()),
                                              std::make_shared<PatientsRepository>(std::make_shared<PatientsService>()),
                                              std::make_shared<StaffRepository>(std::make_shared<StaffService>()));
    N314SearchCriteria criteria;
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
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

void BM_CaseSearchBareRequests(benchmark::State &state)
{
    CaseBenchSetup &s = caseBenchSetup();
    QNetworkAccessManager nam;
    const QString base = s.server.server.baseUrl();
    for (auto _ : state) {
        const Json list = caseBenchPost(nam, QUrl(base + QStringLiteral("/hosp/w300/list")),
                                        Json{{"DateFrom", "01/12/2026"}, {"DateTo", "15/12/2026"}, {"Page", 1}, {"PageSize", 500}});
        int found = 0;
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
    return benchMain(argc, argv, {
        {"case search / bare requests", "BM_CaseSearchFromFixture", "BM_CaseSearchBareRequests", "at most 1.5"}
    });
}

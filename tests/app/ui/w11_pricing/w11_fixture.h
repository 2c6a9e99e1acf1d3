#pragma once

#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/pricing_repository.h"
#include "repositories/staff_repository.h"
#include "support/test_support.h"
#include "ui/w11_pricing/view_model/w11_pricing_detail_view_model.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"

#include <QDeadlineTimer>
#include <QTest>

#include <memory>

// The pricing register's backend on the loopback fixture: the bootstrap, the
// four lookups, a page of pricings, one pricing and the save.
struct W11Backend {
    // "Today" is one fixed day for the whole test.
    PinnedClock clock;
    // Declared before the repositories, so it is built before them and destroyed after them.
    FixtureServer server;

    std::shared_ptr<ClinicRepository> clinic = std::make_shared<ClinicRepository>(std::make_shared<ClinicService>());
    std::shared_ptr<DoctorRepository> doctor = std::make_shared<DoctorRepository>(std::make_shared<DoctorService>());
    std::shared_ptr<InsuranceRepository> insurance =
        std::make_shared<InsuranceRepository>(std::make_shared<InsuranceService>());
    std::shared_ptr<PricingRepository> pricing = std::make_shared<PricingRepository>(std::make_shared<PricingService>());
    std::shared_ptr<StaffRepository> staff = std::make_shared<StaffRepository>(std::make_shared<StaffService>());

    static inline const QByteArray kBootstrapPath = "/screen/w11/data";
    // The lookups in the order a load asks for them.
    static QList<QByteArray> lookupPaths()
    {
        return {"/clinic/for_dropdown", "/insurance/for_dropdown", "/doctor/for_dropdown", "/staff/attending_doctors"};
    }

    W11Backend()
    {
        // Has to happen before the first request, so that the services reach the loopback server.
        Config::overrideHost(server.baseUrl());
        // This user name is the one the list request carries as ActiveUser.
        signInAs(QStringLiteral("gpapadopoulos"));
        answerBootstrap();
        answerLookups();
        // The metrics agree with the rows: three rows of 500.00 make the grand total of 1500.00.
        setPage(rows(3), R"({"rowsTotal": "3", "page": "1", "pageSize": "50", "grandTotalAmount": "1500.00"})");
    }

    void answerBootstrap()
    {
        // One status description is padded with spaces on purpose, as referenceLists expects it
        // trimmed. The clinics list is empty, so clinic names have to come from the clinic lookup.
        server.on("GET", kBootstrapPath, FixtureServer::Reply::json(R"({"responseEntity": {
            "enums": {
                "PricingStatus": [{"description": "Ανοιχτή", "value": "OPEN"}, {"description": " Τιμολογήθηκε ", "value": "INVOICED"},
                                  {"description": "Εξοφλήθηκε", "value": "PAID"}],
                "YesNo": [{"description": "ΝΑΙ", "value": "1"}, {"description": "ΟΧΙ", "value": "0"}]
            },
            "staff": [{"pk": 101, "name": "Γεώργιος Παπαδόπουλος"}, {"pk": 102, "name": "Μαρία Νικολάου"}],
            "mailers": [{"pk": 9001, "name": "Εξιτήριο"}],
            "clinics": []
        }})"));
    }

    // Without the own clinic, the name Ορβάντα has no pk to be turned into, which is the case
    // firstRequest needs. Calling this again also restores a lookup that a test made fail.
    void answerLookups(bool withOwnClinic = true)
    {
        server.on("GET", "/clinic/for_dropdown",
                  FixtureServer::Reply::json(withOwnClinic ? R"([{"pk":"5","name":"Ορβάντα"},{"pk":"1","name":"Α΄ Παιδιατρική Κλινική"}])"
                                                           : R"([{"pk":"1","name":"Α΄ Παιδιατρική Κλινική"}])"));
        // Holds one name twice, once with spaces around it, and one blank name, so four entries
        // come down to two: Allianz and Interamerican.
        server.on("GET", "/insurance/for_dropdown",
                  FixtureServer::Reply::json(R"([{"pk":"3","name":" Interamerican "},{"pk":"4","name":"Interamerican"},{"pk":"5","name":"  "},{"pk":"6","name":"Allianz"}])"));
        server.on("GET", "/doctor/for_dropdown",
                  FixtureServer::Reply::json(R"([{"pk":"11","name":"Δρ. Οικονόμου Ελένη"},{"pk":"12","name":null}])"));
        server.on("GET", "/staff/attending_doctors",
                  FixtureServer::Reply::json(R"([{"pk":"101","name":"Γεώργιος Παπαδόπουλος"},{"pk":"102","name":"Μαρία Νικολάου"}])"));
    }

    // count rows whose "pricing" ids count up from first.
    static Json rows(int count, int first = 5001)
    {
        Json data = Json::array();
        for (int i = 0; i < count; ++i) {
            Json row = Json::object();
            row["pricing"] = std::to_string(first + i);
            // The remainder keeps the day to one digit after the fixed 0: i of 0 gives 01, 8 gives
            // 09, and 9 starts again at 01.
            row["pricingDate"] = "2026-12-0" + std::to_string(1 + i % 9) + " 10:30:00";
            row["patientName"] = "Παπαδόπουλος Γιώργος " + std::to_string(i);
            row["billingName"] = "ΕΟΠΥΥ";
            row["pricingEponimiaPelati"] = "Interamerican";
            row["pricingClinic"] = "5";
            row["pricingStatus"] = "OPEN";
            row["pricingCompleted"] = "0";
            // Sent as a number where the other codes are text, so loads meet both forms.
            row["pricingOperator"] = 101;
            row["totalAmount"] = "500.00";
            row["hospNpsCode"] = "Ν64-" + std::to_string(2300 + i);
            data.push_back(std::move(row));
        }
        return data;
    }

    // The metrics are placed in the body as they are, so they must be valid JSON text. The same
    // page is returned whatever filter or page number a request asks for.
    void setPage(const Json &data, const QByteArray &metrics)
    {
        const QByteArray body = "{\"Data\": " + QByteArray::fromStdString(data.dump()) + ", \"Metrics\": " + metrics
                                + ", \"Errors\": [], \"Warnings\": [], \"Info\": []}";
        server.on("POST", "/pricing/list", FixtureServer::Reply::json(body));
    }

    // Requests to a path, in order.
    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        return server.requestsTo(path);
    }

    std::shared_ptr<W11PricingViewModel> listViewModel()
    {
        return std::make_shared<W11PricingViewModel>(clinic, doctor, insurance, pricing, staff);
    }
    std::shared_ptr<W11PricingDetailViewModel> detailViewModel()
    {
        return std::make_shared<W11PricingDetailViewModel>(clinic, pricing);
    }
};

// Waits until a command has finished.
inline bool w11WaitIdle(CommandBase *command, int ms = 10000)
{
    // Keeps the event loop running while it polls, which the network replies need. It gives false
    // on a timeout, and true at once for a command that is not running, so the command must be
    // started first.
    return QTest::qWaitFor([command] { return !command->running(); }, ms);
}

// Runs a list load to its end and gives its result.
inline Result<Unit> w11Load(W11PricingViewModel &vm)
{
    // Starts the load through refreshList, as opposed to executing the command directly.
    vm.refreshList();
    w11WaitIdle(vm.loadList);
    // The outcome of the wait is not looked at; a load that has left no result is turned into an
    // error here, so callers always get a Result to check.
    if (!vm.loadList->result())
        return Result<Unit>(Error(FailureKind::Plain, QStringLiteral("the load did not end")));
    return *vm.loadList->result();
}

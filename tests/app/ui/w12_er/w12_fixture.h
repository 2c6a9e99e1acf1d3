#pragma once

#include "repositories/w12_repository.h"
#include "support/clinic_children.h"
#include "support/test_support.h"

#include <memory>

// The ER-visit backend on the loopback fixture: the bootstrap, a page of
// visits, one visit and the store; and the children, visits and stays
// (3051 of patient 77, 3052 of 78) a visit's «Hosp» link is checked against.
struct W12Backend {
    // "Today" is one fixed day for the whole test.
    PinnedClock clock;
    FixtureServer server;
    std::shared_ptr<W12Repository> repository = std::make_shared<W12Repository>(std::make_shared<W12Service>());

    static inline const QByteArray kBootstrap = R"({"responseEntity": {
        "enums": {
            "EROutcome": [{"description": "Εισαγωγή", "value": "1"}, {"description": "Έξοδος", "value": "2"}],
            "ERMatchStatus": [{"description": "Ταυτοποιημένο", "value": "M"}],
            "YesNo": [{"description": "ΝΑΙ", "value": "Y"}, {"description": "ΟΧΙ", "value": "N"}]
        },
        "clinics": [{"pk": 7, "name": "Παθολογική"}, {"pk": 8, "name": "Χειρουργική"}],
        "staff": [{"pk": 101, "name": "Γεώργιος Παπαδόπουλος"}],
        "familyDoctors": [{"pk": 201, "name": "Δρ. Σπυρίδων Λαμπρόπουλος"}],
        "insurances": [{"pk": 1, "name": "ΕΟΠΥΥ"}],
        "hosps": [{"pk": 3051, "name": "Ν64-2231"}, {"pk": 3052, "name": "Ν64-2232"}]
    }, "error": null})";

    W12Backend()
    {
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("dpapadopoulos"));
        server.on("GET", "/screen/w12/data", FixtureServer::Reply::json(kBootstrap));
        setRows(3, 3);
        ClinicChildren::serve(server);
        server.on("POST", "/hosp/w300/detail", [](const FixtureServer::Request &r) {
            const QString stay = json::textFormOf(bodyJson(r), "Hosp");
            const QString patient = stay == u"3051" ? QStringLiteral("77") : stay == u"3052" ? QStringLiteral("78") : QString();
            Json reply{{"Data", Json::array()}, {"Errors", Json::array()}, {"Warnings", Json::array()}};
            if (!patient.isEmpty())
                reply["Data"].push_back(Json{{"hosp", json::str(stay)}, {"hospPatient", json::str(patient)}});
            return FixtureServer::Reply::json(QByteArray::fromStdString(reply.dump()));
        });
    }

    OVVisitOfStay visitOfStay() const { return ClinicChildren::visitOfStay(); }

    // A page of n visits (ids 100, 101, …) out of total.
    void setRows(int n, int total, int delayMs = 0)
    {
        std::string rows;
        for (int i = 0; i < n; ++i) {
            rows += (i ? "," : "");
            rows += R"({"er": )" + std::to_string(100 + i) +
                    R"(, "erDate": "2024-03-05T10:00:00", "erPatientName": "ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ", "clinic": 7, "clinicName": ""})";
        }
        auto reply = FixtureServer::Reply::json(QByteArray::fromStdString(
            R"({"Data": [)" + rows + R"(], "Metrics": {"rowsTotal": )" + std::to_string(total) +
            R"(, "page": 1, "pageSize": 25}, "Errors": [], "Warnings": [], "Info": []})"));
        reply.delayMs = delayMs;
        server.on("POST", "/er/w12/list", reply);
    }

    // The requests sent to a path, in order.
    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        return server.requestsTo(path);
    }
};

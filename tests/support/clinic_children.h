#pragma once

#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/patients_repository.h"
#include "support/test_support.h"
#include "ui/core/view_model/ov_visit_of_stay.h"

#include <memory>

// The children and ER visits a link between a stay and a visit is checked
// against, on the loopback fixture: the patient query and the ER query, as
// the backend answers them.
struct ClinicChildren {
    // The patients the backend knows, by code, with their AMKA.
    static inline const QList<std::pair<QString, QString>> kPatients{
        {QStringLiteral("77"), QStringLiteral("02021507701")}, {QStringLiteral("78"), QStringLiteral("02021507802")}};

    // The ER visits the backend knows: code, their patient's code ("" for a
    // row that leaves it out, as an ER row may) and the AMKA the row carries.
    struct Visit {
        QString er, patient, amka;
    };
    static inline const QList<Visit> kVisits{{QStringLiteral("5001"), QStringLiteral("77"), QStringLiteral("02021507701")},
                                             {QStringLiteral("5002"), QStringLiteral("78"), QStringLiteral("02021507802")},
                                             {QStringLiteral("5003"), QString(), QStringLiteral("02021507701")},
                                             {QStringLiteral("5004"), QString(), QStringLiteral("02021507802")},
                                             // 77's visit, its AMKA mistyped (one digit off the card's)
                                             {QStringLiteral("5005"), QStringLiteral("77"), QStringLiteral("02021507707")},
                                             // a visit without an AMKA whose row names nobody
                                             {QStringLiteral("5006"), QString(), QString()}};

    // The ER query: the known visit its "ER" names, else no row and NO_RESULTS.
    static FixtureServer::Handler visitQuery()
    {
        return [](const FixtureServer::Request &r) {
            const QString wanted = json::textFormOf(bodyJson(r), "ER");
            Json reply{{"Data", Json::array()}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", Json::array()}};
            for (const Visit &v : kVisits)
                if (v.er == wanted) {
                    Json row{{"er", json::str(v.er)}, {"erAmka", json::str(v.amka)}};
                    if (!v.patient.isEmpty())
                        row["patient"] = json::str(v.patient);
                    reply["Data"].push_back(row);
                }
            if (reply["Data"].empty())
                reply["Info"].push_back(Json{{"code", "NO_RESULTS"}});
            return FixtureServer::Reply::json(QByteArray::fromStdString(reply.dump()));
        };
    }

    // The patient query: the known patient its filter names, else no row.
    static FixtureServer::Handler patientQuery()
    {
        return [](const FixtureServer::Request &r) {
            const auto body = bodyJson(r);
            const QString wanted = body.contains("Filter") ? json::textFormOf(body["Filter"], "Patient") : QString();
            Json data = Json::array();
            for (const auto &[patient, amka] : kPatients)
                if (patient == wanted)
                    data.push_back(Json{{"Patient", json::str(patient)}, {"PatientName", "ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ"}, {"AMKA", json::str(amka)}});
            return FixtureServer::Reply::json(QByteArray::fromStdString(
                Json{{"ResultCode", "0"}, {"Errors", Json::array()}, {"Data", data}}.dump()));
        };
    }

    // Both queries, on server.
    static void serve(FixtureServer &server)
    {
        server.on("POST", "/patients/detail", patientQuery());
        server.on("POST", "/er/detail", visitQuery());
    }

    // The check of whose a stay's visit is, asking the fixture the client points at.
    static OVVisitOfStay visitOfStay()
    {
        return OVVisitOfStay(std::make_shared<PatientsRepository>(std::make_shared<PatientsService>()),
                             std::make_shared<ERRepository>(std::make_shared<ERService>()),
                             std::make_shared<HospRepository>(std::make_shared<HospService>()));
    }
};

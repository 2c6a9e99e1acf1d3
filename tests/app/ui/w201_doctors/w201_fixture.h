/*
 * Answers the doctors screens' requests from a loopback server, so that their view models run with
 * real repositories and services. Constructing W201Backend points the configuration at the server,
 * signs a user in and registers default replies for the reference lists, a page of three doctors
 * and one doctor. A test may then replace replies through the setters or the server, and takes a
 * list or card view model, all of which share the same repositories. What they sent is read back
 * with requestsTo and lastBodyTo.
 */
#pragma once

#include "repositories/city_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/institution_repository.h"
#include "repositories/specialty_repository.h"
#include "repositories/staff_repository.h"
#include "support/test_support.h"
#include "ui/w201_doctors/view_model/w201_doctor_view_model.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"

#include <memory>

// The doctors register's backend on the loopback fixture: the reference
// lists, a page of doctors, one doctor and the store.
struct W201Backend {
    // Declared before the repositories and so destroyed after them.
    FixtureServer server;
    // The initialisers go by position and must follow the order W201Repositories expects. They run
    // before the constructor's body, so these objects exist before the host is overridden.
    W201Repositories repos{std::make_shared<CityRepository>(std::make_shared<CityService>()),
                           std::make_shared<DoctorRepository>(std::make_shared<DoctorService>()),
                           std::make_shared<EnumsRepository>(std::make_shared<EnumsService>()),
                           std::make_shared<InstitutionRepository>(std::make_shared<InstitutionService>()),
                           std::make_shared<SpecialtyRepository>(std::make_shared<SpecialtyService>()),
                           std::make_shared<StaffRepository>(std::make_shared<StaffService>())};

    // One path that asks for six lists at once. Its reply is an object keyed by list name, whereas
    // a path with a single name answers with a bare array.
    static inline const QByteArray kCardEnumsPath =
        "/enums/Deleted,YesNo,DoctorState,DoctorActive,DoctorCooperation,DoctorLogistirioStatus";

    W201Backend()
    {
        // This changes shared configuration and not just this object, so two backends alive at
        // once would compete for the host.
        Config::overrideHost(server.baseUrl());
        // The name comes back as "ActiveUser" in the request bodies.
        signInAs(QStringLiteral("dpapadopoulos"));
        server.on("GET", "/enums/DoctorState",
                  FixtureServer::Reply::json(R"([{"description":"Ενεργός","value":"A"},{"description":"Ανενεργός","value":"I"}])"));
        // Written "Ναι" where YesNo has "ΝΑΙ", so a test can tell which of the two lists was used.
        server.on("GET", "/enums/DoctorActive", FixtureServer::Reply::json(R"([{"description":"Ναι","value":"1"}])"));
        server.on("GET", "/enums/YesNo", FixtureServer::Reply::json(R"([{"description":"ΝΑΙ","value":"1"},{"description":"ΟΧΙ","value":"0"}])"));
        server.on("GET", "/enums/DoctorCooperation", FixtureServer::Reply::json(R"([{"description":"Συνεργάτης","value":"S"}])"));
        server.on("GET", "/enums/DoctorLogistirioStatus", FixtureServer::Reply::json(R"([{"description":"Εκκρεμεί","value":"P"}])"));
        server.on("GET", "/specialty/for_dropdown",
                  FixtureServer::Reply::json(R"([{"pk":"4","name":"Παιδίατρος"},{"pk":"7","name":"Καρδιολόγος"}])"));
        server.on("GET", "/institution/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"2","name":"Νοσοκομείο Παίδων"}])"));
        server.on("GET", "/city/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"12","name":"Αθήνα"}])"));
        server.on("GET", "/staff/attending_doctors", FixtureServer::Reply::json(R"([{"pk":"31","name":"Δρ. Οικονόμου Ελένη"}])"));
        server.on("GET", kCardEnumsPath, FixtureServer::Reply::json(R"({
            "Deleted": [{"description": "ΝΑΙ", "value": "ΝΑΙ"}, {"description": "ΟΧΙ", "value": "ΟΧΙ"}],
            "YesNo": [{"description": "ΝΑΙ", "value": "1"}, {"description": "ΟΧΙ", "value": "0"}],
            "DoctorState": [{"description": "Ενεργός", "value": "A"}],
            "DoctorActive": [{"description": "Ναι", "value": "1"}],
            "DoctorCooperation": [{"description": "Συνεργάτης", "value": "S"}],
            "DoctorLogistirioStatus": [{"description": "Εκκρεμεί", "value": "P"}]
        })"));
        // Gives doctors 120, 121 and 122 on a single page.
        setPage(3, 1, 3);
        setDoctor(row(42));
    }

    // Values are strings, numbers included, except for a null mobile. City "99" is deliberately
    // absent from the city list above, which leaves one code without a name.
    static Json row(int id)
    {
        const std::string text = std::to_string(id);
        return Json{{"Doctor", text},          {"DoctorName", "ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ " + text},
                    {"DoctorSpecialty", "4"},  {"DoctorState", "A"},
                    {"DoctorCity", "99"},      {"DoctorActive", "1"},
                    {"Deleted", "ΟΧΙ"},        {"DoctorTotalVisits", "17"},
                    {"DoctorMobile", nullptr}};
    }

    // pages and total are reported as given and not worked out from count, so a short page can
    // belong to a longer list. Ids run upwards from first.
    void setPage(int count, int pages, int total, int first = 120)
    {
        // Made an array at once, so that a count of 0 sends [] and not null.
        Json data = Json::array();
        for (int i = 0; i < count; ++i)
            data.push_back(row(first + i));
        const Json reply{{"ResultCode", "0"},
                         {"Metrics", {{"TotalMatches", std::to_string(total)}, {"PageCount", std::to_string(pages)}}},
                         {"Data", data}};
        server.on("POST", "/doctors/list", FixtureServer::Reply::json(QByteArray::fromStdString(reply.dump())));
    }

    // A null doctor gives an empty Data array, the reply for a doctor that is not found.
    void setDoctor(const Json &doctor)
    {
        // Even a single doctor is sent inside an array. Json::array says so outright, as plain
        // braces around one json value may be taken as a copy of it.
        const Json reply{{"ResultCode", "0"}, {"Data", doctor.is_null() ? Json::array() : Json::array({doctor})}};
        server.on("POST", "/doctors/detail", FixtureServer::Reply::json(QByteArray::fromStdString(reply.dump())));
    }

    // The constructor registers no reply for this path, so a test that saves calls this first.
    void setStoreReply(const QByteArray &body, int status = 200)
    {
        server.on("POST", "/doctors", FixtureServer::Reply::json(body, status));
    }

    // Each call makes a new view model with its own state over the shared repositories.
    std::shared_ptr<W201DoctorsViewModel> listViewModel() const
    {
        return std::make_shared<W201DoctorsViewModel>(repos.cities, repos.doctors, repos.enums, repos.institutions,
                                                      repos.specialties, repos.staff);
    }
    std::shared_ptr<W201DoctorViewModel> cardViewModel(std::optional<qint64> id) const
    {
        auto vm = std::make_shared<W201DoctorViewModel>(repos);
        vm->setDoctor(id);
        return vm;
    }

    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        return server.requestsTo(path);
    }
    // Gives a null json when nothing was sent to the path. The ordered type lets a test check the
    // order of the keys.
    nlohmann::ordered_json lastBodyTo(const QByteArray &path) const
    {
        const auto sent = requestsTo(path);
        return sent.empty() ? nlohmann::ordered_json() : bodyJson(sent.back());
    }
};

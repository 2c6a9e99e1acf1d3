#pragma once

#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/image_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "support/test_support.h"
#include "ui/screens/n32/view_model/n32_view_model.h"

#include <memory>

// The admission wizard's backend on the loopback fixture: the seven reference
// lists, the ER, hospitalization and patient queries.
struct N32Backend {
    FixtureServer server;

    static inline const QByteArray kEnumsPath = "/enums/Attendance,MedImageType";
    static inline const QList<QByteArray> kLookupPaths{kEnumsPath,
                                                       "/clinic/for_dropdown",
                                                       "/doctor/for_dropdown",
                                                       "/staff/attending_doctors",
                                                       "/staff/all_doctors",
                                                       "/insurance/for_dropdown",
                                                       "/insurer/for_dropdown"};

    N32Backend()
    {
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("gpapadopoulos"));
        answerLookups();
    }

    std::shared_ptr<N32ViewModel> makeViewModel() const
    {
        auto vm = std::make_shared<N32ViewModel>(
            std::make_shared<ClinicRepository>(std::make_shared<ClinicService>()),
            std::make_shared<DoctorRepository>(std::make_shared<DoctorService>()),
            std::make_shared<EnumsRepository>(std::make_shared<EnumsService>()),
            std::make_shared<ERRepository>(std::make_shared<ERService>()),
            std::make_shared<HospRepository>(std::make_shared<HospService>()),
            std::make_shared<ImageRepository>(std::make_shared<ImageService>()),
            std::make_shared<InsuranceRepository>(std::make_shared<InsuranceService>()),
            std::make_shared<InsurerRepository>(std::make_shared<InsurerService>()),
            std::make_shared<MedImageRepository>(std::make_shared<MedImageService>()),
            std::make_shared<MednoteRepository>(std::make_shared<MednoteService>()),
            std::make_shared<PatientsRepository>(std::make_shared<PatientsService>()),
            std::make_shared<StaffRepository>(std::make_shared<StaffService>()));
        vm->onInit();
        return vm;
    }

    void answerLookups()
    {
        server.on("GET", kEnumsPath, FixtureServer::Reply::json(R"({
            "Attendance": [{"description": "Αυτοπροσώπως", "value": "1"}, {"description": "Παραπομπή ιατρού", "value": "2"}],
            "MedImageType": [{"description": "Αίτηση Εξετάσεων Τμήματος Παιδιατρικό", "value": "50"},
                             {"description": "Παραπεμπτικό εισαγωγής", "value": "52"}]})"));
        server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::json(R"([{"pk":1,"name":"Ορβάντα"},{"pk":2,"name":"Β΄ Παιδιατρική"}])"));
        server.on("GET", "/doctor/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"11","name":"Δρ. Οικονόμου Ελένη"}])"));
        server.on("GET", "/staff/attending_doctors", FixtureServer::Reply::json(R"([{"pk":"101","name":"Γεώργιος Παπαδόπουλος"}])"));
        server.on("GET", "/staff/all_doctors",
                  FixtureServer::Reply::json(R"([{"pk":"101","name":"Γεώργιος Παπαδόπουλος"},{"pk":"105","name":"Δημήτρης Σταθόπουλος"}])"));
        server.on("GET", "/insurance/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"21","name":"Interamerican"}])"));
        server.on("GET", "/insurer/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"31","name":"ΕΟΠΥΥ"}])"));
    }

    static QByteArray erReply(const Json &rows, bool noResults = false)
    {
        Json info = Json::array();
        if (noResults)
            info.push_back({{"code", "NO_RESULTS"}});
        return QByteArray::fromStdString(
            Json{{"Data", rows}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", info}}.dump());
    }
    static Json erRow(const std::string &er, const std::string &nps, const std::string &amka = "01031212345",
                      const std::string &date = "2024-03-05T08:09:10")
    {
        return Json{{"er", er},
                    {"erDate", date},
                    {"erPatientName", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΙΩΡΓΟΣ"},
                    {"hospNpsCode", nps},
                    {"erInstanceCodeNps", "ΕΠ0880"},
                    {"erAmka", amka},
                    {"erPerformingNps", "ΠΑΙΔΙΑΤΡΙΚΗ ΚΛΙΝΙΚΗ ΟΡΒΑΝΤΑ"}};
    }
    static QByteArray hospReply(const Json &rows, bool noResults = false)
    {
        Json info = Json::array();
        if (noResults)
            info.push_back({{"Code", "NO_RESULTS"}, {"Field", ""}, {"Message", ""}});
        return QByteArray::fromStdString(Json{{"Data", rows}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", info}}.dump());
    }
    static Json hospRow(const std::string &nps, const std::string &er)
    {
        return Json{{"Hosp", "3051"}, {"HospNpsCode", nps}, {"HospER", er}, {"ClinicName", "Ορβάντα"},
                    {"AttendingDoctorName", "Γεώργιος Παπαδόπουλος"}, {"TypeOfReferral", "Παραπομπή ιατρού"}};
    }
    static QByteArray patientReply(const Json &rows)
    {
        return QByteArray::fromStdString(Json{{"ResultCode", "0"}, {"Errors", Json::array()}, {"Data", rows}}.dump());
    }
    static Json patientRow(const std::string &amka, const std::string &dob = "2012-03-01")
    {
        return Json{{"Patient", "10005"},   {"PatientName", "Παπαδόπουλος Γιώργος Νίκος Μαρία"},
                    {"DOB", dob},           {"AMKA", amka},
                    {"FatherName", "Νίκος"}, {"MotherName", "Μαρία"},
                    {"Phone", "2101234567"}, {"Address", "Πατησίων 10"},
                    {"FamilyDoctor", "Δρ. Οικονόμου Ελένη"}};
    }

    // Requests to a path, in order.
    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        std::vector<FixtureServer::Request> out;
        for (const auto &r : server.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }
    QList<QByteArray> paths() const
    {
        QList<QByteArray> out;
        for (const auto &r : server.requests())
            out << r.path;
        return out;
    }
};

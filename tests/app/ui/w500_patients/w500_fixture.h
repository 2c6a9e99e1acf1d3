/*
 * Answers the requests of the patient register and the patient card with canned replies from a
 * loopback server, while real repositories and services run on top. Construction registers the
 * first lookups and a first page of patients; a test then registers other replies with
 * answerLookupsAnew or setPage and loads again. renewedLists afterwards tells from the names which
 * lists took the second answer. The order enums, city, doctor, insurance, insurer is shared by
 * lookupPaths, the bodies in answerLookupsAnew and the flags of renewedLists, so a change to one
 * must be made in all three.
 */
#pragma once

#include "repositories/city_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/patients_repository.h"
#include "support/loopback_backend.h"
#include "support/test_support.h"

#include <memory>

// The backend of the patient register on the loopback fixture: the five
// lookups, a page of patients, one patient, the save and the AMKA check.
struct W500Backend : LoopbackBackend {
    // "Today" is one fixed day for the whole test.
    PinnedClock clock;

    // Members are built in declaration order after the base class, so the clock is pinned before
    // the first repository exists.
    std::shared_ptr<CityRepository> city = std::make_shared<CityRepository>(std::make_shared<CityService>());
    std::shared_ptr<DoctorRepository> doctor = std::make_shared<DoctorRepository>(std::make_shared<DoctorService>());
    std::shared_ptr<EnumsRepository> enums = std::make_shared<EnumsRepository>(std::make_shared<EnumsService>());
    std::shared_ptr<InsuranceRepository> insurance =
        std::make_shared<InsuranceRepository>(std::make_shared<InsuranceService>());
    std::shared_ptr<InsurerRepository> insurer = std::make_shared<InsurerRepository>(std::make_shared<InsurerService>());
    std::shared_ptr<PatientsRepository> patients = std::make_shared<PatientsRepository>(std::make_shared<PatientsService>());

    // The register asks for IncludeDeleted and the card for YesNo instead. The names and their
    // order are part of the path, so this text must equal what is requested.
    static inline const QByteArray kListEnumsPath = "/enums/Attendance,IncludeDeleted,Deleted,Gender,FamilyStatus";
    static inline const QByteArray kCardEnumsPath = "/enums/Attendance,Deleted,Gender,FamilyStatus,YesNo";

    W500Backend() : LoopbackBackend(QStringLiteral("dpapadopoulos"))
    {
        answerLookups();
        // 120 matches at 50 a page make 3 pages, the last with 20 rows. setPage does not check
        // that the numbers agree.
        setPage(50, 3, 120);
    }

    // The first answer of every reference list.
    void answerLookups()
    {
        // One body serves both paths, so a reply also carries a list that was not asked for.
        // IncludeDeleted uses Y and N as values, where Deleted uses 1 and 0.
        const QByteArray enumsBody = R"({
            "Attendance": [{"description": "Αυτοπροσώπως", "value": "1"}, {"description": "Παραπομπή", "value": "2"}],
            "IncludeDeleted": [{"description": "ΝΑΙ", "value": "Y"}, {"description": "ΟΧΙ", "value": "N"}],
            "Deleted": [{"description": "ΝΑΙ", "value": "1"}, {"description": "ΟΧΙ", "value": "0"}],
            "Gender": [{"description": "Άρρεν", "value": "1"}, {"description": "Θήλυ", "value": "2"}],
            "FamilyStatus": [{"description": "Έγγαμοι", "value": "1"}, {"description": "Διαζευγμένοι", "value": "2"}],
            "YesNo": [{"description": "ΝΑΙ", "value": "1"}, {"description": "ΟΧΙ", "value": "0"}]
        })";
        server.on("GET", kListEnumsPath, FixtureServer::Reply::json(enumsBody));
        server.on("GET", kCardEnumsPath, FixtureServer::Reply::json(enumsBody));
        server.on("GET", "/city/for_dropdown",
                  FixtureServer::Reply::json(R"([{"pk":"12","name":"Αθήνα"},{"pk":"31","name":"Πειραιάς"},{"pk":"44","name":"Λάρισα"}])"));
        // Alone among the four dropdowns, this one begins with a blank entry.
        server.on("GET", "/doctor/for_dropdown",
                  FixtureServer::Reply::json(R"([{"pk":"","name":""},{"pk":"7","name":"Δρ. Οικονόμου Ελένη"},{"pk":"9","name":"Δρ. Νικολάου Ιωάννης"}])"));
        server.on("GET", "/insurance/for_dropdown",
                  FixtureServer::Reply::json(R"([{"pk":"3","name":"Interamerican"},{"pk":"5","name":"Ethniki"}])"));
        server.on("GET", "/insurer/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"101","name":"ΕΟΠΥΥ"}])"));
    }

    // The reference lists in the order they are loaded, named by their path
    // (enumsPath is the register's or the card's).
    static QList<QByteArray> lookupPaths(const QByteArray &enumsPath)
    {
        return {enumsPath, "/city/for_dropdown", "/doctor/for_dropdown", "/insurance/for_dropdown", "/insurer/for_dropdown"};
    }

    // A second answer for every reference list, each with names the first one
    // lacks, except that the list at failingPath answers 503.
    void answerLookupsAnew(const QByteArray &enumsPath, const QByteArray &failingPath)
    {
        // Paired by index with lookupPaths, so the two must stay equally long. The enums body
        // holds Gender alone; the other enum lists are absent from the second answer.
        const QList<QByteArray> bodies{
            R"({"Gender": [{"description": "Ακαθόριστο", "value": "9"}]})",
            R"([{"pk":"55","name":"Πάτρα"}])",
            R"([{"pk":"11","name":"Δρ. Αντωνίου Μαρία"}])",
            R"([{"pk":"8","name":"Generali"}])",
            R"([{"pk":"102","name":"ΟΠΑΔ"}])",
        };
        const QList<QByteArray> paths = lookupPaths(enumsPath);
        // With "/doctor/for_dropdown" as failingPath, index 2 answers 503 and the other four get
        // their new bodies. A path that matches none lets all five succeed.
        for (int i = 0; i < paths.size(); ++i)
            server.on("GET", paths[i],
                      paths[i] == failingPath ? FixtureServer::Reply::json("[]", 503) : FixtureServer::Reply::json(bodies[i]));
    }

    // Which reference lists hold the second answer, in load order.
    template <typename Named>
    static bool holdsName(const QList<Named> &items, const char *name)
    {
        // The names are Greek UTF-8 literals; read as Latin-1 they would match nothing.
        for (const Named &i : items)
            if (i.name == QString::fromUtf8(name))
                return true;
        return false;
    }
    // Gender comes from the caller, the other four lists from the view model. If the doctor
    // request alone failed, the flags are true, true, false, true, true.
    template <typename ViewModel>
    static QList<bool> renewedLists(const ViewModel &vm, const QList<Enum> &gender)
    {
        bool genderRenewed = false;
        for (const Enum &e : gender)
            genderRenewed = genderRenewed || e.description == QStringLiteral("Ακαθόριστο");
        return {genderRenewed, holdsName(vm.cities(), "Πάτρα"), holdsName(vm.doctors(), "Δρ. Αντωνίου Μαρία"),
                holdsName(vm.insurances(), "Generali"), holdsName(vm.insurers(), "ΟΠΑΔ")};
    }

    // A page of count rows whose ids count down from first+count-1.
    static Json rows(int count, int first = 1000)
    {
        // A count of 3 gives the ids 1002, 1001, 1000; a count of 0 gives an empty array.
        Json data = Json::array();
        for (int i = count - 1; i >= 0; --i) {
            const std::string id = std::to_string(first + i);
            // The AMKA suffix stays within 100 to 999, which keeps the number at 11 digits. It
            // follows i and not the id, so it repeats after 900 rows and is the same for another
            // first.
            data.push_back(Json{{"Patient", id},
                                {"PatientName", "Παπαδόπουλος Γιώργος " + id},
                                {"DOB", "14/02/2016"},
                                {"Age", "8 ετών"},
                                {"GenderId", "1"},
                                {"Gender", "Άρρεν"},
                                {"AMKA", "14021600" + std::to_string(100 + i % 900)},
                                {"CityId", "12"},
                                {"City", "Αθήνα"},
                                {"HospCount", "2"},
                                {"Notes", nullptr}});
        }
        return data;
    }

    // The metrics travel as text. The reply ignores the requested page: whichever is asked for,
    // the same ids from 1000 upwards come back.
    void setPage(int count, int pages, int total)
    {
        const Json reply{{"ResultCode", "0"},
                         {"Metrics", {{"TotalMatches", std::to_string(total)}, {"PageCount", std::to_string(pages)}}},
                         {"Data", rows(count)}};
        server.on("POST", "/patients/list", FixtureServer::Reply::json(QByteArray::fromStdString(reply.dump())));
    }
};

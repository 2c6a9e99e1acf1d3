/*
 * Serves canned JSON for the hospitalization screens from a local server and builds their view
 * models against it. The constructor points Config at the server and signs a user in before it
 * registers the replies, so a view model made afterwards sends its requests here. makeDetail() and
 * makeViewModel() wrap new repositories and services around that host, setRows() sets the list
 * reply, and paths() and requestsTo() read back what the server was asked. The backend has to
 * outlive any request its view models may still send.
 */
#pragma once

#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "support/clinic_children.h"
#include "support/test_support.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"

#include <memory>

// The hospitalization register's backend on the loopback fixture: the five
// lookups, the editor's four enumerations, a page of hospitalizations and one
// stored hospitalization (id 4100).
struct W300Backend {
    // "Today" is one fixed day for the whole test.
    PinnedClock clock;
    FixtureServer server;

    // The same five paths, in the same order, close kDetailRefPaths; a lookup added to one list
    // probably belongs in the other and needs a reply in the constructor.
    static inline const QByteArray kLookupPaths[] = {"/insurance/for_dropdown", "/insurer/for_dropdown",
                                                     "/clinic/for_dropdown", "/doctor/for_dropdown",
                                                     "/staff/attending_doctors"};

    W300Backend()
    {
        // The host is set first because the services are given no address of their own in
        // makeDetail() or makeViewModel().
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("dpapadopoulos"));
        server.on("GET", "/insurance/for_dropdown", FixtureServer::Reply::json(R"([{"pk": "1", "name": "ΕΟΠΥΥ"}])"));
        server.on("GET", "/insurer/for_dropdown", FixtureServer::Reply::json(R"([{"pk": "4", "name": "Interamerican"}])"));
        // Clinic 7 is the one the stored hospitalization refers to; clinic 8 gives a second choice
        // to change to.
        server.on("GET", "/clinic/for_dropdown",
                  FixtureServer::Reply::json(R"([{"pk": "7", "name": "Παθολογική"}, {"pk": "8", "name": "Χειρουργική"}])"));
        // The stored hospitalization names doctor "999", which this list does not hold, so the
        // editor meets a value without a matching entry.
        server.on("GET", "/doctor/for_dropdown", FixtureServer::Reply::json(R"([{"pk": "201", "name": "Δρ. Λαμπρόπουλος"}])"));
        server.on("GET", "/staff/attending_doctors", FixtureServer::Reply::json(R"([{"pk": "101", "name": "Γ. Παπαδόπουλος"}])"));
        server.on("GET", "/enums/Deleted", FixtureServer::Reply::json(R"([{"description": "ΝΑΙ", "value": "1"}])"));
        // The null value with an empty description is a blank entry served as part of the
        // enumeration itself.
        server.on("GET", "/enums/Attendance",
                  FixtureServer::Reply::json(R"([{"description": "", "value": null}, {"description": "ΕΚΑΒ", "value": "3"}])"));
        server.on("GET", "/enums/HospCustomerSatisfaction",
                  FixtureServer::Reply::json(R"([{"description": "Υψηλή", "value": "4"}])"));
        // Two descriptions share the value "4", so the value alone does not tell which of them was
        // meant.
        server.on("GET", "/enums/HandlingSuccessRate",
                  FixtureServer::Reply::json(R"([{"description": "Καλή", "value": "4"}, {"description": "Άλλη", "value": "4"}])"));
        // kStoredHosp is declared further down, which is fine here: a constructor body sees the
        // whole class.
        server.on("POST", "/hosp/w300/detail", FixtureServer::Reply::json(kStoredHosp));
        ClinicChildren::serve(server);
        // Three rows out of three, the starting page; a test wanting another page calls setRows()
        // itself.
        setRows(3, 3);
    }

    // The editor's reference paths, in the order of one opening.
    static inline const QByteArray kDetailRefPaths[] = {
        "/enums/Deleted", "/enums/Attendance", "/enums/HospCustomerSatisfaction", "/enums/HandlingSuccessRate",
        "/insurance/for_dropdown", "/insurer/for_dropdown", "/clinic/for_dropdown", "/doctor/for_dropdown",
        "/staff/attending_doctors"};

    // The fields mix forms on purpose of coverage: a padded code, the clinic as a number but the
    // doctor as text, an empty comment, nulls, one filled and one empty link, and a padded
    // warning.
    static inline const QByteArray kStoredHosp = R"({"Data": [{
        "hosp": 4100, "hospNpsCode": " Ν64-4100 ", "erInstanceCodeNps": "ΕΠ1", "hospAdmissionDate": "05/03/2024",
        "hospAdmissionTime": "10:15:30", "hospClinic": 7, "clinicName": "Παθολογική", "hospReferralDoctor": "999",
        "hospInsurance": 1, "hospTypeOfReferral": "3", "hospComments": "", "hospInsurer": null, "deleted": null,
        "notePdfLink": "https://www.orvanta.test/n/1", "medNoteLink": "", "pricing": 180.5
    }], "Errors": [], "Warnings": [{"message": " Προσοχή "}]})";

    // Each call creates its own repositories and services, so two editors made here share none of
    // these objects.
    std::shared_ptr<W300HospDetailViewModel> makeDetail() const
    {
        return std::make_shared<W300HospDetailViewModel>(
            std::make_shared<ClinicRepository>(std::make_shared<ClinicService>()),
            std::make_shared<DoctorRepository>(std::make_shared<DoctorService>()),
            std::make_shared<EnumsRepository>(std::make_shared<EnumsService>()),
            std::make_shared<HospRepository>(std::make_shared<HospService>()),
            std::make_shared<InsuranceRepository>(std::make_shared<InsuranceService>()),
            std::make_shared<InsurerRepository>(std::make_shared<InsurerService>()),
            std::make_shared<StaffRepository>(std::make_shared<StaffService>()),
            std::make_shared<PatientsRepository>(std::make_shared<PatientsService>()),
            std::make_shared<ERRepository>(std::make_shared<ERService>()));
    }

    // Takes six of the nine repositories the editor needs: enumerations, patients and ER are left
    // out.
    std::shared_ptr<W300HospViewModel> makeViewModel() const
    {
        return std::make_shared<W300HospViewModel>(
            std::make_shared<ClinicRepository>(std::make_shared<ClinicService>()),
            std::make_shared<DoctorRepository>(std::make_shared<DoctorService>()),
            std::make_shared<HospRepository>(std::make_shared<HospService>()),
            std::make_shared<InsuranceRepository>(std::make_shared<InsuranceService>()),
            std::make_shared<InsurerRepository>(std::make_shared<InsurerService>()),
            std::make_shared<StaffRepository>(std::make_shared<StaffService>()));
    }

    // A page of n hospitalizations (ids 500, 501, …) out of total.
    void setRows(int n, int total, const std::string &metricsExtra = R"(, "page": 1, "pageSize": 25)", int delayMs = 0)
    {
        // n and total are independent: setRows(3, 60) sends three rows and a rowsTotal of 60.
        // metricsExtra is pasted as raw JSON right after rowsTotal, so it must be empty or start
        // with a comma.
        std::string rows;
        for (int i = 0; i < n; ++i) {
            rows += (i ? "," : "");
            // Row i = 2 gets hosp 502 and the code " Ν64-2 ", with its blanks kept. extraKey
            // stands beside the named columns as one more key in the row.
            rows += R"({"hosp": )" + std::to_string(500 + i) + R"(, "hospNpsCode": " Ν64-)" + std::to_string(i) +
                    R"( ", "patientName": "ΠΑΠΑΔΑΚΗΣ ΝΙΚΟΣ", "extraKey": 12})";
        }
        // The second warning is a single blank, so a reader of the reply meets both a padded
        // message and an empty one.
        auto reply = FixtureServer::Reply::json(QByteArray::fromStdString(
            R"({"Data": [)" + rows + R"(], "Metrics": {"rowsTotal": )" + std::to_string(total) + metricsExtra +
            R"(}, "Errors": [], "Warnings": [{"message": " Προσοχή "}, {"message": " "}], "Info": []})"));
        reply.delayMs = delayMs;
        server.on("POST", "/hosp/w300/list", reply);
    }

    // The paths asked, in order.
    QList<QByteArray> paths() const
    {
        QList<QByteArray> out;
        for (const auto &r : server.requests())
            out << r.path;
        return out;
    }

    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        return server.requestsTo(path);
    }
};

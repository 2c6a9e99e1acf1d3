/*
 * Builds canned JSON replies, registers them on a BenchServer and loads a W4MednoteListViewModel
 * from them. The page and list builders turn Json into the bytes of a fixture reply, and
 * W4BenchSetup holds both the server and the view model. The order in its constructor matters: the
 * routes go in first, then the view model is made and given its page size, and loadList is awaited
 * last.
 */
#pragma once

// The medical-note register's backend on the loopback fixture: a 500-row page
// (the request cap) of full backend rows and the reference lists, and the
// register's view model with that page loaded once.
#include "repositories/clinic_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/staff_repository.h"
#include "bench_harness.h"
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"

#include <memory>
#include <string>

// Used both as the number of rows generated and as the page size set on the view model, so that
// the two agree. The pageSize text in w4BenchPage spells out the same 500 and has to change along
// with it.
constexpr int kW4BenchRows = 500;

inline QByteArray w4BenchList(const Json &items)
{
    return QByteArray::fromStdString(items.dump());
}

inline QByteArray w4BenchPage()
{
    Json data = Json::array();
    for (int i = 0; i < kW4BenchRows; ++i) {
        // i % 9 runs from 0 to 8, so the last digit runs from 1 to 9 and the date keeps its
        // two-digit day: row 0 gives 2026-12-01, row 8 gives 2026-12-09 and row 9 starts again at
        // 2026-12-01.
        const std::string day = "2026-12-0" + std::to_string(1 + i % 9);
        // Ids advance with i so that rows can be told apart: row 4 has mednote 90004 and
        // mednoteStatus 1 + 4 % 3 = 2. Rows whose index divides by three have blank comments, so
        // both cases are in the page.
        Json row{{"mednote", 90000 + i},
                 {"mednoteHosp", 3000 + i},
                 {"hospNpsCode", "Ν64-" + std::to_string(2000 + i)},
                 {"patient", 7000 + i},
                 {"patientName", "ΠΑΠΑΔΟΠΟΥΛΟΥ ΑΙΚΑΤΕΡΙΝΗ " + std::to_string(i)},
                 {"mednoteStatus", 1 + i % 3},
                 {"mednoteStatusDescription", "Προς έλεγχο"},
                 {"mednotePhysicalFileLocation", 1},
                 {"mednotePhysicalFileLocationDescription", "Αρχείο κλινικής"},
                 {"medNotePriority", 2},
                 {"medNotePriorityDescription", "Υψηλή"},
                 {"mednoteClinic", 5},
                 {"clinic", 5},
                 {"clinicName", "Α΄ Παιδιατρική Κλινική"},
                 {"mednoteComments", i % 3 ? "Αναμονή εργαστηριακών" : ""},
                 {"mednoteLink", "https://docs.orvanta.test/mednote/" + std::to_string(i)},
                 {"medNoteGrade", "7"},
                 {"mednoteWriter", 101},
                 {"mednoteWriterName", "Γεώργιος Παπαδόπουλος"},
                 {"mednoteEditor", 102},
                 {"mednoteEditorName", "Μαρία Νικολάου"},
                 {"mednoteEditSupervisor", 103},
                 {"mednoteEditSupervisorName", "Ελένη Κωνσταντίνου"},
                 {"mednoteDraftOperator", 104},
                 {"mednoteDraftOperatorName", "Πέτρος Αλεξίου"},
                 {"hospAdmitionDate", day},
                 {"hospDischargeDate", day},
                 {"hospAttendingDoctorName", "Γεώργιος Παπαδόπουλος"},
                 {"hospInsuranceName", "ΕΦΚΑ"},
                 {"mednoteFiling", day},
                 {"mednoteDraftCreation", day},
                 {"mednoteGrammateiaStart", day + "T09:15:00"},
                 {"mednoteGrammateiaEnd", day + "T10:15:00"},
                 {"medNoteEditorStart", day + "T10:20:00"},
                 {"medNoteEditorEnd", day + "T11:00:00"},
                 {"medNoteWriterStart", day + "T08:00:00"},
                 {"medNoteWriterEnd", day + "T09:00:00"},
                 {"mednoteSendDate", day},
                 {"mednoteCreationDate", day + "T08:00:00"},
                 {"mednoteModified", day + "T11:05:00"},
                 {"mednoteTotalTime", "45"},
                 {"mednotePointsSiggrafea", 3},
                 {"created", day + "T08:00:00"},
                 {"modified", day + "T11:05:00"},
                 {"deleted", nullptr}};
        data.push_back(row);
    }
    // totalRows describes the whole register, not this reply: 4000 rows at 500 a page make eight
    // pages, of which Data carries one.
    const Json reply{{"Data", data}, {"Metrics", {{"totalRows", "4000"}, {"page", "1"}, {"pageSize", "500"}}}};
    return QByteArray::fromStdString(reply.dump());
}

// The server is declared before the view model, so it is constructed first and destroyed after the
// setup has let go of its view model.
struct W4BenchSetup {
    BenchServer server;
    std::shared_ptr<W4MednoteListViewModel> vm;
    W4BenchSetup()
    {
        // One list of two entries answers for the three enumerations of the reply below.
        const Json status = Json::array({{{"description", "Σε σύνταξη"}, {"value", "1"}}, {{"description", "Προς έλεγχο"}, {"value", "2"}}});
        server.on("GET", "/enums/MednoteStatus,MednotePhysicalFileLocation,MedNotePriority",
                  FixtureServer::Reply::json(w4BenchList(Json{{"MednoteStatus", status}, {"MednotePhysicalFileLocation", status}, {"MedNotePriority", status}})));
        // The staff list is read strictly: its pk is a text.
        Json people = Json::array();
        // The pks run from "100" to "139", which covers the staff numbers 101 to 104 that the rows
        // of w4BenchPage name.
        for (int i = 0; i < 40; ++i)
            people.push_back({{"pk", std::to_string(100 + i)}, {"name", "Ιατρός Παπαδόπουλος " + std::to_string(i)}});
        server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::json(w4BenchList(people)));
        server.on("GET", "/staff/attending_doctors", FixtureServer::Reply::json(w4BenchList(people)));
        server.on("POST", "/mednote/w4/list", FixtureServer::Reply::json(w4BenchPage()));
        vm = std::make_shared<W4MednoteListViewModel>(std::make_shared<ClinicRepository>(std::make_shared<ClinicService>()),
                                                      std::make_shared<EnumsRepository>(std::make_shared<EnumsService>()),
                                                      std::make_shared<MednoteRepository>(std::make_shared<MednoteService>()),
                                                      std::make_shared<StaffRepository>(std::make_shared<StaffService>()));
        // Has to come before the load below, which would otherwise run with the page size the view
        // model started with.
        vm->setPageStats(vm->pageStats().copyWith(1, 1, 0, kW4BenchRows));
        await(vm->loadList->execute()); // the reference lists, once per run as in the client
    }
};

/*
 * Runs a loopback server with canned replies for the paths the medical-note register uses, so that
 * its repositories and view models work over HTTP without a live backend. Constructing W4Backend
 * points Config at the server, signs a user in and registers the replies. Tests then take a view
 * model from it, replace replies where needed, run a command and read back what was sent. The host
 * is set by a static call, so the fixture must exist before anything sends a request.
 */
#pragma once

#include "repositories/clinic_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/staff_repository.h"
#include "support/test_support.h"
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"

#include <memory>

// The medical-note register's backend on the loopback fixture: the three
// enumerations, clinics, attending doctors, the open cases, a page of notes,
// one note and the four writes.
struct W4Backend {
    // "Today" is one fixed day for the whole test.
    PinnedClock clock;
    // Declared ahead of the repositories, so it is built before them and destroyed after them.
    FixtureServer server;
    std::shared_ptr<ClinicRepository> clinics = std::make_shared<ClinicRepository>(std::make_shared<ClinicService>());
    std::shared_ptr<EnumsRepository> enums = std::make_shared<EnumsRepository>(std::make_shared<EnumsService>());
    std::shared_ptr<MednoteRepository> mednotes = std::make_shared<MednoteRepository>(std::make_shared<MednoteService>());
    std::shared_ptr<StaffRepository> staff = std::make_shared<StaffRepository>(std::make_shared<StaffService>());

    W4Backend()
    {
        Config::overrideHost(server.baseUrl());
        signInAs(QStringLiteral("dpapadopoulos"));
        // One GET fetches the three enumerations under a comma-joined path. The priorities are
        // awkward on purpose: values 2 and 9 share one description, and a third entry has an empty
        // value.
        server.on("GET", "/enums/MednoteStatus,MednotePhysicalFileLocation,MedNotePriority",
                  FixtureServer::Reply::json(QByteArray::fromStdString(Json{
                      {"MednoteStatus", {{{"description", "Σε σύνταξη"}, {"value", "1"}}, {{"description", "Ολοκληρώθηκε"}, {"value", "3"}}}},
                      {"MednotePhysicalFileLocation", {{{"description", "Γραμματεία"}, {"value", "2"}}}},
                      {"MedNotePriority", {{{"description", "Υψηλή"}, {"value", "2"}}, {{"description", "Υψηλή"}, {"value", "9"}}, {{"description", "Χωρίς"}, {"value", ""}}}},
                  }.dump())));
        server.on("GET", "/clinic/for_dropdown",
                  FixtureServer::Reply::json(QByteArray::fromStdString(
                      Json::array({{{"pk", 5}, {"name", "Α΄ Παιδιατρική Κλινική"}}, {{"pk", 2}, {"name", "Β΄ Παιδιατρική Κλινική"}}}).dump())));
        // Keys are text here but numbers in the clinic reply, so the code reading them meets both
        // forms.
        server.on("GET", "/staff/attending_doctors",
                  FixtureServer::Reply::json(QByteArray::fromStdString(
                      Json::array({{{"pk", "101"}, {"name", "Γεώργιος Παπαδόπουλος"}}, {{"pk", "102"}, {"name", "Μαρία Νικολάου"}}}).dump())));
        server.on("GET", "/screen/w4/data",
                  FixtureServer::Reply::json(QByteArray::fromStdString(
                      Json{{"responseEntity", {{"activeHospCases", Json::array({{{"pk", 3051}, {"name", "Ν64-2231 ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"}},
                                                                                 {{"pk", 3052}, {"name", "Ν64-2232 ΝΙΚΟΛΑΟΥ ΕΛΕΝΗ"}}})}}}}.dump())));
        // The third note has no number, and the metrics are numbers sent as text.
        setPage(Json{{"Data", Json::array({note("501"), note("502"), note("")})}, {"Metrics", {{"totalRows", "3"}, {"page", "1"}, {"pageSize", "50"}}},
                     {"Warnings", Json::array({"Αργή απάντηση"})}});
        // Json::array is spelled out because a brace list with one element can collapse into that
        // element, which would send an object where an array is expected.
        setReply("/mednote/w4/detail", Json{{"Data", Json::array({note("501")})}});
        // Creating a note returns just its new number, unlike the three writes below, which return
        // a full note.
        setReply("/mednote/w4", Json{{"Data", Json::array({{{"mednote", 123}}})}});
        for (const char *path : {"/mednote/w4/update", "/mednote/w4/soft-delete", "/mednote/w4/restore"})
            setReply(path, Json{{"Data", Json::array({note("501")})}, {"Info", Json::array({"από τον server"})}});
    }

    // note("501") holds the number 501 and note("") holds an empty text. Other text must start
    // with digits, since std::stoi throws when it finds none.
    static Json note(const std::string &id)
    {
        return Json{{"mednote", id.empty() ? Json("") : Json(std::stoi(id))},
                    {"mednoteHosp", 3051},
                    {"hospNpsCode", "Ν64-2231"},
                    {"patientName", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"},
                    {"mednoteStatus", 1},
                    {"mednoteStatusDescription", "Σε σύνταξη"},
                    {"mednoteClinic", 5},
                    {"mednoteComments", "2024-03-05 Tel. γονείς"},
                    {"medNoteGrade", "7"},
                    {"mednoteLink", "example.org/x"},
                    {"mednoteFiling", "2024-03-05"},
                    {"mednoteSendDate", "2024-05-01T10:15:00"},
                    {"created", "2024-03-05T08:30:00"},
                    {"deleted", nullptr}};
    }

    void setPage(const Json &body) { setReply("/mednote/w4/list", body); }
    // Registers a POST reply; the GET paths go to the server directly. The body is serialised
    // here, so changing the Json afterwards has no effect. A positive delayMs holds the reply
    // back, which keeps a command running for a while.
    void setReply(const char *path, const Json &body, int delayMs = 0)
    {
        FixtureServer::Reply reply = FixtureServer::Reply::json(QByteArray::fromStdString(body.dump()));
        reply.delayMs = delayMs;
        server.on("POST", path, reply);
    }

    std::shared_ptr<W4MednoteListViewModel> listViewModel() const
    {
        // A new view model on each call, over the same repository objects, so two of them in one
        // test share those repositories.
        return std::make_shared<W4MednoteListViewModel>(clinics, enums, mednotes, staff);
    }
    std::shared_ptr<W4MednoteDetailViewModel> detailViewModel(std::optional<QString> id) const
    {
        auto vm = std::make_shared<W4MednoteDetailViewModel>(clinics, enums, mednotes, staff);
        vm->setMednoteId(std::move(id));
        return vm;
    }

    std::vector<FixtureServer::Request> requestsTo(const QByteArray &path) const
    {
        return server.requestsTo(path);
    }
    // Yields a null JSON when nothing was sent to the path. A null contains no key, so a check
    // that a key is absent means something only after the request is known to have arrived.
    nlohmann::ordered_json lastBodyTo(const QByteArray &path) const
    {
        const auto sent = requestsTo(path);
        return sent.empty() ? nlohmann::ordered_json() : bodyJson(sent.back());
    }
};

// Runs a command to its end.
template <typename C>
bool w4RunToEnd(C *command)
{
    // The command finishes through events, so the loop is pumped by hand for up to 10000 ms. True
    // means that it stopped running, not that it succeeded; callers that care must look at its
    // result.
    command->execute();
    QElapsedTimer t;
    t.start();
    while (command->running() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !command->running();
}

/*
 * Gives the discharge tests canned HTTP replies and a freshly filled app registry, so view models
 * run their real request code against fixed data. Constructing the struct scripts the routes and
 * then rebuilds the registry; a test then takes its view model from the registry, calls settle,
 * and may script a route again through the answer helpers. The registry is global state shared
 * between tests, so the destructor waits for running commands before the server goes away.
 */
#pragma once

#include "registry.h"
#include "support/pdf_print_recorder.h"
#include "support/loopback_backend.h"
#include "support/reply_gate.h"
#include "support/test_support.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/view_model/n908_icd10_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"
#include "../core/kit_test_util.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The discharge module's backend on the loopback fixture: the three lookups,
// open cases, notes by NPS code, rooms, the print template and the medical
// images. The app's registry is pointed at it, so the pages' own lookups of
// the dialogs' view models reach it too.
struct N908Backend : LoopbackBackend {
    TestWindow window;
    PdfPrintRecorder printer;

    // The bytes that POST /printing answers with, kept as a named constant so a test can compare
    // them with what reached the printer.
    static inline const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");

    N908Backend() : LoopbackBackend(QStringLiteral("mnikolaou"))
    {
        script(server);
        // Assigning an empty Registry drops the objects of the previous test. It has to come
        // before registerAppObjects, or the new registrations would be wiped as well.
        registry() = Registry();
        registerAppObjects(registry());
    }

    // The module's routes on server: another environment's backend is one more.
    static void script(FixtureServer &server)
    {
        server.on("GET", "/enums/Gender,ExitirioStatus", FixtureServer::Reply::json(R"({
            "Gender": [{"description": "Άρρεν", "value": "1"}, {"description": "Θήλυ", "value": "2"}],
            "ExitirioStatus": [{"description": "Προσχέδιο", "value": "1"}, {"description": "Ακυρο", "value": "2"},
                               {"description": "Ενεργό", "value": "3"}]
        })"));
        server.on("GET", "/staff/attending_doctors", FixtureServer::Reply::json(
            R"([{"pk":"7","name":"Γεώργιος Παπαδόπουλος"},{"pk":"12","name":"Μαρία Νικολάου"}])"));
        server.on("GET", "/doctor/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"31","name":"Δρ. Σωτηρίου"}])"));
        // The hosp and npsCode pairs here must agree with the notes scripted below: 3051 goes with
        // A-1 and 3052 with B-2.
        server.on("GET", "/patients/no_discharge", FixtureServer::Reply::json(
            R"([{"hosp":"3051","npsCode":"A-1","patientName":"ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ"},{"hosp":"3052","npsCode":"B-2","patientName":"ΝΙΚΟΛΑΟΥ ΕΛΕΝΗ"}])"));
        // The last argument is a value from the ExitirioStatus list above, so A-1 starts as "3",
        // Ενεργό, and B-2 as "1", Προσχέδιο.
        answerNote(server, "A-1", "3051", "3");
        answerNote(server, "B-2", "3052", "1");
        server.on("POST", "/discharge", FixtureServer::Reply::json(R"({"ok": true})"));
        answerRoom(server, true);
        server.on("POST", "/printing", FixtureServer::Reply::text(kPdf, "application/pdf"));
        server.on("POST", "/medImage/detail", FixtureServer::Reply::json(imagesReply(true)));
        // This row has id 8801 while the detail route gives 7700, so a test can tell which of the
        // two replies a value came from.
        server.on("POST", "/medImage", FixtureServer::Reply::json(imagesReply(true, "8801")));
        server.on("POST", "/medImage/delete", FixtureServer::Reply::json(R"({"ok": true})"));
    }

    // The registry's view models outlive a test: their requests end first.
    ~N908Backend()
    {
        // Raw pointers are enough here because the registry keeps the view models alive during the
        // wait. Each one is checked with made first, so get is called just for those a test has
        // already used.
        QList<QObject *> made;
        if (registry().made<N908DischargeViewModel>())
            made << registry().get<N908DischargeViewModel>().get();
        if (registry().made<N908ICD10DialogViewModel>())
            made << registry().get<N908ICD10DialogViewModel>().get();
        if (registry().made<N908SaveDialogViewModel>())
            made << registry().get<N908SaveDialogViewModel>().get();
        // findChildren searches the whole object tree, so commands of nested children count too,
        // but a command not parented under one of these view models would be missed.
        const auto busy = [&made] {
            for (QObject *o : made)
                for (CommandBase *c : o->findChildren<CommandBase *>())
                    if (c->running())
                        return true;
            return false;
        };
        // qWaitFor keeps the event loop turning so that replies can arrive, and returns as soon as
        // nothing is running. A timeout after 10 seconds doesn't fail the test, since the result
        // is dropped. Members and the base class are destroyed after this body, so the server is
        // still there to answer.
        [[maybe_unused]] const bool settled = QTest::qWaitFor([&busy] { return !busy(); }, 10000);
    }

    static Json note(const std::string &nps, const std::string &hosp, const std::string &status, const std::string &amka = "12031801234")
    {
        // The code is appended to the name, so notes for A-1 and B-2 differ in a visible field.
        // The two doctor keys differ on purpose of lookup: "12" and "7" are both in the attending
        // doctors list, and the name given belongs to "7". Json::array keeps the diagnoses and
        // procedures arrays even with a single entry.
        return Json{{"Ονοματεπώνυμο", "ΠΑΠΑΔΟΠΟΥΛΟΣ ΓΕΩΡΓΙΟΣ " + nps}, {"Κωδικός ΝΠΣ", nps}, {"Ημ/νια εισόδου", "01/03/2024"},
                    {"Ημ/νια εξόδου", ""}, {"Ώρα εξόδου", ""}, {"Κύρια ασφάλιση", "ΕΟΠΥΥ"}, {"Θεράπων PK", "12"},
                    {"Θεράπων στο ΝΠΣ PK", "7"}, {"Θεράπων στο ΝΠΣ", "Γεώργιος Παπαδόπουλος"}, {"Κλινική", "Α΄ Παιδιατρική"},
                    {"Κλίνη", "201"}, {"Πατρώνυμο", "ΝΙΚΟΛΑΟΣ"}, {"Φύλο", "Άρρεν"}, {"Ημ/νια γέννησης", "12/03/2018"},
                    {"ΑΜΚΑ", amka}, {"Έκβαση", "ΙΑΣΗ - ΒΕΛΤΙΩΣΗ"},
                    {"Διαγνώσεις εξόδου (ICD-10)", Json::array({Json{{"Κωδικός", "J18.9"}, {"Περιγραφή", "Πνευμονία"}},
                                                                 Json{{"Κωδικός", "J45"}, {"Περιγραφή", "Άσθμα"}}})},
                    {"Ιατρικές πράξεις", Json::array({Json{{"Κωδικός", "101"}, {"Περιγραφή", "Γενική αίματος"}}})},
                    {"Ιστορικό νοσηλείας", "Εισήχθη λόγω πυρετού."}, {"Οδηγίες εξόδου", "Αντιπυρετικά."}, {"FollowUps", "Σε 7 ημέρες."},
                    {"Exitirio", "9000"}, {"ExitirioHosp", hosp}, {"ExitirioNpsCode", nps}, {"ExitirioStatus", status},
                    {"PatientIsForeigner", "0"}};
    }
    static void answerNote(FixtureServer &server, const std::string &nps, const std::string &hosp, const std::string &status,
                           int delayMs = 0)
    {
        auto reply = FixtureServer::Reply::json(QByteArray::fromStdString(note(nps, hosp, status).dump()));
        reply.delayMs = delayMs;
        // The code is percent-encoded to form one path segment: A-1 stays as it is, while a code
        // such as A/1 would become A%2F1.
        server.on("GET", QByteArray("/discharge/") + QUrl::toPercentEncoding(QString::fromStdString(nps)), reply);
    }
    void answerNote(const std::string &nps, const std::string &hosp, const std::string &status, int delayMs = 0)
    {
        answerNote(server, nps, hosp, status, delayMs);
    }
    static void answerRoom(FixtureServer &server, bool withRow)
    {
        Json rows = Json::array();
        // Without a row the reply is still a valid object, with Data as an empty array.
        if (withRow)
            rows.push_back(Json{{"RoomName", "12"}, {"RoomBedDescription", "B"}, {"RoomFloorDescription", "1"}});
        server.on("POST", "/room/detail", FixtureServer::Reply::json(QByteArray::fromStdString(Json{{"Data", rows}}.dump())));
    }
    void answerRoom(bool withRow) { answerRoom(server, withRow); }
    // A reply of medical images: one row of id, after a row of before when given.
    static QByteArray imagesReply(bool withRow, const char *id = "7700", const char *before = nullptr)
    {
        Json rows = Json::array();
        const auto row = [](const char *pk) {
            return Json{{"MedImage", pk}, {"MedImageNPSOnCreation", "A-1"}, {"MedImageSender", "mnikolaou"},
                        {"MedImageLink", "drive/old.pdf"}, {"MedImageTypeDescription", "Εξιτήριο"}};
        };
        // The earlier row goes in first, so imagesReply(true, "8801", "7700") lists 7700 and then
        // 8801. With withRow false the list is empty, even if before is given.
        if (withRow && before)
            rows.push_back(row(before));
        if (withRow)
            rows.push_back(row(id));
        return QByteArray::fromStdString(Json{{"Ok", "1"}, {"Entity", "MedImage"}, {"Data", rows}}.dump());
    }

    // Going through the registry matters: the destructor finds running commands by asking the
    // registry, so a view model built directly by a test isn't waited for.
    std::shared_ptr<N908DischargeViewModel> viewModel() { return registry().get<N908DischargeViewModel>(); }

    // Waits until the lookups of the view model's constructor have ended.
    static void settle(N908DischargeViewModel &vm)
    {
        // An error ends the wait too, so a failed lookup doesn't use up the 5 seconds. The QTest
        // macros return from the enclosing function on failure, which is why settle returns void;
        // the calling test isn't left by that return.
        QTRY_VERIFY_WITH_TIMEOUT(!vm.attendingDoctors().isEmpty() || vm.lastError(), 5000);
        // A filled doctors list says nothing about the other lookups, so the network is checked as
        // well.
        QVERIFY(networkSettled());
    }
};

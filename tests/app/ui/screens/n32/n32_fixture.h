/*
 * Gives tests of the admission wizard a loopback server that already answers the reference lists,
 * and helpers that build JSON replies in the shapes its endpoints use. Constructing the backend
 * registers the lists; a test then adds the routes for a pending admission, a successful save or a
 * patient's stays, makes a view model, drives it, and reads back which paths were requested.
 * Static builders make rows and the envelopes around them, so a test can also register a failing
 * or empty reply of its own. A route registered again is meant to take over from the earlier one,
 * so the order of the answer calls matters.
 */
#pragma once

#include "registry.h"
#include "models/legacy/staff.h"
#include "support/loopback_backend.h"
#include "support/test_support.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "utils/clock.h"

#include <memory>

// What a save says once the entry it started under is no longer the one the
// user sees (left, opened again, begun again by a session's end): its case,
// the patient and the NPS code where there is one, then its message.
inline QString n32Late(const QString &patient, const QString &nps, const QString &message)
{
    // Without a code the whole bracket goes, not just the number: code 452999 gives " (ΝΠΣ
    // 452999)", an empty one gives nothing. Patient and message are joined by concatenation, so a
    // percent sign in them is never taken for a placeholder.
    const QString code = nps.isEmpty() ? QString() : QStringLiteral(" (ΝΠΣ %1)").arg(nps);
    return QStringLiteral("Εισαγωγή ") + patient + code + QStringLiteral(":\n") + message;
}

// "Now" fixed for as long as it lives.
struct N32PinnedClock {
    // The lambda holds its own copy of the time, so the argument may be a temporary.
    explicit N32PinnedClock(const QDateTime &at) { Clock::setOverride([at] { return at; }); }
    // Puts in an empty override, not the one that was there before, so pins do not nest: the end
    // of an inner one also ends the outer one's hold.
    ~N32PinnedClock() { Clock::setOverride({}); }
    // A copy's destructor would clear the override while the original is still in scope.
    N32PinnedClock(const N32PinnedClock &) = delete;
    N32PinnedClock &operator=(const N32PinnedClock &) = delete;
};

// The admission wizard's backend on the loopback fixture: the seven reference
// lists, the ER, hospitalization and patient queries.
struct N32Backend : LoopbackBackend {

    // Must stay above kLookupPaths, whose first element is copied from it during static
    // initialization.
    static inline const QByteArray kEnumsPath = "/enums/Attendance,MedImageType";
    static inline const QList<QByteArray> kLookupPaths{kEnumsPath,
                                                       "/clinic/for_dropdown",
                                                       "/doctor/for_dropdown",
                                                       "/staff/attending_doctors",
                                                       "/staff/all_doctors",
                                                       "/insurance/for_dropdown",
                                                       "/insurer/for_dropdown"};

    // The same login name that signInDoctor() gives the staff record; change the two together.
    N32Backend() : LoopbackBackend(QStringLiteral("gpapadopoulos"))
    {
        answerLookups();
        // A case without stored documents, for the load's last stage.
        server.on("POST", "/medImage/detail", FixtureServer::Reply::json(
            R"({"Ok": "1", "Entity": "MedImage", "Data": [], "Warnings": "", "Error": ""})"));
    }

    // An entry of the wizard, made the way the application makes it, from a
    // registry of its own so that every test gets a fresh wizard; another
    // entry of it is vm->wizard()->open().
    static std::shared_ptr<N32ViewModel> makeViewModel()
    {
        // Each call fills and drops its own registry, so two view models made here come from
        // separate wizards. Registration has to come before get().
        Registry made;
        registerAppObjects(made);
        return made.get<N32Wizard>()->open();
    }

    // The basic lists, with just two image types and one doctor. answerSave() registers the enums
    // and the doctors again with longer lists.
    void answerLookups()
    {
        server.on("GET", kEnumsPath, FixtureServer::Reply::json(R"({
            "Attendance": [{"description": "Αυτοπροσώπως", "value": "1"}, {"description": "Παραπομπή ιατρού", "value": "2"}],
            "MedImageType": [{"description": "Αίτηση Εξετάσεων Τμήματος Παιδιατρικό", "value": "50"},
                             {"description": "Παραπεμπτικό εισαγωγής", "value": "52"}]})"));
        // Clinic keys are JSON numbers here, while the other dropdown lists send theirs as
        // strings.
        server.on("GET", "/clinic/for_dropdown", FixtureServer::Reply::json(R"([{"pk":1,"name":"Ορβάντα"},{"pk":2,"name":"Β΄ Παιδιατρική"}])"));
        server.on("GET", "/doctor/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"11","name":"Δρ. Οικονόμου Ελένη"}])"));
        server.on("GET", "/staff/attending_doctors", FixtureServer::Reply::json(R"([{"pk":"101","name":"Γεώργιος Παπαδόπουλος"}])"));
        // Key 105 is in this list but not among the attending doctors, which is why
        // fillAdmission() can use that name for the co-attending doctor only.
        server.on("GET", "/staff/all_doctors",
                  FixtureServer::Reply::json(R"([{"pk":"101","name":"Γεώργιος Παπαδόπουλος"},{"pk":"105","name":"Δημήτρης Σταθόπουλος"}])"));
        server.on("GET", "/insurance/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"21","name":"Interamerican"}])"));
        server.on("GET", "/insurer/for_dropdown", FixtureServer::Reply::json(R"([{"pk":"31","name":"ΕΟΠΥΥ"}])"));
    }

    // Wraps ER rows in their envelope. The no-results marker is separate from the rows, so a test
    // can send empty Data with or without it. Its key is a lower-case "code" here, but "Code" in
    // hospReply().
    static QByteArray erReply(const Json &rows, bool noResults = false)
    {
        Json info = Json::array();
        if (noResults)
            info.push_back({{"code", "NO_RESULTS"}});
        return QByteArray::fromStdString(
            Json{{"Data", rows}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", info}}.dump());
    }
    // The default AMKA is also the one answerPending() defaults to and fillAdmission() types, so
    // the ER visit, the patient and the form agree unless a test says otherwise.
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
    // HospER points back to the ER visit, and HospNpsCode has to equal that visit's hospNpsCode
    // for the two rows to describe one admission.
    static Json hospRow(const std::string &nps, const std::string &er, const std::string &hosp = "3051")
    {
        return Json{{"Hosp", hosp}, {"HospNpsCode", nps}, {"HospER", er}, {"ClinicName", "Ορβάντα"},
                    {"AttendingDoctorName", "Γεώργιος Παπαδόπουλος"}, {"TypeOfReferral", "Παραπομπή ιατρού"}};
    }
    static QByteArray patientReply(const Json &rows)
    {
        return QByteArray::fromStdString(Json{{"ResultCode", "0"}, {"Errors", Json::array()}, {"Data", rows}}.dump());
    }
    // An AMKA starts with the birth date as ddMMyy, so the usual 010312… goes with the default
    // 2012-03-01. A test that changes one should change the other, unless the mismatch is its
    // point.
    static Json patientRow(const std::string &amka, const std::string &dob = "2012-03-01")
    {
        return Json{{"Patient", "10005"},   {"PatientName", "Παπαδόπουλος Γιώργος Νίκος Μαρία"},
                    {"DOB", dob},           {"AMKA", amka},
                    {"FatherName", "Νίκος"}, {"MotherName", "Μαρία"},
                    {"Phone", "2101234567"}, {"Address", "Πατησίων 10"},
                    {"FamilyDoctor", "Δρ. Οικονόμου Ελένη"}};
    }

    // A pending admission as the backend lists it: its ER visit, its
    // hospitalization (3051) and its patient.
    void answerPending(const std::string &er, const std::string &nps, const std::string &amka = "01031212345")
    {
        // One er, nps and amka go into all three replies, so they refer to each other: with er
        // 1400 and nps 452999, the ER row carries 452999 and the hospitalization row carries both.
        // The replies are fixed, whatever the request body asks for.
        server.on("POST", "/er/detail", FixtureServer::Reply::json(erReply(Json::array({erRow(er, nps, amka)}))));
        server.on("POST", "/hosp/detail", FixtureServer::Reply::json(hospReply(Json::array({hospRow(nps, er)}))));
        server.on("POST", "/patients/detail", FixtureServer::Reply::json(patientReply(Json::array({patientRow(amka)}))));
    }

    // ---- the save ----------------------------------------------------------
    // The signed-in doctor as the doctors list names them, so the ER step
    // finds its key.
    static void signInDoctor()
    {
        // The real name is what ties this record to the lists. It stands in the doctors list,
        // under key 12, only after answerSave(); the staff lists have it under 101.
        legacy::Staff s;
        s.staffName = QStringLiteral("gpapadopoulos");
        s.staffRealName = QStringLiteral("Γεώργιος Παπαδόπουλος");
        s.staffeMail = QStringLiteral("g.papadopoulos@orvanta.test");
        StaffManager::instance().setStaff(s);
    }

    // Every save endpoint answering success: patient 10077, hospitalization
    // 4001 with code 452999, ER visit 1400, image ids from 9001.
    void answerSave()
    {
        // Call this before the lists are fetched, since a list already read from answerLookups()
        // lacks most of these image types and doctor 12.
        server.on("GET", kEnumsPath, FixtureServer::Reply::json(R"({
            "Attendance": [{"description": "Αυτοπροσώπως", "value": "1"}, {"description": "Παραπομπή ιατρού", "value": "2"}],
            "MedImageType": [{"description": "Αίτηση Εξετάσεων Τμήματος Παιδιατρικό", "value": "50"},
                             {"description": "Φύλλο Ασθενούς Τ.Ε.Π.", "value": "51"},
                             {"description": "Παραπεμπτικό εισαγωγής", "value": "52"},
                             {"description": "Εντυπο ασφαλιστικής - Σελίδα 1", "value": "53"},
                             {"description": "Εντυπο ασφαλιστικής - Σελίδα 2", "value": "54"},
                             {"description": "Δήλωση συγκατάθεσης - Σελίδα 1", "value": "55"},
                             {"description": "Δήλωση συγκατάθεσης - Σελίδα 2", "value": "56"},
                             {"description": "Φύλλο ιστορικού", "value": "57"},
                             {"description": "Αντικειμενική εξέταση", "value": "59"},
                             {"description": "Ιατρικές οδηγίες", "value": "60"}]})"));
        server.on("GET", "/doctor/for_dropdown", FixtureServer::Reply::json(
            R"([{"pk":"11","name":"Δρ. Οικονόμου Ελένη"},{"pk":"12","name":"Γεώργιος Παπαδόπουλος"}])"));
        // No rows means the patient is not found, so the save is that of a new patient. Calling
        // answerPending() afterwards puts an existing patient back on this route.
        server.on("POST", "/patients/detail", FixtureServer::Reply::json(patientReply(Json::array())));
        server.on("POST", "/patients", FixtureServer::Reply::json(storePatientReply("1", "10077")));
        server.on("GET", "/hosp/admissionAllowed", FixtureServer::Reply::text("true", "text/plain"));
        server.on("POST", "/hosp", FixtureServer::Reply::json(storeHospReply("4001", "452999")));
        server.on("POST", "/er", FixtureServer::Reply::json(storeERReply("1400")));
        server.on("POST", "/mednote/n32/createMednoteLink", FixtureServer::Reply::text("https://docs.orvanta.test/mednote/7", "text/plain"));
        server.on("POST", "/hosp/intialState", FixtureServer::Reply::json(initialStateReply(false)));
        // The handler outlives this method and shares ownership of the counter, so ids run on
        // across requests: 9001, then 9002. Calling answerSave() again starts over at 9001.
        auto nextImage = std::make_shared<int>(9001);
        server.on("POST", "/medImage", [nextImage](const FixtureServer::Request &) {
            const std::string id = std::to_string((*nextImage)++);
            return FixtureServer::Reply::json(imageReply(id, "https://drive.test/" + id));
        });
        // An empty id makes the reply a success without rows.
        server.on("POST", "/medImage/delete", FixtureServer::Reply::json(imageReply("", "")));
    }
    // The result code and the row are independent: an empty patient gives empty Data under
    // whatever code is passed.
    static QByteArray storePatientReply(const std::string &code, const std::string &patient)
    {
        Json rows = Json::array();
        if (!patient.empty())
            rows.push_back({{"Patient", patient}, {"PatientName", "Νέος Ασθενής"}});
        return QByteArray::fromStdString(Json{{"ResultCode", code}, {"Errors", Json::array()}, {"Data", rows}}.dump());
    }
    // Data is a single object here, not the array hospReply() sends, and an empty hosp leaves it
    // as {}. Errors are sent as given, with or without a stored stay.
    static QByteArray storeHospReply(const std::string &hosp, const std::string &nps, const Json &errors = Json::array())
    {
        Json data = hosp.empty() ? Json::object() : Json{{"Hosp", hosp}, {"HospNpsCode", nps}, {"IsInsert", "1"}};
        return QByteArray::fromStdString(Json{{"Data", data}, {"Errors", errors}, {"Warnings", Json::array()}, {"Info", Json::array()}}.dump());
    }
    static QByteArray storeERReply(const std::string &er, const Json &errors = Json::array())
    {
        // The outer braces are the array's list and the next pair is its one row. With one pair
        // fewer, the three fields would become three array elements instead of an object. The row
        // is sent even when errors are given.
        Json data = Json::array({{{"action", "INSERT"}, {"er", er}, {"rowsAffected", "1"}}});
        return QByteArray::fromStdString(Json{{"Data", data}, {"Errors", errors}, {"Warnings", Json::array()}, {"Info", Json::array()}}.dump());
    }
    // The Info step is reported in both cases, so with an error the same step name appears under
    // Errors and Info at once.
    static QByteArray initialStateReply(bool withError)
    {
        Json errors = Json::array();
        if (withError)
            errors.push_back({{"StepName", "Αρχική κατάσταση"}, {"StepMessage", "Απέτυχε"}});
        Json info = Json::array({{{"StepName", "Αρχική κατάσταση"}, {"StepMessage", "Ορίστηκαν οι ιατροί"}}});
        return QByteArray::fromStdString(Json{{"Data", Json::object()}, {"Errors", errors}, {"Info", info}}.dump());
    }
    // Warnings and Error are strings in this envelope, not arrays as in the hospitalization
    // replies. Ok stays "1" even without a row.
    static QByteArray imageReply(const std::string &id, const std::string &link)
    {
        Json rows = Json::array();
        if (!id.empty())
            rows.push_back({{"MedImage", id}, {"MedImageLink", link}});
        return QByteArray::fromStdString(Json{{"Ok", "1"}, {"Entity", "MedImage"}, {"Data", rows}, {"Warnings", ""}, {"Error", ""}}.dump());
    }

    // The stays a confirmation of a refused admission reads: the patient's, as
    // the hospitalization register lists them (`total` rows in all, when more
    // than it sends), and the clinic's open ones, of any patient.
    // Each stay admitted on `admitted` ("dd/MM/yyyy"), when given.
    void answerStays(const QStringList &patientStays, const QStringList &open, qint64 total = -1,
                     const QString &admitted = {})
    {
        Json rows = Json::array();
        for (const QString &hosp : patientStays) {
            // The register sends the key as a number, so the text must be numeric. The code is the
            // key with 45 in front: stay 3051 gets 453051.
            rows.push_back({{"hosp", hosp.toLongLong()}, {"hospNpsCode", "45" + hosp.toStdString()}});
            if (!admitted.isEmpty())
                rows.back()["hospAdmissionDate"] = admitted.toStdString();
        }
        // A negative total means the rows sent are all there are. Two stays with a total of 500
        // report 500 and 2, a list cut short.
        const Json metrics = {{"rowsTotal", total < 0 ? qint64(rows.size()) : total}, {"rowsReturned", rows.size()}};
        server.on("POST", "/hosp/w300/list", FixtureServer::Reply::json(QByteArray::fromStdString(
            Json{{"Data", rows}, {"Metrics", metrics}, {"Errors", Json::array()}, {"Warnings", Json::array()}, {"Info", Json::array()}}.dump())));
        // Built from `open` alone, so a stay that is both the patient's and still open has to be
        // in both arguments. This reply is a bare array without an envelope, and its keys are
        // strings.
        Json cases = Json::array();
        for (const QString &hosp : open)
            cases.push_back({{"hosp", hosp.toStdString()}, {"npsCode", "45" + hosp.toStdString()}, {"patientName", "ΑΣΘΕΝΗΣ"}});
        server.on("GET", "/patients/no_discharge", FixtureServer::Reply::json(QByteArray::fromStdString(cases.dump())));
    }

    // Fills every required field of a new patient's admission, as a user does.
    static void fillAdmission(N32ViewModel &vm)
    {
        vm.amkaController->setText(QStringLiteral("01031212345"));
        // Waits until the view model is idle, so a reply still on its way cannot land on top of
        // the fields typed below. On a timeout the macro records the failure and returns from this
        // method only; the caller goes on with the remaining fields unset.
        QTRY_VERIFY(!vm.isBusy->value());
        vm.lastNameController->setText(QStringLiteral("Παπαδόπουλος"));
        vm.firstNameController->setText(QStringLiteral("Γιώργος"));
        vm.motherNameController->setText(QStringLiteral("Μαρία"));
        vm.familyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        vm.dateController->setText(QStringLiteral("05/03/2024 10:20"));
        vm.hospFamilyDoctorController->setText(QStringLiteral("Δρ. Οικονόμου Ελένη"));
        // A name in none of the lists, so this field has no key to match, unlike the family doctor
        // above it.
        vm.referralDoctorController->setText(QStringLiteral("Κανένας τέτοιος"));
        vm.typeOfReferralController->setText(QStringLiteral("Παραπομπή ιατρού"));
        vm.insuranceController->setText(QStringLiteral("Interamerican"));
        vm.attendingDoctorController->setText(QStringLiteral("Γεώργιος Παπαδόπουλος"));
        vm.coAttendingDoctorController->setText(QStringLiteral("Δημήτρης Σταθόπουλος"));
    }

    // The requests that are not reference data or look-ups, by path.
    QList<QByteArray> savePaths() const
    {
        // Compares paths only, not methods. A path requested twice appears twice, so several
        // stored images give several "/medImage" entries. The ER, hospitalization and image detail
        // queries are not filtered out and show up here when made.
        QList<QByteArray> out;
        for (const auto &r : server.requests())
            if (!kLookupPaths.contains(r.path) && r.path != "/patients/detail" && r.path != "/doctor/for_dropdown")
                out << r.path;
        return out;
    }

    QList<QByteArray> paths() const
    {
        // Unfiltered, so it also shows whether the reference lists were fetched, and how often.
        QList<QByteArray> out;
        for (const auto &r : server.requests())
            out << r.path;
        return out;
    }
};

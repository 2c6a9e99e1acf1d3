// The dataset views over the clinic's hospitalizations: the cases and the
// in-patients with the signed-in staff's roles, the beds, the patients by
// their last exit, the ER visits, the stored discharge certificates and the
// cases' pictures. Each is made from the records when it is asked for, so
// what a screen stores is listed at once, with names as they are now.

#include "clinic_views.h"

#include <algorithm>

namespace devserver::views {

namespace {

// A stored day and time ("yyyy-MM-dd" and "HH:mm:ss") as "dd/MM/yyyy HH:mm";
// null when there is no day.
Json caseMoment(const std::string &day, const std::string &time)
{
    // The day decides: a time without a day still gives null, and a day without a time is shown
    // alone. "2024-03-05" with "14:30:00" is joined as "2024-03-05 14:30:00" and comes out as
    // "05/03/2024 14:30".
    return day.empty() ? Json() : Json(uiDayTime(day + (time.empty() ? "" : " " + time)));
}

// The staff member's e-mail of a role the case gives by pk.
std::string caseRoleMail(const Clinic &clinic, const Json &hosp, const char *role)
{
    // A role nobody holds, or a pk the staff list does not know, gives "" and not null, so the
    // column stays a text.
    return clinic.staffEmailOf(text(hosp, role));
}

// The e-mail of the staff member the case names by name ("" for none).
std::string caseMailByName(const Clinic &clinic, const std::string &name)
{
    // The first staff record with the name wins when two share it. The check for an empty name
    // keeps a case that names nobody from matching a staff record whose own name is empty.
    for (const Json &s : clinic.staff)
        if (!name.empty() && text(s, "staffName") == name)
            return text(s, "staffeMail");
    return {};
}

// The link of a case's newest document among those found, or "".
std::string caseLink(const std::map<std::string, const Json *> &newest, const std::string &hospId)
{
    // Looked up with find because the map holds only the hospitalizations that have such a
    // document.
    const auto it = newest.find(hospId);
    return it == newest.end() ? std::string() : text(*it->second, "MedImageLink");
}

// The records that keep admits (all without it), newest first by a stored time.
std::vector<const Json *> caseNewestFirst(const Json &records, const char *time, bool (*keep)(const Json &) = nullptr)
{
    // The result points into the given list, so it holds only while that list is neither changed
    // nor destroyed.
    std::vector<const Json *> out;
    for (const Json &r : records)
        if (!keep || keep(r))
            out.push_back(&r);
    // Times are compared as stored text, which follows the calendar as long as they are written
    // year first. Records without a time sink to the end, and records with equal times keep the
    // list's order.
    std::stable_sort(out.begin(), out.end(), [time](const Json *a, const Json *b) { return text(*a, time) > text(*b, time); });
    return out;
}

// The stays the case lists show: admitted, pending ones left out; by code.
std::vector<const Json *> caseStays(const Clinic &clinic, bool openOnly)
{
    std::vector<const Json *> stays;
    // Without openOnly, discharged and deleted stays pass too, so a caller that does not want the
    // deleted ones must drop them itself, as patientRows does. With it, isOpen leaves out both.
    for (const Json &h : clinic.hosps)
        if (!clinic.pending.count(text(h, "Hosp")) && (!openOnly || clinic.isOpen(h)))
            stays.push_back(&h);
    // Codes are compared as text, not as numbers: "1000" comes before "999". Stays with the same
    // code keep the clinic's order.
    std::stable_sort(stays.begin(), stays.end(),
                     [](const Json *a, const Json *b) { return text(*a, "HospNpsCode") < text(*b, "HospNpsCode"); });
    return stays;
}

// The documents both case lists' detail cards show, read once for a list:
// each case's newest picture and certificate.
struct CaseFiles {
    // Both maps are filled here, before the rows are made, so that addTo costs two look-ups a case
    // instead of a walk through the documents.
    explicit CaseFiles(const Clinic &clinic) : pictures(clinic.newestDocuments(false)), certificates(clinic.newestDocuments(true)) {}

    // The columns the cards add: the case's documents.
    void addTo(const Json &hosp, Json &row) const
    {
        // Three of the columns come from the stay itself; only the picture and the certificate are
        // found through the maps, by the stay's id.
        const std::string id = text(hosp, "Hosp");
        row["Έγγραφο"] = text(hosp, "NotePDFLink");
        row["Φωτογραφία"] = caseLink(pictures, id);
        row["Οδηγίες"] = text(hosp, "MedNoteLink");
        row["Σημειώσεις"] = text(hosp, "HospComments");
        row["Σύνδεσμος"] = caseLink(certificates, id);
    }

    // The pointers lead into the clinic's documents, so an instance must not outlive a change to
    // that list. Here it lives for the making of one list.
    const std::map<std::string, const Json *> pictures, certificates;
};

} // namespace

// Lists open, discharged and deleted stays alike, the deleted ones told apart by their flag; only
// pending admissions are missing.
Json stayRows(const Clinic &clinic)
{
    Json rows = Json::array();
    const CaseFiles files(clinic);
    for (const Json *h : caseStays(clinic, false)) {
        // The stored stay keeps codes, so names are read from the joined row, while the code,
        // dates and role pks come from the stay itself.
        const Json joined = clinic.hospRow(*h);
        // The exit is null while the stay has no discharge day. The e-mails are found by the pk of
        // each role, except the family doctor's cooperating staff member, whom the stay keeps by
        // name and who is therefore matched by name.
        Json row = {{"Hosp", key(*h, "Hosp")},
                    {"Κωδικός ΝΠΣ*", text(*h, "HospNpsCode")},
                    {"Ημερομηνία εισαγωγής*", caseMoment(text(*h, "HospAdmitionDate"), text(*h, "HospAdmitionTime"))},
                    {"Ημερομηνία εξόδου", caseMoment(text(*h, "HospDischargeDate"), text(*h, "HospDischargeTime"))},
                    {"Οικογενειακός παιδίατρος*", text(joined, "FamilyDoctorName")},
                    {"Ονοματεπώνυμο ασθενή*", text(joined, "PatientName")},
                    {"Υπεύθυνος επιμελητής*", text(joined, "CuratorDoctorName")},
                    {"Θεράπων mail*", caseRoleMail(clinic, *h, "HospAttendingDoctor")},
                    {"Υπεύθυνος επιμελητής mail*", caseRoleMail(clinic, *h, "HospCuratorDoctor")},
                    {"Επιθεωρητής mail*", caseRoleMail(clinic, *h, "HospSupervisorDoctor")},
                    {"Υπ.επικοινωνίας οικ.παιδιάτρου mail", caseRoleMail(clinic, *h, "HospCommunicationDoctor")},
                    {"Συνεργάτης οικ.παιδιάτρου mail", caseMailByName(clinic, text(*h, "CooperationStaffName"))},
                    {"Ιατρός εισαγωγής mail*", caseRoleMail(clinic, *h, "HospAdmitionDoctor")},
                    {"Υπόχρεος συγγραφής ενημερωτικού mail*", caseRoleMail(clinic, *h, "HospMednoteWriter")},
                    {"Deleted", deletedFlag(clinic.isDeleted(*h))}};
        files.addTo(*h, row);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Narrower than stayRows: a stay must be open and its code a whole number. Text that is no number
// falls back to -1 and is skipped, while "462231" is listed.
Json inPatientRows(const Clinic &clinic)
{
    Json rows = Json::array();
    const CaseFiles files(clinic);
    // Read once for the whole list; asking roomOf for each row would search the beds again every
    // time.
    const auto rooms = clinic.roomsByCase();
    for (const Json *h : caseStays(clinic, true)) {
        // The ward's sheet lists a case by its national code, a number: a
        // stay still under a temporary code waits for it.
        if (wholeNumber(text(*h, "HospNpsCode"), -1) < 0)
            continue;
        const Json joined = clinic.hospRow(*h);
        const auto room = rooms.find(text(*h, "Hosp"));
        // May be null when the stay names no patient the clinic has; the birth date is then left
        // blank and the row is still listed.
        const Json *p = clinic.patient(text(*h, "HospPatient"));
        // The admission is shown as a day without its time, unlike in stayRows. The exit and the
        // deleted flag can be constant nulls because caseStays has already left out discharged and
        // deleted stays. A stay without a bed gets an empty ward.
        Json row = {{"Hosp", key(*h, "Hosp")},
                    {"Κωδικός ΝΠΣ*", text(*h, "HospNpsCode")},
                    {"Ημερομηνία εισαγωγής*", uiDay(text(*h, "HospAdmitionDate"))},
                    {"Ονοματεπώνυμο ασθενή*", text(joined, "PatientName")},
                    {"Οικογενειακός παιδίατρος*", text(joined, "FamilyDoctorName")},
                    {"Υπεύθυνος επιμελητής*", text(joined, "CuratorDoctorName")},
                    {"Θάλαμος", room == rooms.end() ? std::string() : text(*room->second, "RoomName")},
                    {"Οικογενειακός παιδίατρος Mobile", text(joined, "FamilyDoctorMobile")},
                    {"Υπεύθυνος επιμελητής Mobile", ""},
                    {"Ημερομηνία εξόδου", Json()},
                    {"Θεράπων Email", caseRoleMail(clinic, *h, "HospAttendingDoctor")},
                    {"Υπεύθυνος επιμελητής Email", caseRoleMail(clinic, *h, "HospCuratorDoctor")},
                    {"Επιθεωρητής Email", caseRoleMail(clinic, *h, "HospSupervisorDoctor")},
                    {"Υπόχρεος επικοινωνίας Email", caseRoleMail(clinic, *h, "HospCommunicationDoctor")},
                    {"Deleted", Json()},
                    {"Ημ.γέννησης", p ? text(*p, "DOB") : std::string()},
                    {"Ηλικία", ""}};
        files.addTo(*h, row);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Makes one row for each bed record, deleted ones included, whether or not a stay is found for it.
Json roomRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &room : clinic.rooms) {
        const Json *h = clinic.hosp(text(room, "Hosp"));
        // With no stay found, the columns below read from an empty object, so one set of
        // expressions serves held and free beds.
        const Json joined = h ? clinic.hospRow(*h) : Json::object();
        // The code is sent as a number here, not as text as in the stay lists, so "00123" becomes
        // 123. The fallback -1 marks a missing or temporary code, which turns into null in the
        // row.
        const long long code = wholeNumber(text(joined, "HospNpsCode"), -1);
        // The description is preferred and the stored code is shown when there is none; the
        // building column does the same.
        const std::string type = text(room, "RoomAssigmentTypeDescription");
        // A bed is held until its case leaves.
        rows.push_back({{"Room", key(room, "Room")},
                        {"Κωδικός κράτησης", code < 0 ? Json() : Json(code)},
                        {"Ασθενής κράτησης", text(joined, "PatientName")},
                        {"RoomPatientName", text(joined, "PatientName")},
                        {"Θάλαμος*", text(room, "RoomName")},
                        {"Κρεβάτι*", text(room, "RoomBed")},
                        {"Κτήριο*", text(room, "RoomBuildingDescription").empty() ? text(room, "RoomBuilding")
                                                                                  : text(room, "RoomBuildingDescription")},
                        {"Τύπος χρέωσης*", type.empty() ? text(room, "RoomAssigmentType") : type},
                        {"Τέλος κράτησης", caseMoment(text(joined, "HospDischargeDate"), text(joined, "HospDischargeTime"))},
                        {"Διεγραμμένο", deletedFlag(text(room, "Deleted") == "ΝΑΙ")}});
    }
    return rows;
}

Json patientRows(const Clinic &clinic)
{
    // Each patient's last exit: null while a stay of theirs is open.
    std::map<std::string, std::optional<std::string>> lastExit;
    // Deleted stays are skipped, so they neither give a patient a last exit nor bring the patient
    // into the list.
    for (const Json *h : caseStays(clinic, false)) {
        if (clinic.isDeleted(*h))
            continue;
        const std::string who = text(*h, "HospPatient");
        // Day and time are joined year first so that comparing the texts finds the later exit. An
        // empty text means the stay has no discharge day.
        const std::string out = text(*h, "HospDischargeDate").empty() ? std::string()
                                                                      : text(*h, "HospDischargeDate") + " " + text(*h, "HospDischargeTime");
        // Null, once set, must last whatever the order of the stays: a later exit replaces only a
        // value that is there. With stays ending "2024-01-10 09:00:00", then open, then ending
        // "2024-03-05 12:00:00", the entry goes from the January exit to null and remains null.
        auto it = lastExit.find(who);
        if (it == lastExit.end())
            it = lastExit.emplace(who, out).first;
        else if (it->second && out > *it->second)
            it->second = out;
        // Runs after the insertion so that a patient whose first stay read is the open one also
        // ends with null and not with an empty text.
        if (out.empty())
            it->second = std::nullopt;
    }
    Json rows = Json::array();
    for (const Json &p : clinic.patients) {
        // A patient without an entry has no stay that counts, only pending or deleted ones or none
        // at all, and is left out.
        const auto exit = lastExit.find(text(p, "Patient"));
        if (exit == lastExit.end())
            continue;
        // An open stay becomes an empty text here and a null exit in the row, so an in-patient is
        // listed without a date even after earlier discharges.
        const std::string out = exit->second.value_or(std::string());
        // A deleted patient is still listed, flagged. Patients mark deletion with "1", where beds,
        // documents and notes use "ΝΑΙ".
        rows.push_back({{"Patient", key(p, "Patient")},
                        {"Ονοματεπώνυμο ασθενή*", text(p, "PatientName")},
                        {"Ονοματεπώνυμο πατέρα", text(p, "FatherName")},
                        {"Ημ.γέννησης*", text(p, "DOB")},
                        {"Οικογενειακός παιδίατρος", clinic.name("allDoctors", text(p, "FamilyDoctorId"))},
                        {"Ημερομηνία εξόδου", out.empty() ? Json() : Json(uiDayTime(out))},
                        {"Διεγραμμένο", deletedFlag(text(p, "Deleted") == "1")},
                        {"Ηλικία", ""}});
    }
    return rows;
}

Json visitRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json *v : caseNewestFirst(clinic.visits, "erDate")) {
        const Json joined = clinic.visitRow(*v);
        // Visits may carry either mark of deletion, "ΝΑΙ" or "1", so both are tested; a deleted
        // visit is listed with its flag.
        const std::string deleted = text(*v, "deleted");
        // The patient's name is the one written at the visit, not the register's, while the
        // doctors, the outcome and the case code come from the joined row.
        rows.push_back({{"ER", key(*v, "er")},
                        {"Κωδικός Ασθενούς ΝΠΣ", text(joined, "hospNpsCode")},
                        {"Ημερομηνία περιστατικού*", uiDayTime(text(*v, "erDate"))},
                        {"Ονοματεπώνυμο στο ΤΕΠ", text(*v, "erPatientName")},
                        {"Εκτελέσας Ιατρός*", text(joined, "doctorName")},
                        {"Οικογενειακός παιδίατρος", text(joined, "familyDoctorName")},
                        {"Εκβαση", text(joined, "erOutcomeDescription")},
                        {"Link εντύπου ΤΕΠ", text(*v, "erLink")},
                        {"Deleted", deletedFlag(deleted == "ΝΑΙ" || deleted == "1")}});
    }
    return rows;
}

Json certificateRows(const Clinic &clinic)
{
    // The sort key is kept beside the row because the row shows its date day first: as text
    // "10/01/2024" would rank above "05/03/2024" although it is earlier.
    std::vector<std::pair<std::string, Json>> made; // by the exit, year first
    const auto certificates = clinic.newestDocuments(true);
    // A row needs a stored note, a stay with the note's id and a certificate that is not deleted.
    // A fresh note that dischargeNote would make up for a case without one never appears.
    for (const auto &[hospId, own] : clinic.notes) {
        const Json *h = clinic.hosp(hospId);
        const auto stored = certificates.find(hospId);
        if (!h || stored == certificates.end())
            continue;
        const Json *certificate = stored->second;
        const Json note = clinic.dischargeNote(*h);
        const std::string exit = text(note, "Ημ/νια εξόδου");
        // The key comes from the stay's stored date, not the note's shown one, and a stay without
        // a discharge sorts last. The row's id is read from the stored note itself, the rest of
        // the note's columns from the joined form.
        made.emplace_back(text(*h, "HospDischargeDate") + text(*h, "HospDischargeTime"), Json{{"Exitirio", key(own, "Exitirio")},
                        {"Ονοματεπώνυμο ασθενή (στο αρχείο μας)", text(note, "Ονοματεπώνυμο")},
                        {"Ονοματεπώνυμο ασθενή (στο εξιτήριο)", text(note, "Ονοματεπώνυμο στο ΝΠΣ")},
                        {"Ημερομηνία εξόδου*", exit.empty() ? Json() : Json(exit + " " + text(note, "Ώρα εξόδου"))},
                        {"Υπεύθυνος εξιτηρίου*", text(note, "Θεράπων στο ΝΠΣ")},
                        {"Κωδικός ΝΠΣ (στο αρχείο μας)", text(*h, "HospNpsCode")},
                        {"Link φωτογραφίας εξιτηρίου", text(*certificate, "MedImageLink")},
                        {"Deleted", deletedFlag(text(note, "Deleted") == "ΝΑΙ")}});
    }
    // The newest exit first.
    std::stable_sort(made.begin(), made.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    Json rows = Json::array();
    // Rows are moved out, which is why the loop takes them by non-const reference; made is not
    // read afterwards.
    for (auto &[exit, row] : made)
        rows.push_back(std::move(row));
    return rows;
}

Json pictureRows(const Clinic &clinic)
{
    Json rows = Json::array();
    // Must stay without captures: caseNewestFirst takes a plain function pointer, and a lambda
    // that captures does not convert to one.
    const auto picture = [](const Json &d) { return !Clinic::isCertificate(d); };
    for (const Json *d : caseNewestFirst(clinic.documents, "MedImageSendTimeStamp", picture)) {
        // Only the patient's name needs the join. The case code shown is the one stored when the
        // picture was sent, so it does not follow a later change of the stay's code.
        const Json joined = clinic.documentRow(*d);
        // A picture without a type description shows the category its user typed instead.
        const std::string category = text(*d, "MedImageTypeDescription");
        rows.push_back({{"MedImage", key(*d, "MedImage")},
                        {"Ονοματεπώνυμο ασθενή (στο ΝΠΣ)", text(joined, "MedImagePatientName")},
                        {"Κωδικός ΝΠΣ (κατά την εισαγωγή)*", text(*d, "MedImageNPSOnCreation")},
                        {"Κατηγορία φωτογραφίας*", category.empty() ? text(*d, "MedImageUserDefinedCategory") : category},
                        {"Link φωτογραφίας", text(*d, "MedImageLink")},
                        {"Deleted", deletedFlag(text(*d, "Deleted") == "ΝΑΙ")}});
    }
    return rows;
}

} // namespace devserver::views

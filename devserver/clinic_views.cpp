// What the dataset screens and the communication log read of the clinic: rows
// made from its records when asked for, so that a note, a debit note or a
// leave request is listed the moment it is stored, with the names, codes and
// counts of what it points at as they are now.

#include "clinic.h"

#include <QDate>
#include <QString>

namespace devserver {

namespace {

std::string viewText(const Json &row, const char *key) { return textField(row, key); }

// The dataset replies write an empty flag as null, as the database does.
Json viewFlag(const std::string &flag) { return flag.empty() ? Json() : Json(flag); }

// A record's key as the number the datasets key their rows by.
Json viewKey(const Json &row, const char *key)
{
    const auto it = row.find(key);
    if (it != row.end() && it->is_number_integer())
        return *it;
    return wholeNumber(viewText(row, key));
}

QDate viewDay(const std::string &stored)
{
    return QDate::fromString(QString::fromStdString(isoDay(stored)), QStringLiteral("yyyy-MM-dd"));
}

// N34: one row per debit note.
Json debitNoteRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &note : clinic.debitNotes) {
        const std::string hosp = viewText(note, "Hosp");
        Json row = {{"NotePDF", viewKey(note, "NotePDF")}};
        row = clinic.withCase(row, hosp, {{"Ονοματεπώνυμο παιδιού", "PatientName"}, {"Κωδικός ΝΠΣ*", "HospNpsCode"}});
        const Json *room = clinic.roomOf(hosp);
        row["Θάλαμος"] = room ? viewText(*room, "RoomName") : "";
        row = clinic.withCase(row, hosp, {{"Υπεύθυνος επιμελητής", "CuratorDoctorName"}});
        row["PDF link"] = viewText(note, "PDFLink");
        row["Deleted"] = viewFlag(viewText(note, "Deleted"));
        rows.push_back(std::move(row));
    }
    return rows;
}

// N82: one row per medical note, with its case as it is now.
Json mednoteDocRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &note : clinic.mednotes) {
        const Json joined = clinic.mednoteRow(note);
        rows.push_back({{"MednoteDoc", viewKey(note, "mednote")},
                        {"link*", viewText(joined, "mednoteLink")},
                        {"Ονομα Ασθενή", viewText(joined, "patientName")},
                        {"Οικογενειακός παιδίατρος", viewText(joined, "hospFamilyDoctorName")},
                        {"Δημιουργία αρχείου", uiDayTime(viewText(joined, "mednoteCreationDate"))},
                        {"Κωδικός ΝΠΣ*", viewText(joined, "hospNpsCode")},
                        {"Deleted", viewFlag(viewText(joined, "deleted"))}});
    }
    return rows;
}

// N63: one row per leave request, the applicant by name and the days it
// charges counted from its dates.
Json leaveRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &leave : clinic.leaves) {
        const std::string email = viewText(leave, "Staff");
        const std::string name = clinic.staffNameOf(email);
        rows.push_back({{"DutyOff", viewKey(leave, "DutyOff")},
                        {"Xρεωμένες ημέρες", leaveDays(viewText(leave, "Start"), viewText(leave, "Finish"))},
                        {"Αξιολόγηση αίτησης", viewText(leave, "Approval")},
                        {"Αρχή αδείας*", uiDay(viewText(leave, "Start"))},
                        {"Τέλος αδείας*", uiDay(viewText(leave, "Finish"))},
                        {"Αίτηση από*", name.empty() ? email : name},
                        {"Τύπος αδείας*", clinic.description("DutyOffTypeOfAbsence", viewText(leave, "TypeOfAbsence"))},
                        {"Deleted", viewFlag(viewText(leave, "Deleted"))}});
    }
    return rows;
}

// The case's value of a joined key, or the record's own when it names no
// case of the clinic (an act filed under a code the clinic does not know).
std::string viewOfCase(const Clinic &clinic, const Json &record, const char *caseKey, const char *ownKey)
{
    const Json *h = clinic.hosp(viewText(record, "Hosp"));
    return h ? viewText(clinic.hospRow(*h), caseKey) : viewText(record, ownKey);
}

// N80: one row per medical act.
Json actRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &act : clinic.acts)
        rows.push_back({{"MedProcedure", viewKey(act, "MedProcedure")},
                        {"Κωδικός ΝΠΣ", viewOfCase(clinic, act, "HospNpsCode", "NpsCode")},
                        {"Ονοματεπώνυμο παιδιού*", viewOfCase(clinic, act, "PatientName", "PatientName")},
                        {"Ημερομηνια εκτέλεσης*", uiDayTime(viewText(act, "ExecutionDate"))},
                        {"Εκτελέσας ιατρός*", viewText(act, "PerformingDoctor")},
                        {"Ιατρική πράξη*", clinic.description("MedicalAction", viewText(act, "MedicalAction"))},
                        {"Deleted", viewFlag(viewText(act, "Deleted"))}});
    return rows;
}

// N26: one row per referral, with the e-mails of the case's doctors who are
// on the staff, as the "concerns me" filter reads them.
Json referralRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &referral : clinic.referrals) {
        const Json *h = clinic.hosp(viewText(referral, "Hosp"));
        const Json stay = h ? *h : Json::object();
        const std::string out = viewText(stay, "HospDischargeDate");
        const auto email = [&clinic, &stay](const char *doctor) { return clinic.staffEmailOf(viewText(stay, doctor)); };
        rows.push_back({{"Consultation", viewKey(referral, "Consultation")},
                        {"Ημερομηνία πρόσκλησης*", uiDayTime(viewText(referral, "Invited"))},
                        {"Ειδικός ιατρός*", viewText(referral, "SpecialDoctor")},
                        {"Ονοματεπώνυμο παιδιού", viewOfCase(clinic, referral, "PatientName", "PatientName")},
                        {"Εξιτήριο", out.empty() ? Json() : Json(uiDayTime(out + " " + viewText(stay, "HospDischargeTime")))},
                        {"Παραγγελία από mail*", viewText(referral, "OrderedBy")},
                        {"Υπεύθυνος επιμελητής mail", email("HospCuratorDoctor")},
                        {"Ειδικός ιατρός mail*", ""},
                        {"Θεράπων mail", email("HospAttendingDoctor")},
                        {"Επιβλέπων επιμελητής mail*", email("HospSupervisorDoctor")},
                        {"Επιθεωρητής mail", ""},
                        {"Deleted", viewFlag(viewText(referral, "Deleted"))}});
    }
    return rows;
}

} // namespace

std::string uiDayTime(const std::string &stored)
{
    const std::string day = isoDay(stored);
    if (day.empty())
        return stored;
    const std::string time = stored.size() >= 16 ? stored.substr(11, 5) : std::string();
    return uiDay(day) + (time.empty() ? "" : " " + time);
}

long long leaveDays(const std::string &start, const std::string &finish)
{
    const QDate from = viewDay(start), to = viewDay(finish);
    return from.isValid() && to.isValid() && from <= to ? from.daysTo(to) + 1 : 0;
}

Json withInPatients(Clinic &clinic, Json reference)
{
    std::lock_guard lock(clinic.mutex);
    reference["patients"] = clinic.inPatients();
    return reference;
}

std::optional<Json> Clinic::datasetRows(const std::string &view) const
{
    if (view == "debitNotes")
        return debitNoteRows(*this);
    if (view == "mednotes")
        return mednoteDocRows(*this);
    if (view == "leaves")
        return leaveRows(*this);
    if (view == "acts")
        return actRows(*this);
    if (view == "referrals")
        return referralRows(*this);
    return std::nullopt;
}

Json Clinic::communicationRow(std::size_t index) const
{
    const Json &record = communications.at(index);
    const std::string hosp = viewText(record, "Hosp");
    const Json *h = this->hosp(hosp);
    const Json contacts = doctorContacts(h ? viewText(*h, "HospFamilyDoctor") : std::string());
    Json row = {{"id", viewKey(record, "id")}, {"communicationReason", viewText(record, "communicationReason")}};
    row = withCase(row, hosp, {{"npsCode", "HospNpsCode"}, {"patientName", "PatientName"}});
    for (const char *key : {"dateOfInstance", "doUntilDate", "completedDate"})
        row[key] = uiDay(viewText(record, key));
    row = withCase(row, hosp, {{"doctorName", "FamilyDoctorName"}});
    row["doctorMobile"] = viewText(contacts, "mobile");
    row["doctorPhone"] = viewText(contacts, "phone");
    row["doctorEmail"] = viewText(contacts, "email");
    for (const char *key : {"report", "communicationDone", "communicationDoneBy", "communicationWay", "docContactClimate"})
        row[key] = viewText(record, key);
    // The ends of the log lead to themselves.
    const std::size_t previous = index == 0 ? 0 : index - 1;
    const std::size_t next = index + 1 < communications.size() ? index + 1 : index;
    row["previousId"] = viewKey(communications.at(previous), "id");
    row["nextId"] = viewKey(communications.at(next), "id");
    return row;
}

} // namespace devserver

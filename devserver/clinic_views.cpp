// What the dataset screens and the communication log read of the clinic: rows
// made from its records when asked for, so that a note, a debit note or a
// leave request is listed the moment it is stored, with the names, codes and
// counts of what it points at as they are now.

#include "clinic_views.h"

#include <QDate>
#include <QString>

#include <algorithm>

namespace devserver {

namespace {

QDate viewDay(const std::string &stored)
{
    return QDate::fromString(QString::fromStdString(isoDay(stored)), QStringLiteral("yyyy-MM-dd"));
}

// N34: one row per debit note.
Json debitNoteRows(const Clinic &clinic)
{
    Json rows = Json::array();
    const auto rooms = clinic.roomsByCase();
    for (const Json &note : clinic.debitNotes) {
        const std::string hosp = views::text(note, "Hosp");
        Json row = {{"NotePDF", views::key(note, "NotePDF")}};
        row = clinic.withCase(row, hosp, {{"Ονοματεπώνυμο παιδιού", "PatientName"}, {"Κωδικός ΝΠΣ*", "HospNpsCode"}});
        const auto room = rooms.find(hosp);
        row["Θάλαμος"] = room == rooms.end() ? "" : views::text(*room->second, "RoomName");
        row = clinic.withCase(row, hosp, {{"Υπεύθυνος επιμελητής", "CuratorDoctorName"}});
        row["PDF link"] = views::text(note, "PDFLink");
        row["Deleted"] = views::flag(views::text(note, "Deleted"));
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
        rows.push_back({{"MednoteDoc", views::key(note, "mednote")},
                        {"link*", views::text(joined, "mednoteLink")},
                        {"Ονομα Ασθενή", views::text(joined, "patientName")},
                        {"Οικογενειακός παιδίατρος", views::text(joined, "hospFamilyDoctorName")},
                        {"Δημιουργία αρχείου", uiDayTime(views::text(joined, "mednoteCreationDate"))},
                        {"Κωδικός ΝΠΣ*", views::text(joined, "hospNpsCode")},
                        {"Deleted", views::flag(views::text(joined, "deleted"))}});
    }
    return rows;
}

// N63: one row per leave request, the applicant by name and the days it
// charges counted from its dates.
Json leaveRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &leave : clinic.leaves) {
        const std::string email = views::text(leave, "Staff");
        const std::string name = clinic.staffNameOf(email);
        rows.push_back({{"DutyOff", views::key(leave, "DutyOff")},
                        {"Xρεωμένες ημέρες", leaveDays(views::text(leave, "Start"), views::text(leave, "Finish"))},
                        {"Αξιολόγηση αίτησης", views::text(leave, "Approval")},
                        {"Αρχή αδείας*", uiDay(views::text(leave, "Start"))},
                        {"Τέλος αδείας*", uiDay(views::text(leave, "Finish"))},
                        {"Αίτηση από*", name.empty() ? email : name},
                        {"Τύπος αδείας*", clinic.description("DutyOffTypeOfAbsence", views::text(leave, "TypeOfAbsence"))},
                        {"Deleted", views::flag(views::text(leave, "Deleted"))}});
    }
    return rows;
}

// The case's value of a joined key, or the record's own when it names no
// case of the clinic (an act filed under a code the clinic does not know).
std::string viewOfCase(const Clinic &clinic, const Json &record, const char *caseKey, const char *ownKey)
{
    const Json *h = clinic.hosp(views::text(record, "Hosp"));
    return h ? views::text(clinic.hospRow(*h), caseKey) : views::text(record, ownKey);
}

// N80: one row per medical act.
Json actRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &act : clinic.acts)
        rows.push_back({{"MedProcedure", views::key(act, "MedProcedure")},
                        {"Κωδικός ΝΠΣ", viewOfCase(clinic, act, "HospNpsCode", "NpsCode")},
                        {"Ονοματεπώνυμο παιδιού*", viewOfCase(clinic, act, "PatientName", "PatientName")},
                        {"Ημερομηνια εκτέλεσης*", uiDayTime(views::text(act, "ExecutionDate"))},
                        {"Εκτελέσας ιατρός*", views::text(act, "PerformingDoctor")},
                        {"Ιατρική πράξη*", clinic.description("MedicalAction", views::text(act, "MedicalAction"))},
                        {"Deleted", views::flag(views::text(act, "Deleted"))}});
    return rows;
}

// N26: one row per referral, with the e-mails of the case's doctors who are
// on the staff, as the "concerns me" filter reads them.
Json referralRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &referral : clinic.referrals) {
        const Json *h = clinic.hosp(views::text(referral, "Hosp"));
        const Json stay = h ? *h : Json::object();
        const std::string out = views::text(stay, "HospDischargeDate");
        const auto email = [&clinic, &stay](const char *doctor) { return clinic.staffEmailOf(views::text(stay, doctor)); };
        rows.push_back({{"Consultation", views::key(referral, "Consultation")},
                        {"Ημερομηνία πρόσκλησης*", uiDayTime(views::text(referral, "Invited"))},
                        {"Ειδικός ιατρός*", views::text(referral, "SpecialDoctor")},
                        {"Ονοματεπώνυμο παιδιού", viewOfCase(clinic, referral, "PatientName", "PatientName")},
                        {"Εξιτήριο", out.empty() ? Json() : Json(uiDayTime(out + " " + views::text(stay, "HospDischargeTime")))},
                        {"Παραγγελία από mail*", views::text(referral, "OrderedBy")},
                        {"Υπεύθυνος επιμελητής mail", email("HospCuratorDoctor")},
                        {"Ειδικός ιατρός mail*", ""},
                        {"Θεράπων mail", email("HospAttendingDoctor")},
                        {"Επιβλέπων επιμελητής mail*", email("HospSupervisorDoctor")},
                        {"Επιθεωρητής mail", ""},
                        {"Deleted", views::flag(views::text(referral, "Deleted"))}});
    }
    return rows;
}

// N130: one row per record of the log of communications, with the case's
// family doctor and the staff who answer for the communication.
Json communicationRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (std::size_t i = 0; i < clinic.communications.size(); ++i) {
        const Json &record = clinic.communications[i];
        const Json shown = clinic.communicationRow(i);
        const Json *h = clinic.hosp(views::text(record, "Hosp"));
        const Json stay = h ? *h : Json::object();
        const auto email = [&clinic, &stay](const char *doctor) { return clinic.staffEmailOf(views::text(stay, doctor)); };
        rows.push_back({{"Communication", views::key(record, "id")},
                        {"Ημερομηνία περιστατικού*", uiDay(views::text(record, "dateOfInstance"))},
                        {"Ονομα ιατρού*", views::text(shown, "doctorName")},
                        {"Ονοματεπώνυμο ασθενή*", views::text(shown, "patientName")},
                        {"Εκτέλεση Επικοινωνίας*", views::text(record, "communicationDone") == "1" ? "ΝΑΙ" : "ΟΧΙ"},
                        {"Κινητό τηλέφωνο", views::text(shown, "doctorMobile")},
                        {"eMail", views::text(shown, "doctorEmail")},
                        {"Υπόχρεος επικοινωνίας mail*", email("HospCommunicationDoctor")},
                        {"Επιθεωρητής mail*", email("HospSupervisorDoctor")},
                        {"Υ.Ε. mail", email("HospCuratorDoctor")},
                        {"Deleted", views::deletedFlag(views::text(record, "Deleted") == "ΝΑΙ")}});
    }
    return rows;
}

// A W111 line's amount as the real number it is.
double viewAmount(const Json &line, const char *key)
{
    const auto it = line.find(key);
    if (it != line.end() && it->is_number())
        return it->get<double>();
    try {
        return std::stod(views::text(line, key));
    } catch (...) {
        return 0.0;
    }
}

// N115: one row per W111 line, its recipient the doctor whose work it prices;
// the invoice is valid ("2") unless the line is marked not valid ("1"). The
// newest work first, the samples' and the lines priced since alike: by the
// line's date and time, then by the newest line.
Json billingLineRows(const Clinic &clinic)
{
    std::vector<std::pair<std::string, const Json *>> lines;
    for (const Json &line : clinic.billingLines)
        lines.emplace_back(isoDateTime(views::text(line, "pricingDetailDate")), &line);
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return wholeNumber(views::text(*a.second, "pricingDetail")) > wholeNumber(views::text(*b.second, "pricingDetail"));
    });
    Json rows = Json::array();
    for (const auto &[when, entry] : lines) {
        const Json &line = *entry;
        const std::string notValid = views::text(line, "pricingDetailNotValid");
        const std::string day = isoDay(views::text(line, "pricingDetailDate"));
        rows.push_back({{"PricingDetail", views::key(line, "pricingDetail")},
                        {"Ημερομηνία έκδοσης*", uiDay(day)},
                        {"Κωδικός ΝΠΣ", views::text(line, "hospNpsCode")},
                        {"Ονομα ασθενή", views::text(line, "hospPatientName")},
                        {"Κατάσταση τιμολόγησης*", views::text(line, "pricingDetailStatusDescription")},
                        {"Σύνολο", viewAmount(line, "pricingDetailTotal")},
                        {"Σύνολο μεταφορών", viewAmount(line, "moneyTransferTotal")},
                        {"Ειδος αμοιβής*", views::text(line, "pricingDetailTypeOfPayDescription")},
                        {"Ονομα Ιατρού", views::text(line, "pricingDetailRecipientName")},
                        {"Εγκυρότητα τιμολογίου", notValid.empty() ? Json() : Json(notValid == "ΝΑΙ" ? "1" : "2")},
                        {"Deleted", views::deletedFlag(views::text(line, "deleted") == "ΝΑΙ")}});
    }
    return rows;
}

// N201: one row per doctor of the register.
Json doctorRows(const Clinic &clinic)
{
    Json rows = Json::array();
    for (const Json &doctor : clinic.doctors)
        rows.push_back({{"Doctor", views::key(doctor, "Doctor")},
                        {"Ονοματεπώνυμο ιατρού", views::text(doctor, "DoctorName")},
                        {"Κινητό τηλέφωνο", views::text(doctor, "DoctorMobile")},
                        {"eMail", views::text(doctor, "DoctorEmail")},
                        {"Ειδικότητα ιατρού", clinic.name("specialties", views::text(doctor, "DoctorSpecialty"))},
                        {"Ενεργός ιατρός", views::text(doctor, "DoctorActive")},
                        {"Σταθερό τηλέφωνο ιατρείου", views::text(doctor, "DoctorPhone")},
                        {"Διεγραμμένο", views::deletedFlag(views::text(doctor, "Deleted") == "ΝΑΙ")}});
    return rows;
}

// The views a dataset's "rowsFrom" may name.
const std::pair<const char *, Json (*)(const Clinic &)> kClinicViews[] = {
    {"debitNotes", debitNoteRows},         {"mednotes", mednoteDocRows},       {"leaves", leaveRows},
    {"acts", actRows},                     {"referrals", referralRows},        {"communications", communicationRows},
    {"billingLines", billingLineRows},     {"doctors", doctorRows},            {"stays", views::stayRows},
    {"inPatients", views::inPatientRows},  {"rooms", views::roomRows},         {"patients", views::patientRows},
    {"visits", views::visitRows},          {"certificates", views::certificateRows}, {"pictures", views::pictureRows},
};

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
    for (const auto &[name, rows] : kClinicViews)
        if (view == name)
            return rows(*this);
    return std::nullopt;
}

Json Clinic::communicationRow(std::size_t index) const
{
    const Json &record = communications.at(index);
    const std::string hosp = views::text(record, "Hosp");
    const Json *h = this->hosp(hosp);
    const Json contacts = doctorContacts(h ? views::text(*h, "HospFamilyDoctor") : std::string());
    Json row = {{"id", views::key(record, "id")}, {"communicationReason", views::text(record, "communicationReason")}};
    row = withCase(row, hosp, {{"npsCode", "HospNpsCode"}, {"patientName", "PatientName"}});
    for (const char *key : {"dateOfInstance", "doUntilDate", "completedDate"})
        row[key] = uiDay(views::text(record, key));
    row = withCase(row, hosp, {{"doctorName", "FamilyDoctorName"}});
    row["doctorMobile"] = views::text(contacts, "mobile");
    row["doctorPhone"] = views::text(contacts, "phone");
    row["doctorEmail"] = views::text(contacts, "email");
    for (const char *key : {"report", "communicationDone", "communicationDoneBy", "communicationWay", "docContactClimate"})
        row[key] = views::text(record, key);
    // The ends of the log lead to themselves.
    const std::size_t previous = index == 0 ? 0 : index - 1;
    const std::size_t next = index + 1 < communications.size() ? index + 1 : index;
    row["previousId"] = views::key(communications.at(previous), "id");
    row["nextId"] = views::key(communications.at(next), "id");
    return row;
}

} // namespace devserver

#pragma once

// The one clinic of the development backend: its patients, ER visits,
// hospitalizations, discharge notes, rooms, documents, medical notes, debit
// notes, medical acts, referrals to specialists, its staff's leave requests,
// its log of communications with doctors, its billing (W11 pricings and W111
// lines) and the register of outside doctors, kept once and read and written
// by every route, so that what one screen stores the next one finds. Records
// keep codes; the names a reply carries are read from lookups.json, the staff
// and the patient register when the reply is made, so they follow every
// change. Built from data/clinic.json, data/patients.json, data/mednotes.json,
// data/lookups.json, data/staff.json and the doctors of
// data/doctors_register.json.

#include "devserver.h"

#include <QDate>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace devserver {

// Where the records of a list are, by the text of one key: a reply row joined
// with the record it names costs one look-up, not a walk of the list. Records
// appended since the last look-up are added at the next; a list that is
// shorter than it was, or whose record at a found place no longer has the key
// looked for, is indexed afresh, as it is after forget(). For a key that
// changes in place, whoever changes it calls forget(); the ids never change.
class RecordIndex {
public:
    // Records that keep fails are left out of the index (all without it).
    explicit RecordIndex(const char *key, bool (*keep)(const Json &) = nullptr) : _key(key), _keep(keep) {}
    // The place of the first record (in the list's order) whose key is the
    // text, or none.
    std::optional<std::size_t> find(const Json &records, const std::string &text);
    void forget() { _indexed = 0; }

private:
    bool holds(const Json &record, const std::string &text) const;
    const char *_key;
    bool (*_keep)(const Json &);
    std::unordered_map<std::string, std::size_t> _at;
    std::size_t _indexed = 0; // how many records of the list the index has read
};

class Clinic {
public:
    // Builds the sample clinic as it stands hours from now (tests); before
    // the first call of of().
    static void buildSampleHoursAhead(int hours);
    // Built at the first call, from the server's data folder.
    static Clinic &of(const Context &ctx);

    // Held by a route for the whole of a request.
    std::mutex mutex;

    Json patients;  // register rows with their own columns (codes, no names)
    Json visits;    // ER visits, with the grid's camelCase keys (codes, no names)
    Json hosps;     // hospitalizations, with the stored PascalCase keys (codes, no names)
    Json rooms;     // beds, by hospitalization id
    Json documents; // medical images, by the NPS code they were sent under and the hospitalization it named then
    Json mednotes;  // medical notes (W4), by hospitalization id
    std::map<std::string, Json> notes; // discharge notes' own fields, by hospitalization id
    Json debitNotes;     // {"NotePDF", "Hosp", "PDFLink", "Created", "Deleted"}
    Json leaves;         // leave requests: {"DutyOff", "Staff" (e-mail), "Start", "Finish", "TypeOfAbsence", "Approval", …}
    Json communications; // the log of communications with doctors, in its order: {"id", "Hosp", "communicationReason", …}
    Json acts;           // medical acts: {"MedProcedure", "Hosp", "NpsCode", "ExecutionDate", "MedicalAction", "PerformingDoctor", …}
    Json referrals;      // referrals to specialists: {"Consultation", "Hosp", "Invited", "SpecialDoctor", "OrderedBy", …}
    Json staff;          // staff.json
    Json doctors;        // the register of outside doctors (W201), with the register's keys
    Json pricings;       // W11 pricing records, with the grid's camelCase keys
    Json billingLines;   // W111 lines, with the grid's camelCase keys
    // Hospitalizations the admission wizard has still to complete: no open
    // case yet, and no obstacle to admitting their patient.
    std::set<std::string> pending;
    Json lookups; // lookups.json, with "allDoctors": every doctor of any list
    Json erEnums; // the ER visits' own enumerations (EROutcome, ERMatchStatus, YesNo)

    // A record by its id, found through an index (RecordIndex): patients,
    // hospitalizations and visits are only ever appended, and their ids never
    // change. A patient is changed only through patient() or addPatient(),
    // which the index by AMKA follows.
    Json *patient(const std::string &id);
    const Json *patient(const std::string &id) const;
    // The first patient not deleted with this AMKA.
    const Json *patientByAmka(const std::string &amka) const;
    Json *hosp(const std::string &id);
    const Json *hosp(const std::string &id) const;
    // The hospitalization of an NPS code, compared as the database compares
    // the numbers: "00123" and "123" are one code.
    Json *hospByNps(const std::string &nps);
    const Json *hospByNps(const std::string &nps) const;
    Json *visit(const std::string &id);
    const Json *visit(const std::string &id) const;
    // The bed a hospitalization holds, or none.
    const Json *roomOf(const std::string &hospId) const;
    // The bed of every hospitalization that holds one, by its id: a list of
    // cases reads the beds once, not once a row.
    std::map<std::string, const Json *> roomsByCase() const;

    // The name of a code in a lookup list of lookups.json ("" when none).
    std::string name(const char *list, const std::string &code) const;
    // The description of an enumeration value of lookups.json.
    std::string description(const char *enumeration, const std::string &value) const;

    bool isDeleted(const Json &hosp) const;
    // Admitted and neither discharged, deleted nor still pending.
    bool isOpen(const Json &hosp) const;
    // An open stay of the patient other than the stay except, or none: while
    // there is one, the patient is not admitted again.
    const Json *openStayOf(const std::string &patient, const std::string &except = {}) const;
    // The open stay of the patient that a write of a stay would leave beside
    // it: the stay as stored before (none for a new one) and as the write
    // leaves it, still pending or not. A write makes an open stay when it
    // leaves the stay open (neither deleted, discharged nor pending) where it
    // was not open for that patient before: a new stay, a pending admission
    // completed, a stay moved to the patient, undeleted or its discharge
    // cleared. None when it makes none, or the patient has no other.
    const Json *openStayBeside(const Json *before, const Json &after, bool pendingAfter) const;
    // The refusal of such a write, as the client's own admission check words it.
    static constexpr const char *kAdmissionNotAllowed = "Υπάρχει ενεργή νοσηλεία για τον ασθενή.";
    // The open cases, newest admission first: {"hosp", "npsCode", "patientName"}.
    Json openCases() const;
    // NPS code → patient name of the open cases, newest admission first: the
    // patients every form that files on an in-patient offers.
    Json inPatients() const;
    // Hospitalizations per patient id, deleted ones left out.
    std::map<std::string, int> hospCounts() const;

    // Reply rows: the stored record joined with what its codes point at.
    Json patientRow(const Json &patient, const std::map<std::string, int> &counts) const;
    // The stored keys with every name they point at, as the hospitalization
    // routes read and filter them ("PatientName", "ClinicName", …).
    Json hospRow(const Json &hosp) const;
    Json visitRow(const Json &visit) const;
    // The discharge note in the form the discharge module reads: the
    // hospitalization's and the patient's data with the note's own fields; a
    // case without a note yet answers a fresh one.
    Json dischargeNote(const Json &hosp) const;
    // The child's last and first names as the case's discharge note keeps
    // them once a doctor saved them ("Ονοματεπώνυμο στο ΝΠΣ"), "" before:
    // what the note, its certificate and the debit notes name the child by.
    std::string nameOnNote(const std::string &hospId) const;
    Json roomRow(const Json &room) const;
    Json documentRow(const Json &document) const;
    Json mednoteRow(const Json &note) const;
    // A row with names of its hospitalization: each pair is the row's key and
    // the key of the hospitalization's joined row it is read from ("" when
    // the row names no hospitalization of the clinic).
    Json withCase(Json row, const std::string &hospId, std::initializer_list<std::pair<const char *, const char *>> keys) const;

    // The staff member's name ("" when the clinic knows nobody by the e-mail).
    std::string staffNameOf(const std::string &email) const;
    // Whether a name is a member of staff's: of the staff doctors' list, or
    // the name of a staff record (who signs in).
    bool isStaffName(const std::string &name) const;
    // The e-mail of the staff member with this pk ("" when none).
    std::string staffEmailOf(const std::string &pk) const;
    // The names the staff lists offer, as the signed-in staff carry them.
    Json staffNames() const;
    // A doctor's {"mobile", "phone", "email"}, each "" when unknown.
    Json doctorContacts(const std::string &pk) const;
    // Debit notes of a hospitalization, deleted ones left out.
    int debitNoteCount(const std::string &hospId) const;

    // The rows of a dataset that lists the clinic's records (the views are
    // named in clinic_views.cpp), keyed by the dataset's column headers;
    // nothing for a view the clinic does not have.
    std::optional<Json> datasetRows(const std::string &view) const;
    // Whether a document is a discharge certificate: a medical image of the
    // type "Εξιτήριο", as the discharge module stores one.
    static bool isCertificate(const Json &document);
    // The newest document (not deleted) of every hospitalization that has
    // one, by its id: among the certificates, or among the other documents
    // (its pictures). A list of cases reads the documents once, not once a row.
    std::map<std::string, const Json *> newestDocuments(bool certificates) const;
    // The log's record at index as the communication form reads it, with its
    // neighbours' ids.
    Json communicationRow(std::size_t index) const;

    // What the billing samples bill: the hospitalizations (neither deleted
    // nor pending) and the ER visits that led to none, in the clinic's order.
    std::vector<const Json *> billedHosps() const;
    std::vector<const Json *> billedVisits() const;

    // A new id of a kind (the key its records are kept under): above every
    // record's and every id handed out before, in this run or an earlier one
    // (id_ledger.h), so that no id is ever given twice.
    long long issueId(const std::string &kind, long long floor = 1);

    Json &addPatient();
    Json &addHosp();
    Json &addVisit();
    std::string nextDocumentId();
    // A new record of a list, keyed past its largest key, not deleted.
    Json &add(Json &records, const char *key);
    // A new debit note of the hospitalization, made now.
    Json &addDebitNote(const std::string &hospId);
    // What bills a stay: each is given the stay and makes its records for it
    // unless it has made them already, adding them to pricings and
    // billingLines and changing nothing else. The billing routes add them.
    using Biller = std::function<void(Clinic &, const Json &hosp)>;
    std::vector<Biller> billers;
    // A stay whose admission asks for pricing gets its pricing record and
    // billing lines, once: all of them, or none when a biller fails.
    void billStay(const std::string &hospId);
    // Once a case is discharged, its family doctor is to be told within three days.
    void askToTellFamilyDoctor(const std::string &hospId, const std::string &day);
    // A copy of the stored note of a hospitalization, or a new one with its
    // own id when it has none; the save stores it.
    Json noteFor(const std::string &hospId);

private:
    explicit Clinic(const Context &ctx);
    std::shared_ptr<IdLedger> _ids;
    // One past the largest id of the sample records: the least a new id may be.
    long long _nextPatient = 0, _nextHosp = 0, _nextVisit = 0, _nextDocument = 0, _nextNote = 9000;
    std::map<std::string, Json> _contacts; // doctor pk → {"mobile", "phone", "email"}
    // Read under the clinic's mutex, as the records are, by const readers too.
    mutable RecordIndex _patientIds{"Patient"}, _hospIds{"Hosp"}, _visitIds{"er"};
    mutable RecordIndex _amkas{"AMKA", [](const Json &p) { return textField(p, "Deleted") != "1"; }};
};

// A write refused for what it names: the key and a message.
using WriteRefusal = std::optional<std::pair<std::string, std::string>>;

// One value a write must be able to name whenever it changes the value and
// leaves it not empty: a code of a list, a day, a time of day, or what a
// check finds (a stay, a visit, a member of staff).
struct Named {
    enum class Kind { code, day, time };
    const char *key;
    Kind kind;
    std::function<bool(const std::string &)> names;

    // One of the items' codes: the text of each item's codeKey ("pk",
    // "value"), or of the item itself without one (a list of names). The
    // items are read when a write is judged.
    static Named code(const char *key, const Json &items, const char *codeKey = nullptr);
    // Whatever holds says the clinic has.
    static Named found(const char *key, std::function<bool(const std::string &)> holds);
    // A record of the clinic: a stay or an ER visit by its id, a case by its
    // code (sameNps), a member of staff by e-mail or by name (isStaffName).
    static Named stay(const char *key, const Clinic &clinic);
    static Named visit(const char *key, const Clinic &clinic);
    static Named caseCode(const char *key, const Clinic &clinic);
    static Named staffEmail(const char *key, const Clinic &clinic);
    static Named staffName(const char *key, const Clinic &clinic);
    // A day in any of the forms isoDay reads.
    static Named day(const char *key);
    // A time of day, "HH:mm" or "HH:mm:ss".
    static Named time(const char *key);
};

// Why a write is refused for a value the server cannot name (the record as
// the write leaves it, after, against the record as stored, before; none for
// a new one); nothing when it names every value it changes. A value left as
// stored is not judged again, so a record that holds a code since gone is
// still edited.
WriteRefusal unnamedValue(const Json &after, const Json *before, const std::vector<Named> &values);

// An ER visit as a write sends it, under the keys of the write ("ERClinic",
// "ERDate", …): the admission wizard's ER save and W12's store send the same.
Json visitAsWritten(const Json &visit);
// The write's values stored into a visit; with keepOnEmpty (the ER save), a
// value sent empty or null leaves the stored one. Dates as the backend keeps
// them; the visit is modified now.
void writeVisit(Json &visit, const Json &body, bool keepOnEmpty);
// Why a write of an ER visit is refused, judged on the visit as it would be
// written (visitAsWritten of the stored one, none for a new one, with the
// write's values as writeVisit stores them): what it names is the clinic's,
// its stay, clinic, doctors, insurance, outcome and flags, its dates are
// days and its examination time a time.
WriteRefusal visitWriteRefusal(Clinic &clinic, const Json *stored, const Json &body, bool keepOnEmpty);
// Why a write of a stay (the admission save, its initial state, W300's
// update) is refused, judged on the stay as the write would leave it (after)
// against the stay as stored (before; none for a new one): the key and a
// message; nothing when it is taken. Each value the write changes is one the
// clinic can name: its patient, its ER visit (or none), the codes of its
// lists and enumerations (or none), dates that are dates, and a case code
// that no other stay holds, deleted or not. A value left as stored is not
// judged again.
WriteRefusal stayWriteRefusal(Clinic &clinic, const Json *before, const Json &after);
// The case code a stay saved without one holds until it is given its own.
std::string temporaryNps(const std::string &hospId);

// The reference data of a form that files on an in-patient: its own lists,
// with the clinic's open cases as its "patients". Takes the clinic's mutex.
Json withInPatients(Clinic &clinic, Json reference);

// Dates as the routes receive them ("dd/MM/yyyy", "yyyy-MM-dd…", "yyyy/MM/dd…")
// in the stored form "yyyy-MM-dd"; "" when the text is none of them.
std::string isoDay(const std::string &date);
// A date and time in any of those forms as "yyyy-MM-ddTHH:mm:ss" (midnight
// when no time is given); other text unchanged.
std::string isoDateTime(const std::string &text);
// "yyyy-MM-dd…" as "dd/MM/yyyy"; other text unchanged.
std::string uiDay(const std::string &stored);
// A stored date and time as the dataset screens show it, "dd/MM/yyyy HH:mm"
// ("dd/MM/yyyy" when it has no time); other text unchanged.
std::string uiDayTime(const std::string &stored);
// The days a leave from start to finish charges, both counted; 0 when either
// is no date or it ends before it starts.
long long leaveDays(const std::string &start, const std::string &finish);
// The local time now in a strftime format.
std::string nowText(const char *format);
// Whether two NPS codes are one: equal texts once trimmed, or the same
// number written in digits alone, whatever zeros lead it ("0462231" and
// " 462231 " are "462231").
bool sameNps(const std::string &a, const std::string &b);
// "@today", "@today-3" or "@today+1" at the start of a text, optionally
// followed by "THH:mm:ss" or " HH:mm", becomes that day counted from today,
// written in format; inside arrays and objects too.
void expandTodayDates(Json &value, const QDate &today, const QString &format = QStringLiteral("yyyy-MM-dd"));
// A whole number written as text; the fallback for any other text.
long long wholeNumber(const std::string &text, long long fallback = 0);
// A whole number as a field may carry one: null, a JSON integer, "" or the
// text of a number from 0.
bool wholeNumberOrBlank(const Json &value);

} // namespace devserver

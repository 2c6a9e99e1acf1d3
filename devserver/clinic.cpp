/*
 * Builds an in-memory sample clinic from JSON data, then answers lookups, joined reply rows and
 * writes on it. The constructor works in a fixed order: lookups and patients, older visits and
 * stays, discharge notes, documents and medical notes, then the id counters and the ledger check.
 * Records hold codes, and the row methods copy a record and add the names behind its codes. The
 * refusal functions compare a record before and after a write and return the first objection,
 * changing nothing themselves. New records take their ids from the ledger, with the clinic's own
 * counters as floors.
 */
#include "clinic.h"

#include "id_ledger.h"
#include "text_match.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <utility>

namespace devserver {

namespace {

// How many hours ahead of now the sample clinic is built (tests).
qint64 g_sampleHoursAhead = 0;
// Shifts the real clock by g_sampleHoursAhead, and the sample's dates are counted from here.
// nowText, which stamps later writes, reads the clock unshifted.
QDateTime sampleNow() { return QDateTime::currentDateTime().addSecs(g_sampleHoursAhead * 3600); }
QDate sampleToday() { return sampleNow().date(); }

// These two convert between the std::string that Json holds and Qt's QString as UTF-8, which keeps
// the Greek texts intact.
QString clinicQ(const std::string &s) { return QString::fromStdString(s); }
std::string clinicS(const QString &s) { return s.toStdString(); }

std::string clinicText(const Json &row, const char *key) { return textField(row, key); }

// The next whole number after the largest of a key among the records.
long long clinicNextKey(const Json &records, const char *key)
{
    // A key that is not a whole number counts as 0, so an empty list gives 1 and the keys 4, 9 and
    // 7 give 10.
    long long top = 0;
    for (const Json &r : records)
        top = std::max(top, wholeNumber(textField(r, key), 0));
    return top + 1;
}

// The type of medical image a discharge certificate is stored as.
const char *const kClinicCertificate = "Εξιτήριο";

// ---- the patient register ---------------------------------------------------

// A few hundred patients made from the sample names, the same on every start.
Json generatedPatients(const Json &data, const Json &lookups)
{
    const Json &boys = data.at("boys"), &girls = data.at("girls"), &surnames = data.at("surnames");
    const Json &streets = data.at("streets"), &notes = data.at("notes");
    const Json &enums = lookups.at("enums");
    const int count = data.value("count", 300);
    Json rows = Json::array();
    // The seed is fixed, and how many draws a row makes depends on its index alone, so names and
    // codes repeat from start to start. Adding or removing a draw changes what comes after it.
    // Birth dates are counted back from today and so move with the calendar.
    unsigned seed = 20240611;
    auto next = [&seed](unsigned n) {
        // Unsigned arithmetic wraps around by definition, which the generator relies on; a signed
        // seed would overflow here.
        seed = seed * 1103515245u + 12345u;
        // The low 16 bits of such a generator repeat in short cycles, so they are divided away
        // before the remainder is taken. The result lies below n, and n must not be 0, which means
        // the lists drawn from must not be empty.
        return (seed / 65536u) % n;
    };
    auto pk = [&next](const Json &list) { return textField(list[next(unsigned(list.size()))], "pk"); };
    auto value = [&next](const Json &items) { return textField(items[next(unsigned(items.size()))], "value"); };
    const QDate today = sampleToday();
    for (int i = 0; i < count; ++i) {
        const bool girl = next(2) == 1;
        // A surname is a pair of forms: entry 0 serves boys and fathers, entry 1 girls and
        // mothers.
        const Json &pair = surnames[next(unsigned(surnames.size()))];
        const std::string surname = pair[girl ? 1 : 0];
        // The 12 is fixed here and not read from the lists, so boys and girls must each hold at
        // least twelve names.
        const std::string first = (girl ? girls : boys)[next(12)];
        const std::string father = std::string(boys[next(12)]);
        const std::string mother = std::string(girls[next(12)]);
        // The youngest patient is 30 days old and the oldest 30 + 5839 days, a little over 16
        // years. The lower bound also keeps the creation date below from passing today.
        const QDate dob = today.addDays(-qint64(30 + next(16 * 365)));
        const std::string id = std::to_string(10001 + i);
        // True for the indexes 5, 22, 39 and so on. These patients have no AMKA, and the draw for
        // its last digits is skipped with it.
        const bool foreigner = i % 17 == 5;
        Json row = Json::object();
        row["Patient"] = id;
        row["PatientName"] = surname + " " + first;
        row["DOB"] = clinicS(dob.toString(QStringLiteral("dd/MM/yyyy")));
        row["GenderId"] = girl ? "2" : "1";
        row["IsForeignerId"] = foreigner ? "1" : "0";
        // Six digits of the birth date and five drawn ones make eleven: a child born on 7 March
        // 2015 gets 070315 followed by a number from 10000 up.
        row["AMKA"] = foreigner ? "" : clinicS(dob.toString(QStringLiteral("ddMMyy"))) + std::to_string(10000 + next(89999));
        row["FatherName"] = pair[0].get<std::string>() + " " + father;
        row["FatherMobile"] = "69" + std::to_string(40000000 + next(9999999));
        row["FatherEmail"] = i % 3 == 0 ? "" : "pateras" + id + "@example.gr";
        row["MotherName"] = pair[1].get<std::string>() + " " + mother;
        row["MotherMobile"] = "69" + std::to_string(70000000 + next(9999999));
        row["MotherEmail"] = i % 4 == 0 ? "" : "mitera" + id + "@example.gr";
        row["Address"] = streets[next(unsigned(streets.size()))].get<std::string>() + " " + std::to_string(1 + next(180));
        row["CityId"] = pk(lookups.at("cities"));
        row["Phone"] = "210" + std::to_string(1000000 + next(8999999));
        row["Notes"] = notes[next(unsigned(notes.size()))];
        row["PrimaryInsuranceId"] = i % 3 == 0 ? "" : pk(lookups.at("insurances"));
        row["SecondaryInsuranceId"] = i % 5 == 0 ? pk(lookups.at("insurances")) : "";
        row["FamilyStatusId"] = value(enums.at("FamilyStatus"));
        row["AttendanceId"] = value(enums.at("Attendance"));
        row["RecommenderDoctorId"] = pk(lookups.at("doctors"));
        row["SystemRecommenderDoctorId"] = pk(lookups.at("doctors"));
        row["FamilyDoctorId"] = pk(lookups.at("doctors"));
        row["InsurerId"] = pk(lookups.at("insurers"));
        // The result is dropped, but the call still advances the seed. Without it the creation
        // times below and the patients after this one would come out different.
        next(5); // the count of hospitalizations it once drew; the register now counts them
        // At most 29 days after birth, while a patient is at least 30 days old, so the record is
        // not created in the future. The hour falls between 8 and 17.
        const QDateTime created = QDateTime(dob.addDays(next(30)), QTime(8 + int(next(10)), int(next(60)), int(next(60))));
        row["CreatedBy"] = "Ελένη Κωνσταντίνου";
        row["CreatedAt"] = clinicS(created.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        row["ModifiedBy"] = i % 2 ? "Μαρία Νικολάου" : "Ελένη Κωνσταντίνου";
        row["ModifiedAt"] = clinicS(created.addDays(next(400)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        // Marks the indexes 11, 40, 69 and so on as deleted; the history built in the constructor
        // leaves these patients out.
        row["Deleted"] = i % 29 == 11 ? "1" : "0";
        rows.push_back(std::move(row));
    }
    return rows;
}

// Age as the stored procedure writes it, with its parts.
void putAge(Json &row, const QDate &dob)
{
    const QDate today = sampleToday();
    // An invalid birth date, or one after today, counts as 0 days instead of giving a negative
    // age.
    const qint64 days = dob.isValid() ? std::max<qint64>(0, dob.daysTo(today)) : 0;
    // Counts in years of 365 days and months of 30, not by the calendar: 400 days are 1 year with
    // 35 days left, which make 1 month and 5 days.
    const qint64 years = days / 365, months = (days % 365) / 30, rest = (days % 365) % 30;
    // Months are shown for a child under one year and years from then on, with the singular form
    // for exactly one.
    row["Age"] = years > 0 ? std::to_string(years) + (years == 1 ? " έτους" : " ετών")
                           : std::to_string(months) + (months == 1 ? " μηνός" : " μηνών");
    row["AgeValue"] = Json{{"Years", std::to_string(years)}, {"Months", std::to_string(months)},
                           {"Days", std::to_string(rest)}, {"TotalDays", std::to_string(days)}};
}

// The 43 keys of a patient row, in the backend's order.
const char *const kPatientRowKeys[] = {
    "Patient", "PatientName", "DOB", "Age", "AgeValue", "GenderId", "Gender", "AMKA", "IsForeignerId", "IsForeigner",
    "FatherName", "FatherMobile", "FatherEmail", "MotherName", "MotherMobile", "MotherEmail", "Address", "CityId", "City",
    "Phone", "Notes", "PrimaryInsuranceId", "PrimaryInsurance", "SecondaryInsuranceId", "SecondaryInsurance",
    "FamilyStatusId", "FamilyStatus", "AttendanceId", "Attendance", "RecommenderDoctorId", "RecommenderDoctor",
    "SystemRecommenderDoctorId", "SystemRecommenderDoctor", "FamilyDoctorId", "FamilyDoctor", "InsurerId", "Insurer",
    "HospCount", "CreatedBy", "CreatedAt", "ModifiedBy", "ModifiedAt", "Deleted"};

QDate clinicDate(const std::string &text)
{
    // isoDay checks the form alone, so 31/02/2024 gets through it; QDate::fromString then turns it
    // down. An invalid QDate is therefore the answer both for text without a date and for a day
    // that does not exist.
    const std::string iso = isoDay(text);
    return iso.empty() ? QDate() : QDate::fromString(clinicQ(iso), QStringLiteral("yyyy-MM-dd"));
}

bool clinicTimeOfDay(const std::string &text)
{
    // The cast matters because std::isdigit is undefined for negative values, which the bytes of
    // Greek letters are where char is signed.
    const auto number = [&text](std::size_t at, int most) {
        return std::isdigit(static_cast<unsigned char>(text[at])) && std::isdigit(static_cast<unsigned char>(text[at + 1])) &&
               (text[at] - '0') * 10 + (text[at + 1] - '0') <= most;
    };
    // The length is tested before a character is read, which is what lets number index without
    // bounds checks of its own. 23:59 passes, 24:00 fails on the hour, and 9:30 fails because it
    // has four characters.
    return (text.size() == 5 || (text.size() == 8 && text[5] == ':' && number(6, 59))) && text[2] == ':' && number(0, 23) && number(3, 59);
}

// The keys of a write of an ER visit and the visit's keys they fill.
const std::pair<const char *, const char *> kVisitWriteKeys[] = {
    {"ERClinic", "clinic"}, {"ERDoctor", "doctor"}, {"ERFamilyDoctor", "familyDoctor"}, {"ERHosp", "hosp"},
    {"ERInsurance", "insurance"}, {"ERDate", "erDate"}, {"ERExaminationTime", "erExaminationTime"},
    {"EROutcome", "erOutcome"}, {"ERInstanceCodeNPS", "erInstanceCodeNps"}, {"ERPerformingNPS", "erPerformingNps"},
    {"ERRefferalNPS", "erRefferalNps"}, {"ERDAttendingNPS", "erDAttendingNps"}, {"ERCuractorNPS", "erCuractorNps"},
    {"ERPrintNPS", "erPrintNps"}, {"EROrderNPS", "erOrderNps"}, {"ERRequestNPS", "erRequestNps"},
    {"ERPatientNameNPS", "erPatientNameNps"}, {"ERAdressNPS", "erAdressNps"}, {"ERTypeOfService", "erTypeOfService"},
    {"ERReport", "erReport"}, {"ERLink", "erLink"}, {"ERMedicalInfoLink", "erMedicalInfoLink"},
    {"EROCRText", "erOcrText"}, {"ERComments", "erComments"}, {"ERMobilePhone", "erMobilePhone"},
    {"ERIdentityNumber", "erIdentityNumber"}, {"ERPassportNumber", "erPassportNumber"},
    {"ERScannedOCR", "erScannedOcr"}, {"ERRemakePhoto", "erRemakePhoto"}, {"ERAMKA", "erAmka"},
    {"ERPatientDOB", "erPatientDob"}, {"Deleted", "deleted"}, {"ERPatientName", "erPatientName"}};

// A stay's codes: the name its rows carry, and the list of lookups.json the
// code is one of; then those that are values of an enumeration.
const std::pair<const char *, std::pair<const char *, const char *>> kStayCodeNames[] = {
    {"ClinicName", {"clinics", "HospClinic"}},
    {"ReferralDoctorName", {"allDoctors", "HospReferralDoctor"}},
    {"FamilyDoctorName", {"allDoctors", "HospFamilyDoctor"}},
    {"AdmitionDoctorName", {"staffDoctors", "HospAdmitionDoctor"}},
    {"AttendingDoctorName", {"staffDoctors", "HospAttendingDoctor"}},
    {"RealAttendingDoctorName", {"staffDoctors", "HospRealAttendingDoctor"}},
    {"CuratorDoctorName", {"staffDoctors", "HospCuratorDoctor"}},
    {"SupervisorDoctorName", {"staffDoctors", "HospSupervisorDoctor"}},
    {"CommunicationDoctorName", {"staffDoctors", "HospCommunicationDoctor"}},
    {"CoAttendingDoctorName", {"staffDoctors", "HospCoAttendingDoctor"}},
    {"MednoteWriterName", {"staffDoctors", "HospMednoteWriter"}},
    {"InsuranceName", {"insurances", "HospInsurance"}},
    {"SecondaryInsuranceName", {"insurances", "HospSecondaryInsurance"}},
    {"InsurerName", {"insurers", "HospInsurer"}},
};
// Read as reply key, enumeration, field of the stay: TypeOfReferral describes HospTypeOfReferral
// through the Attendance values. hospRow uses both tables to add texts and stayWriteRefusal uses
// them to check codes, so a new entry changes replies and write checks together.
const std::pair<const char *, std::pair<const char *, const char *>> kStayCodeDescriptions[] = {
    {"TypeOfReferral", {"Attendance", "HospTypeOfReferral"}},
    {"CustomerSatisfactionDescription", {"HospCustomerSatisfaction", "HospCustomerSatisfaction"}},
    {"HandlingSuccessRate", {"HandlingSuccessRate", "HospOverallRating"}},
};

// The case codes the server gives a stay saved without one; none is typed.
const char *const kTemporaryNps = "ΠΡΟΣΩΡ-";

// ---- the older visits and hospitalizations -----------------------------------

struct ClinicHistory {
    const Json &params;
    const Json &lookups;
    Json attending; // the staff doctors who attend cases
};

// The discharge note's own fields from a template of clinical texts.
Json noteFromTemplate(const Json &texts, const std::string &id, const std::string &status, const std::string &exitTime,
                      const std::string &attending, const std::string &created)
{
    // The template is copied first, so a key set below replaces one of the same name in the
    // template.
    Json note = texts;
    note["Exitirio"] = id;
    note["ExitirioDateTime"] = exitTime;
    note["ExitirioStaff"] = attending;
    note["ExitirioAttending"] = attending;
    note["ExitirioStatus"] = status;
    note["ExitirioOperator"] = "Μαρία Νικολάου";
    note["ExitirioModified"] = created;
    note["ExitirioCreator"] = "Μαρία Νικολάου";
    note["ExitirioCreated"] = created;
    note["Deleted"] = "ΟΧΙ";
    return note;
}

} // namespace

// ---- dates --------------------------------------------------------------------

std::string isoDay(const std::string &date)
{
    auto digits = [&date](size_t from, size_t n) {
        // Refuses a text that ends inside the span, so the loop below cannot read past it.
        if (date.size() < from + n)
            return false;
        for (size_t i = from; i < from + n; ++i)
            if (date[i] < '0' || date[i] > '9')
                return false;
        return true;
    };
    // Day first: 05/03/2024 gives 2024-03-05. What follows the tenth character, such as a time, is
    // ignored.
    if (digits(0, 2) && date.size() >= 10 && date[2] == '/' && digits(3, 2) && date[5] == '/' && digits(6, 4))
        return date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2);
    // Year first, with dashes or slashes but the same one in both places: 2024/03/05 passes and
    // 2024-03/05 does not.
    if (digits(0, 4) && date.size() >= 10 && (date[4] == '-' || date[4] == '/') && date[7] == date[4] && digits(5, 2) && digits(8, 2))
        return date.substr(0, 4) + "-" + date.substr(5, 2) + "-" + date.substr(8, 2);
    // The empty text is how callers learn that there was no date.
    return {};
}

std::string isoDateTime(const std::string &text)
{
    const std::string day = isoDay(text);
    // Text that does not begin with a date comes back unchanged, so a blank date stays blank and
    // does not turn into a midnight.
    if (day.empty())
        return text;
    // Character 10 separates day and time, be it a space or a T, so the time starts at 11:
    // "05/03/2024 09:15" becomes 2024-03-05T09:15:00.
    std::string time = text.size() > 11 ? text.substr(11) : std::string();
    if (time.size() == 5)
        time += ":00";
    // The length alone decides here; a missing time, or one of another length, becomes midnight.
    if (time.size() != 8)
        time = "00:00:00";
    return day + "T" + time;
}

std::string uiDay(const std::string &stored)
{
    // Tests the places of the two dashes, so text already written as 05/03/2024 passes through
    // unchanged. A stored 2024-03-05T09:15:00 loses its time and gives 05/03/2024.
    if (stored.size() < 10 || stored[4] != '-' || stored[7] != '-')
        return stored;
    return stored.substr(8, 2) + "/" + stored.substr(5, 2) + "/" + stored.substr(0, 4);
}

std::string nowText(const char *format)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // The _r form fills the caller's own tm, so calls from several threads do not share one buffer
    // as they would with localtime.
    localtime_r(&t, &tm);
    // The formatted text and its closing null must fit in 64 bytes; the format used in this code
    // gives 19 characters.
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

namespace {
// A case code as codes are compared: trimmed, and a number written in
// digits alone as the number it writes.
std::string npsKey(const std::string &code)
{
    // " 0071 " and "71" both give 71, and "000" gives 0, because the erase below stops before the
    // last digit. A code with some other character in it, such as a temporary one, is compared as
    // trimmed text.
    std::string key = trimmedText(code);
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return key;
    // The number it writes, however many zeros lead it.
    key.erase(0, std::min(key.find_first_not_of('0'), key.size() - 1));
    return key;
}
} // namespace

// Two blank codes count as the same here, so a caller for whom blank means no code has to test for
// that first.
bool sameNps(const std::string &a, const std::string &b) { return npsKey(a) == npsKey(b); }

long long wholeNumber(const std::string &text, long long fallback)
{
    try {
        size_t used = 0;
        // stoll stops at the first character it cannot use and reports how far it came: "12a" uses
        // 2 of 3 characters and gives the fallback. Empty text and numbers too large for long long
        // throw and end in the catch below.
        const long long n = std::stoll(text, &used);
        return used == text.size() ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

bool wholeNumberOrBlank(const Json &value)
{
    if (value.is_null() || value.is_number_integer())
        return true;
    // With -1 as the fallback, unreadable text fails the same test as a negative number, so "12"
    // passes while "-3" and "x" do not.
    return value.is_string() && (value.get<std::string>().empty() || wholeNumber(value.get<std::string>(), -1) >= 0);
}

void expandTodayDates(Json &value, const QDate &today, const QString &format)
{
    // Objects and arrays are walked in place to whatever depth they have, so one call covers a
    // whole data file.
    if (value.is_object() || value.is_array()) {
        for (Json &v : value)
            expandTodayDates(v, today, format);
        return;
    }
    if (!value.is_string())
        return;
    const QString text = clinicQ(value.get<std::string>());
    if (!text.startsWith(QLatin1String("@today")))
        return;
    qsizetype end = 6;
    // Collects the signed number right after the mark. For "@today-3 09:00" the scan stops at the
    // space, the offset is -3, and " 09:00" is put back after the day.
    while (end < text.size() && (text[end] == u'-' || text[end] == u'+' || text[end].isDigit()))
        ++end;
    const QString offset = text.mid(6, end - 6);
    // A bare @today has no offset and means today itself; toInt also gives 0 for a run that is not
    // a number.
    const QDate day = today.addDays(offset.isEmpty() ? 0 : offset.toInt());
    value = clinicS(day.toString(format) + text.mid(end));
}

// ---- the clinic ---------------------------------------------------------------

void Clinic::buildSampleHoursAhead(int hours) { g_sampleHoursAhead = hours; }

// ctx counts on the first call alone; later calls get the clinic already built, whatever they
// pass.
Clinic &Clinic::of(const Context &ctx)
{
    // Built once; the routes are registered on one thread before serving.
    static Clinic clinic(ctx);
    return clinic;
}

// _ids may be null. The ledger check at the end is then skipped, and adding a record fails in
// issueId.
Clinic::Clinic(const Context &ctx) : _ids(ctx.ids)
{
    Json data = ctx.loadData("clinic.json");
    expandTodayDates(data, sampleToday());
    lookups = ctx.loadData("lookups.json");
    // Joins outside, family and staff doctors in this order. name returns the first match, so if
    // two lists share a pk the earlier list decides.
    Json allDoctors = lookups.at("doctors");
    for (const char *key : {"familyDoctors", "staffDoctors"})
        for (const Json &e : lookups.at(key))
            allDoctors.push_back(e);
    // Kept among the lookups so that name and Named::code reach the joined list by its key, as
    // they do the lists read from the file.
    lookups["allDoctors"] = allDoctors;
    erEnums = ctx.loadData("w12.json").at("bootstrap").at("enums");
    staff = ctx.loadData("staff.json");
    // The outside doctors' contacts are the register's; the family doctors' are kept with their names.
    doctors = ctx.loadData("doctors_register.json").at("doctors");
    for (const Json &d : doctors)
        _contacts[clinicText(d, "Doctor")] = {{"mobile", clinicText(d, "DoctorMobile")}, {"phone", clinicText(d, "DoctorPhone")},
                                              {"email", clinicText(d, "DoctorEmail")}};
    // Runs after the register's doctors, so a family doctor with the same pk replaces the contact
    // entered above.
    for (const Json &d : lookups.at("familyDoctors"))
        _contacts[clinicText(d, "pk")] = {{"mobile", clinicText(d, "mobile")}, {"phone", clinicText(d, "phone")},
                                          {"email", clinicText(d, "email")}};

    patients = generatedPatients(ctx.loadData("patients.json"), lookups);
    // The generated patients fill the front of the list. This count lets the history below pick
    // from them and leave out the sample's own patients, appended next.
    const size_t generated = patients.size();
    for (const Json &p : data.at("patients"))
        patients.push_back(p);
    visits = data.at("visits");
    // A birth date that can be read is stored as yyyy-MM-dd, the same form writeVisit keeps; one
    // that cannot is left as it stands.
    for (Json &v : visits)
        if (const std::string dob = isoDay(clinicText(v, "erPatientDob")); !dob.empty())
            v["erPatientDob"] = dob;
    hosps = Json::array();
    for (Json h : data.at("hospitalizations")) {
        // The mark moves from the record into the pending set, which isOpen and billedHosps
        // consult, and is then erased so that it does not appear in reply rows.
        if (h.value("pending", false))
            pending.insert(clinicText(h, "Hosp"));
        h.erase("pending");
        hosps.push_back(std::move(h));
    }
    rooms = data.at("rooms");
    debitNotes = data.at("debitNotes");
    leaves = data.at("leaves");
    communications = data.at("communications");
    acts = data.at("acts");
    referrals = data.at("referrals");

    // The older visits, one every few hours back from now; every other one
    // was admitted, the newest of those are still in hospital.
    const Json &history = data.at("history");
    const Json &templates = history.at("noteTemplates");
    const Json &reports = history.at("reports");
    // Must not end up empty, since pkOf below takes a remainder by the size of the list it is
    // given.
    Json attending = Json::array();
    for (const Json &e : lookups.at("staffDoctors"))
        if (e.value("attending", false))
            attending.push_back(e);
    const Json &clinics = lookups.at("clinics");
    // Hides the member of the same name for the rest of the constructor: from here doctors means
    // the lookup list with its pk, not the register loaded above.
    const Json &doctors = lookups.at("doctors");
    const int visitCount = history.at("visits").get<int>();
    const long long firstVisit = history.at("firstVisit").get<long long>();
    const int hoursApart = history.at("hoursApart").get<int>();
    const long long lastHosp = history.at("lastHosp").get<long long>();
    const long long firstNps = history.at("firstNps").get<long long>();
    const int inHospitalDays = history.at("inHospitalDays").get<int>();
    const int stayDays = history.at("stayDays").get<int>();
    const QDateTime now = sampleNow();
    // Holds pointers into patients, so patients must not grow while they are in use; the loop
    // below appends to visits and hosps.
    std::vector<const Json *> register_;
    for (size_t i = 0; i < generated; ++i)
        if (clinicText(patients[i], "Deleted") != "1")
            register_.push_back(&patients[i]);
    // Wraps around the list, so a running index can be passed as it is: with 6 entries, 8 picks
    // entry 2.
    auto pkOf = [](const Json &list, long long i) { return clinicText(list.at(size_t(i) % list.size()), "pk"); };
    for (int i = 0; i < visitCount; ++i) {
        // Steps of 7 spread neighbouring visits over the register. With the default 300 generated
        // patients, ten are deleted and 290 remain, so visit 1 takes entry 7 and visit 42 takes
        // 294 % 290 = 4.
        const Json &patient = *register_[size_t(i) * 7 % register_.size()];
        // Goes back hoursApart hours a visit, plus up to an hour in steps of ten minutes so that
        // the times do not look regular: with 5 hours apart, visit 3 lies 15 hours and 30 minutes
        // back. The qint64 keeps the product from overflowing int.
        const QDateTime when = now.addSecs(-qint64(i) * hoursApart * 3600 - (i % 7) * 600);
        const long long j = i / 2;
        // Even visits are admitted, so j numbers the admissions without gaps: visits 0, 2 and 4
        // give 0, 1 and 2. The bound keeps the stay ids, lastHosp - j, above 4000, and so the case
        // codes derived from them above firstNps.
        const bool admitted = i % 2 == 0 && j < lastHosp - 4000;
        const std::string hospId = admitted ? std::to_string(lastHosp - j) : std::string();
        const std::string clinic = i % 5 == 4 ? pkOf(clinics, i / 5) : "1";
        const std::string doctor = i % 50 == 7 ? "999" : pkOf(attending, i / 3);
        Json v = Json::object();
        // Ids count up from firstVisit while the dates go back, so within this history the higher
        // id is the older visit.
        v["er"] = std::to_string(firstVisit + i);
        v["erDate"] = clinicS(when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        v["erExaminationTime"] = clinicS(when.addSecs(1800).toString(QStringLiteral("HH:mm:ss")));
        v["clinic"] = clinic;
        // Every fiftieth visit was seen by a doctor who has since left the staff list.
        v["doctor"] = doctor;
        v["familyDoctor"] = clinicText(patient, "FamilyDoctorId");
        v["insurance"] = clinicText(patient, "PrimaryInsuranceId");
        v["hosp"] = hospId;
        v["erOutcome"] = admitted ? "1" : i % 6 == 5 ? "3" : "2";
        v["erMatchStatus"] = i % 4 == 3 ? "U" : "M";
        v["erGradeDescription"] = i % 3 == 0 ? "Επείγον" : "Μη επείγον";
        v["erInstanceCodeNps"] = "ΕΠ" + std::to_string(88000 + i);
        v["erPatientCodeNps"] = "";
        v["erPerformingNps"] = "ΠΑΡ-" + std::to_string(400 + i % 40);
        for (const char *key : {"erRefferalNps", "erDAttendingNps", "erCuractorNps", "erPrintNps", "erOrderNps", "erRequestNps",
                                "erAdressNps", "erMedicalInfoLink", "erOcrText", "erComments", "erIdentityNumber",
                                "erPassportNumber"})
            v[key] = "";
        // The scanned ER form, a picture.
        v["erLink"] = "https://drive.google.com/file/d/dev-tep-image-" + clinicText(v, "er") + "/view";
        v["erPatientName"] = plainCapitals(clinicText(patient, "PatientName"));
        v["erPatientNameNps"] = v["erPatientName"];
        v["erTypeOfService"] = i % 2 ? "Εξωτερικό ιατρείο" : "Επείγοντα";
        v["erReport"] = reports.at(size_t(i) % reports.size());
        v["erMobilePhone"] = clinicText(patient, "FatherMobile");
        v["erScannedOcr"] = "ΟΧΙ";
        v["erRemakePhoto"] = "ΟΧΙ";
        v["erAmka"] = clinicText(patient, "AMKA");
        // The register holds birth dates as dd/MM/yyyy and the visits as yyyy-MM-dd, hence the
        // conversion.
        v["erPatientDob"] = isoDay(clinicText(patient, "DOB"));
        v["deleted"] = "";
        v["erModified"] = clinicS(when.addSecs(3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        visits.push_back(v);
        // The visit is already stored at this point; what follows builds the stay of an admitted
        // one.
        if (!admitted)
            continue;
        // Forty minutes after arrival, ten minutes after the examination set above.
        const QDateTime in = when.addSecs(2400);
        const QDate out = in.date().addDays(stayDays);
        // daysTo counts the midnights passed, not full days. A discharged stay ends stayDays after
        // admission, so stayDays must not exceed inHospitalDays, or a discharge could be dated in
        // the future.
        const bool discharged = in.daysTo(now) >= inHospitalDays;
        const std::string day = clinicS(in.date().toString(QStringLiteral("yyyy-MM-dd")));
        Json h = Json::object();
        h["Hosp"] = hospId;
        // Codes follow the ids down: with firstNps 500, lastHosp 4100 and j = 2 the stay is 4098
        // and its code 500 + 98 = 598.
        h["HospNpsCode"] = std::to_string(firstNps + (lastHosp - j - 4000));
        h["HospPatient"] = clinicText(patient, "Patient");
        h["HospER"] = v["er"];
        h["HospAdmitionDate"] = day;
        h["HospAdmitionTime"] = clinicS(in.toString(QStringLiteral("HH:mm:ss")));
        h["HospScheduledDischargeDate"] = clinicS(out.toString(QStringLiteral("yyyy-MM-dd")));
        // The empty text is wrapped in Json because both branches of the conditional need one
        // type. A blank discharge date is what isOpen reads as still in hospital.
        h["HospDischargeDate"] = discharged ? h["HospScheduledDischargeDate"] : Json("");
        h["HospDischargeTime"] = discharged ? "12:00:00" : "";
        h["HospClinic"] = clinic;
        h["HospReferralDoctor"] = pkOf(doctors, j);
        h["HospFamilyDoctor"] = clinicText(patient, "FamilyDoctorId");
        // The pk 999 is not to be carried over to the stay, so such a visit gets an admission
        // doctor from the attending list.
        h["HospAdmitionDoctor"] = doctor == "999" ? pkOf(attending, j) : doctor;
        // The case search filters on the attending doctor and curator by staff pk.
        h["HospAttendingDoctor"] = pkOf(attending, j);
        h["HospRealAttendingDoctor"] = pkOf(attending, j);
        h["HospCuratorDoctor"] = pkOf(attending, j + 1);
        h["HospSupervisorDoctor"] = pkOf(attending, j + 2);
        h["HospCommunicationDoctor"] = "";
        h["HospCoAttendingDoctor"] = "";
        h["HospMednoteWriter"] = pkOf(attending, j + 3);
        h["HospInsurance"] = clinicText(patient, "PrimaryInsuranceId");
        h["HospSecondaryInsurance"] = clinicText(patient, "SecondaryInsuranceId");
        h["HospInsurer"] = clinicText(patient, "InsurerId");
        h["HospInsurancePercentage"] = h["HospInsurance"].get<std::string>().empty() ? "" : "100";
        h["HospSecondaryInsurancePercentage"] = h["HospSecondaryInsurance"].get<std::string>().empty() ? "" : "20";
        h["HospRealRefferal"] = "";
        // Codes of the referral-type list ("Attendance").
        h["HospTypeOfReferral"] = std::to_string(1 + j % 3);
        h["HospCustomerSatisfaction"] = std::to_string(3 + j % 3);
        h["HospOverallRating"] = std::to_string(3 + (j + 1) % 3);
        h["HospComments"] = "";
        h["CommunicationStaffName"] = "";
        h["CooperationStaffName"] = "";
        h["OperatorName"] = "Μαρία Νικολάου";
        // Every fourth stay has no price. The others get (j % 7) * 35 on top of 180, so j = 5
        // gives 355.00.
        h["Pricing"] = j % 4 == 0 ? "" : std::to_string(180 + j % 7 * 35) + ".00";
        // Links on both document hosts, one plain https link.
        h["NotePDFLink"] = j % 3 == 0   ? "https://drive.google.com/file/d/dev-note-" + std::to_string(j) + "/view"
                           : j % 3 == 1 ? "https://docs.google.com/document/d/dev-note-" + std::to_string(j) + "/edit"
                                        : "https://www.orvanta.test/notes/" + std::to_string(j);
        h["MedNoteLink"] = "https://docs.google.com/document/d/dev-mednote-" + std::to_string(j) + "/edit";
        if (j % 2 == 0) {
            // Of the even stays, those divisible by four carry the certificate's category. The
            // last loop over the stays looks for that text and stores a document for them.
            h["ExitirioXrayCategory"] = j % 4 == 0 ? "Εξιτήριο" : "Ακτινογραφία";
            h["ExitirioXrayLink"] = "https://drive.google.com/file/d/dev-exit-" + std::to_string(j) + "/view";
        }
        h["ERInstanceCodeNPS"] = v["erInstanceCodeNps"];
        h["ERPatientCodeNPS"] = "";
        h["HospModified"] = day + " 18:0" + std::to_string(j % 10) + ":00";
        h["Deleted"] = j % 25 == 24 ? "1" : "0";
        hosps.push_back(std::move(h));
    }

    // The notes: an active one for every discharged case, a draft where the
    // samples ask for one; an open case without one gets a fresh note.
    // Each stay keeps its note's id whether it has one yet or not: which
    // stays are discharged by now changes with the hour the sample is built,
    // and a note's id must never move onto one the server gave before.
    for (Json &h : hosps) {
        const std::string id = clinicText(h, "Hosp");
        // The sample's mark for a draft is read and then erased, so that it does not show up in
        // the stay's rows.
        const bool draft = clinicText(h, "note") == "draft";
        h.erase("note");
        const std::string noteId = std::to_string(_nextNote++);
        // A deleted stay gets no note, and an open one gets one if the sample asked for a draft.
        if (isDeleted(h) || (!draft && clinicText(h, "HospDischargeDate").empty()))
            continue;
        const std::string exit = draft ? "" : clinicText(h, "HospDischargeDate") + " " + clinicText(h, "HospDischargeTime");
        // The stay's id chooses the template, so a stay keeps its texts wherever it stands in the
        // list: with 4 templates, stay 4102 takes entry 2. Status "1" goes with a draft and "3"
        // with the note of a discharged stay.
        notes[id] = noteFromTemplate(templates.at(size_t(wholeNumber(id)) % templates.size()), noteId,
                                     draft ? "1" : "3", exit, clinicText(h, "HospAttendingDoctor"),
                                     clinicText(h, "HospAdmitionDate") + " 20:00:00");
    }

    // Documents name the hospitalization of their NPS code.
    documents = Json::array();
    for (Json d : data.at("documents")) {
        // Needs the finished list of stays. A document whose code matches none of them keeps
        // whatever it held under Hosp.
        if (const Json *h = hospByNps(clinicText(d, "MedImageNPSOnCreation")))
            d["Hosp"] = clinicText(*h, "Hosp");
        documents.push_back(std::move(d));
    }

    // The medical notes, each on a hospitalization of the clinic; a note
    // without a link of its own opens the note document of its case.
    Json written = ctx.loadData("mednotes.json").at("notes");
    expandTodayDates(written, sampleToday());
    mednotes = std::move(written);
    for (Json &note : mednotes)
        if (const Json *h = hosp(textOf(note.value("mednoteHosp", Json()))); h && clinicText(note, "mednoteLink").empty())
            note["mednoteLink"] = clinicText(*h, "MedNoteLink");

    // The counters end at least one above the highest id held. This has to follow the loading of
    // the records and come before the certificates below, which take their ids from _nextDocument.
    for (const Json &p : patients)
        _nextPatient = std::max(_nextPatient, wholeNumber(clinicText(p, "Patient")) + 1);
    for (const Json &h : hosps)
        _nextHosp = std::max(_nextHosp, wholeNumber(clinicText(h, "Hosp")) + 1);
    for (const Json &v : visits)
        _nextVisit = std::max(_nextVisit, wholeNumber(clinicText(v, "er")) + 1);
    for (const Json &d : documents)
        _nextDocument = std::max(_nextDocument, wholeNumber(clinicText(d, "MedImage")) + 1);

    // The older discharged cases whose discharge picture is the note have it
    // stored as their certificate, as the discharge module stores one.
    // As for the notes, each such case keeps its certificate's id, stored or not yet.
    for (const Json &h : hosps) {
        // The category is compared as text, so it must be spelled exactly as kClinicCertificate,
        // as the generated stays spell it.
        if (clinicText(h, "ExitirioXrayCategory") != kClinicCertificate)
            continue;
        const std::string documentId = std::to_string(_nextDocument++);
        if (isDeleted(h) || clinicText(h, "HospDischargeDate").empty())
            continue;
        const std::string nps = clinicText(h, "HospNpsCode");
        const std::string by = name("staffDoctors", clinicText(h, "HospAttendingDoctor"));
        documents.push_back({{"MedImage", documentId}, {"MedImageNPSOnCreation", nps}, {"MedImageUserDefinedCategory", ""},
                             {"MedImageWriterName", by}, {"MedImageSendTimeStamp", clinicText(h, "HospDischargeDate") + " 12:30:00"},
                             {"MedImageSenderName", by}, {"MedImageLink", clinicText(h, "ExitirioXrayLink")},
                             {"MedImagePDFFileName", "Εξιτήριο - " + nps}, {"MedImageER", clinicText(h, "HospER")},
                             {"MedImageComments", ""}, {"MedImageType", enumValue(lookups.at("enums").at("MedImageType"), kClinicCertificate)},
                             {"MedImageTypeDescription", kClinicCertificate},
                             {"Hosp", clinicText(h, "Hosp")}, {"Deleted", "ΟΧΙ"}});
    }

    // A ledger whose next id of a kind is below the ids these records hold
    // has lost what it kept: the server stops rather than give ids again.
    if (_ids) {
        // These five kinds have counters in the clinic, and the names are the ones issueId is
        // called with later. A name that differs would check one kind and issue from another.
        std::vector<std::pair<std::string, long long>> floors{
            {"Patient", _nextPatient}, {"Hosp", _nextHosp}, {"ER", _nextVisit}, {"MedImage", _nextDocument}, {"Exitirio", _nextNote}};
        // These kinds have no counter, so their floor is worked out from the records. The key
        // serves both as the field of the id and as the ledger's kind, just as add uses it.
        for (const auto &[records, key] : {std::pair<const Json *, const char *>{&debitNotes, "NotePDF"}, {&leaves, "DutyOff"},
                                           {&communications, "id"}, {&acts, "MedProcedure"}, {&referrals, "Consultation"},
                                           {&rooms, "Room"}, {&mednotes, "mednote"}})
            floors.emplace_back(key, clinicNextKey(*records, key));
        _ids->expect(floors);
    }
}

// ---- finding --------------------------------------------------------------------

bool RecordIndex::holds(const Json &record, const std::string &text) const
{
    // Confirms that a remembered position is still right: the record reads the same key and the
    // filter, if there is one, still accepts it.
    return textField(record, _key) == text && (!_keep || _keep(record));
}

std::optional<std::size_t> RecordIndex::find(const Json &records, const std::string &text)
{
    // Blank text finds nothing, so records without a key are not taken for a match.
    if (text.empty() || !records.is_array())
        return std::nullopt;
    // Makes at most two passes. The first trusts what is indexed; if the position found turns out
    // stale, the second indexes the records afresh, and its answer is final.
    for (bool afresh = false;; afresh = true) {
        // Fewer records than were indexed means some were removed and the positions may have
        // shifted, so indexing starts over.
        if (records.size() < _indexed)
            _indexed = 0;
        if (_indexed == 0)
            _at.clear();
        // Reads just the records added since the last call, which keeps lookups cheap while a list
        // grows. try_emplace does not replace an entry, so among records with the same key the
        // first one is found.
        for (; _indexed < records.size(); ++_indexed)
            if (std::string key = textField(records[_indexed], _key); !key.empty() && (!_keep || _keep(records[_indexed])))
                _at.try_emplace(std::move(key), _indexed);
        const auto it = _at.find(text);
        // A miss is answered without a second pass. A key changed inside a record already indexed
        // can therefore go unseen until the index is told to forget, which is why the writers of
        // patients call _amkas.forget.
        if (it == _at.end())
            return std::nullopt;
        if (it->second < records.size() && holds(records[it->second], text))
            return it->second;
        if (afresh)
            return std::nullopt;
        // Sends the loop round again; with the count at 0 the next pass clears the map and reads
        // the records from the start.
        _indexed = 0;
    }
}

namespace {
// Records is deduced as Json or const Json, so one template serves both kinds of finder. The
// pointer leads into the array itself and is good until that array grows or shrinks.
template <typename Records>
auto *clinicFind(Records &records, RecordIndex &index, const std::string &text)
{
    const std::optional<std::size_t> at = index.find(records, text);
    return at ? &records[*at] : nullptr;
}
} // namespace

Json *Clinic::patient(const std::string &id)
{
    // The caller may change what the index by AMKA reads.
    _amkas.forget();
    return clinicFind(patients, _patientIds, id);
}
// Leaves the AMKA index alone, since a caller holding a const record cannot change what it reads.
const Json *Clinic::patient(const std::string &id) const { return clinicFind(patients, _patientIds, id); }
Json *Clinic::hosp(const std::string &id) { return clinicFind(hosps, _hospIds, id); }
const Json *Clinic::hosp(const std::string &id) const { return clinicFind(hosps, _hospIds, id); }
Json *Clinic::visit(const std::string &id) { return clinicFind(visits, _visitIds, id); }
const Json *Clinic::visit(const std::string &id) const { return clinicFind(visits, _visitIds, id); }
const Json *Clinic::patientByAmka(const std::string &amka) const { return clinicFind(patients, _amkas, amka); }

// The search is written once, in the const form; const can be dropped from the result because this
// clinic is not const here.
Json *Clinic::hospByNps(const std::string &nps)
{
    return const_cast<Json *>(std::as_const(*this).hospByNps(nps));
}

const Json *Clinic::hospByNps(const std::string &nps) const
{
    const std::string key = npsKey(nps);
    // Without this a blank code would match the first stay that has none.
    if (key.empty())
        return nullptr;
    // A stay deleted as entered in error leaves its code to the one entered anew.
    const Json *deleted = nullptr;
    // A stay that is not deleted is returned at once. A deleted one is remembered and returned
    // when the code belongs to no other, and of several deleted ones the first is kept.
    for (const Json &h : hosps)
        if (npsKey(clinicText(h, "HospNpsCode")) == key) {
            if (!isDeleted(h))
                return &h;
            if (!deleted)
                deleted = &h;
        }
    return deleted;
}

const Json *Clinic::roomOf(const std::string &hospId) const
{
    // The loop does not stop at a match, so the last room naming the stay is returned, or null
    // when there is none.
    const Json *room = nullptr;
    for (const Json &r : rooms)
        if (!hospId.empty() && clinicText(r, "Hosp") == hospId)
            room = &r;
    return room;
}

std::map<std::string, const Json *> Clinic::roomsByCase() const
{
    // Assignment overwrites, so the last room of a case remains, the same answer roomOf gives. One
    // pass then serves a whole list of cases. The pointers hold as long as rooms does not change
    // size.
    std::map<std::string, const Json *> held;
    for (const Json &r : rooms)
        if (const std::string hosp = clinicText(r, "Hosp"); !hosp.empty())
            held[hosp] = &r;
    return held;
}

bool Clinic::isCertificate(const Json &document) { return clinicText(document, "MedImageTypeDescription") == kClinicCertificate; }

std::map<std::string, const Json *> Clinic::newestDocuments(bool certificates) const
{
    std::map<std::string, const Json *> newest;
    for (const Json &d : documents) {
        const std::string hosp = clinicText(d, "Hosp");
        // Passes over documents without a stay, deleted ones, and those of the other sort: the
        // flag selects either certificates or everything else.
        if (hosp.empty() || clinicText(d, "Deleted") == "ΝΑΙ" || isCertificate(d) != certificates)
            continue;
        // A reference to the map's own entry: it is null when the stay is met for the first time,
        // and assigning through it fills the map.
        const Json *&kept = newest[hosp];
        // Compared as text, which orders stamps rightly while they share the form yyyy-MM-dd
        // HH:mm:ss. With equal stamps the later document in the list wins.
        if (!kept || clinicText(d, "MedImageSendTimeStamp") >= clinicText(*kept, "MedImageSendTimeStamp"))
            kept = &d;
    }
    return newest;
}

void Clinic::billStay(const std::string &hospId)
{
    const Json *h = hosp(hospId);
    if (!h || isDeleted(*h))
        return;
    // A stay is billed whole or not at all: when a biller fails part way (an
    // id the ledger cannot give), what the billing added is taken back.
    const std::size_t pricingsBefore = pricings.size(), linesBefore = billingLines.size();
    try {
        // Billers run in their order on a record inside hosps, so a biller must not add a stay:
        // that could move the records and leave h pointing nowhere.
        for (const Biller &bill : billers)
            bill(*this, *h);
    } catch (...) {
        // Both lists are cut back to their former length, so the undoing covers what was appended.
        // A biller that changed an earlier line would leave that change behind.
        pricings.erase(pricings.begin() + std::ptrdiff_t(pricingsBefore), pricings.end());
        billingLines.erase(billingLines.begin() + std::ptrdiff_t(linesBefore), billingLines.end());
        throw;
    }
}

std::string Clinic::name(const char *list, const std::string &code) const
{
    // An unknown code ends in the same empty text as a blank one, so rows show a missing name as
    // blank. A list missing from the lookups throws instead.
    if (code.empty())
        return {};
    for (const Json &e : lookups.at(list))
        if (textField(e, "pk") == code)
            return textField(e, "name");
    return {};
}

std::string Clinic::description(const char *enumeration, const std::string &value) const
{
    // A blank value returns before the enumeration is looked up; with a value, an enumeration
    // missing from the lookups throws.
    return value.empty() ? std::string() : enumDescription(lookups.at("enums").at(enumeration), value);
}

// ---- cases ------------------------------------------------------------------------

bool Clinic::isDeleted(const Json &h) const
{
    // Stays carry either spelling. "0", "ΟΧΙ" and a blank count as not deleted.
    const std::string d = clinicText(h, "Deleted");
    return d == "1" || d == "ΝΑΙ";
}

bool Clinic::isOpen(const Json &h) const
{
    // Three conditions together: not deleted, no discharge date, and not in the pending set, which
    // is kept outside the record.
    return !isDeleted(h) && clinicText(h, "HospDischargeDate").empty() && !pending.count(clinicText(h, "Hosp"));
}

const Json *Clinic::openStayOf(const std::string &patient, const std::string &except) const
{
    // A blank patient matches nothing, or stays without a patient would be found for one another.
    // except leaves out the stay that is being written.
    for (const Json &h : hosps)
        if (!patient.empty() && clinicText(h, "HospPatient") == patient && clinicText(h, "Hosp") != except && isOpen(h))
            return &h;
    return nullptr;
}

const Json *Clinic::openStayBeside(const Json *before, const Json &after, bool pendingAfter) const
{
    const std::string patient = clinicText(after, "HospPatient");
    // after need not be in the clinic yet, so its pending state comes as an argument and isOpen is
    // not asked.
    const bool openAfter = !pendingAfter && !isDeleted(after) && clinicText(after, "HospDischargeDate").empty();
    const bool openBefore = before && isOpen(*before) && clinicText(*before, "HospPatient") == patient;
    // Looks for another open stay when the write is what makes this one open for the patient.
    // Moving open stay 4100 from patient 10001 to 10002 while 10002 has 4090 open returns 4090;
    // editing a stay already open for the same patient returns null.
    return openAfter && !openBefore ? openStayOf(patient, clinicText(after, "Hosp")) : nullptr;
}

Json Clinic::openCases() const
{
    std::vector<const Json *> open;
    for (const Json &h : hosps)
        if (isOpen(h))
            open.push_back(&h);
    // Newest admission first. Date and time joined compare rightly as text because both go from
    // the largest unit to the smallest, and equal ones keep the order of the records.
    std::stable_sort(open.begin(), open.end(), [](const Json *a, const Json *b) {
        return clinicText(*a, "HospAdmitionDate") + clinicText(*a, "HospAdmitionTime") >
               clinicText(*b, "HospAdmitionDate") + clinicText(*b, "HospAdmitionTime");
    });
    Json out = Json::array();
    for (const Json *h : open)
        out.push_back({{"hosp", clinicText(*h, "Hosp")}, {"npsCode", clinicText(*h, "HospNpsCode")},
                       {"patientName", clinicText(hospRow(*h), "PatientName")}});
    return out;
}

Json Clinic::inPatients() const
{
    Json out = Json::object();
    // The object is keyed by case code, so of two cases with the same code the one written last
    // remains.
    for (const Json &c : openCases())
        out[clinicText(c, "npsCode")] = c.at("patientName");
    return out;
}

std::string Clinic::staffNameOf(const std::string &email) const
{
    // A blank address matches no one, so staff without an e-mail are not found by it.
    for (const Json &s : staff)
        if (!email.empty() && sameText(clinicText(s, "staffeMail"), email))
            return clinicText(s, "staffName");
    return {};
}

bool Clinic::isStaffName(const std::string &name) const
{
    const auto named = [&name](const Json &records, const char *key) {
        return std::any_of(records.begin(), records.end(), [&](const Json &r) { return clinicText(r, key) == name; });
    };
    // A name counts when either source has it: the staff doctors of the lookups or the staff
    // records. The comparison is exact, unlike the one for addresses in staffNameOf.
    return !name.empty() && (named(lookups.at("staffDoctors"), "name") || named(staff, "staffName"));
}

std::string Clinic::staffEmailOf(const std::string &pk) const
{
    for (const Json &s : staff)
        if (!pk.empty() && clinicText(s, "staff") == pk)
            return clinicText(s, "staffeMail");
    return {};
}

Json Clinic::staffNames() const
{
    Json out = Json::array();
    for (const Json &e : lookups.at("staffDoctors"))
        out.push_back(e.at("name"));
    return out;
}

Json Clinic::doctorContacts(const std::string &pk) const
{
    const auto it = _contacts.find(pk);
    // An unknown doctor gets the same three keys with blank texts, so callers can read them
    // without a test.
    return it != _contacts.end() ? it->second : Json{{"mobile", ""}, {"phone", ""}, {"email", ""}};
}

int Clinic::debitNoteCount(const std::string &hospId) const
{
    int count = 0;
    for (const Json &n : debitNotes)
        count += clinicText(n, "Hosp") == hospId && clinicText(n, "Deleted") != "ΝΑΙ";
    return count;
}

std::map<std::string, int> Clinic::hospCounts() const
{
    // Built in one pass and handed to patientRow, so that a list of patients does not go through
    // the stays for each row. Patients without a stay have no entry, which patientRow reads as 0.
    std::map<std::string, int> counts;
    for (const Json &h : hosps)
        if (!isDeleted(h))
            ++counts[clinicText(h, "HospPatient")];
    return counts;
}

// ---- reply rows ----------------------------------------------------------------------

Json Clinic::patientRow(const Json &p, const std::map<std::string, int> &counts) const
{
    // The copy collects the stored fields and the names; the reply is then picked from it by
    // kPatientRowKeys. A field missing from that list does not reach the reply.
    Json row = p;
    row["Gender"] = description("Gender", clinicText(p, "GenderId"));
    row["IsForeigner"] = description("YesNo", clinicText(p, "IsForeignerId"));
    row["City"] = name("cities", clinicText(p, "CityId"));
    row["PrimaryInsurance"] = name("insurances", clinicText(p, "PrimaryInsuranceId"));
    row["SecondaryInsurance"] = name("insurances", clinicText(p, "SecondaryInsuranceId"));
    row["FamilyStatus"] = description("FamilyStatus", clinicText(p, "FamilyStatusId"));
    row["Attendance"] = description("Attendance", clinicText(p, "AttendanceId"));
    row["RecommenderDoctor"] = name("allDoctors", clinicText(p, "RecommenderDoctorId"));
    row["SystemRecommenderDoctor"] = name("allDoctors", clinicText(p, "SystemRecommenderDoctorId"));
    row["FamilyDoctor"] = name("allDoctors", clinicText(p, "FamilyDoctorId"));
    row["Insurer"] = name("insurers", clinicText(p, "InsurerId"));
    const auto count = counts.find(clinicText(p, "Patient"));
    row["HospCount"] = std::to_string(count == counts.end() ? 0 : count->second);
    putAge(row, clinicDate(clinicText(p, "DOB")));
    Json out = Json::object();
    for (const char *k : kPatientRowKeys) {
        const auto it = row.find(k);
        // A missing or null field becomes blank text, so the reply keeps its full set of keys.
        // AgeValue becomes an empty object because readers expect an object there.
        out[k] = it == row.end() || it->is_null() ? (std::string(k) == "AgeValue" ? Json::object() : Json("")) : *it;
    }
    return out;
}

Json Clinic::hospRow(const Json &h) const
{
    Json row = h;
    const Json *p = patient(clinicText(h, "HospPatient"));
    // The register's name replaces the one stored on the stay whenever the patient is found, so a
    // corrected name shows on older stays too.
    if (p) {
        row["PatientName"] = clinicText(*p, "PatientName");
        row["PatientDOB"] = isoDay(clinicText(*p, "DOB"));
        row["PatientCityName"] = name("cities", clinicText(*p, "CityId"));
        row["PatientAMKA"] = clinicText(*p, "AMKA");
    } else {
        // A case of a child the register does not know keeps the name it was admitted under.
        row["PatientName"] = clinicText(h, "PatientName");
        row["PatientDOB"] = "";
        row["PatientCityName"] = "";
        row["PatientAMKA"] = "";
    }
    // A code that is blank or not in its list gives a blank name, and a field the stay already
    // held under the reply key is overwritten.
    for (const auto &[key, source] : kStayCodeNames)
        row[key] = name(source.first, clinicText(h, source.second));
    row["FamilyDoctorMobile"] = clinicText(doctorContacts(clinicText(h, "HospFamilyDoctor")), "mobile");
    for (const auto &[key, source] : kStayCodeDescriptions)
        row[key] = description(source.first, clinicText(h, source.second));
    return row;
}

Json Clinic::visitRow(const Json &v) const
{
    Json row = v;
    row["clinicName"] = name("clinics", clinicText(v, "clinic"));
    row["doctorName"] = name("staffDoctors", clinicText(v, "doctor"));
    row["familyDoctorName"] = name("allDoctors", clinicText(v, "familyDoctor"));
    row["insuranceName"] = name("insurances", clinicText(v, "insurance"));
    // The ER enumerations come from erEnums, loaded from a file of their own, and not from the
    // lookups that description reads.
    row["erOutcomeDescription"] = enumDescription(erEnums.at("EROutcome"), clinicText(v, "erOutcome"));
    row["erMatchStatusDescription"] = enumDescription(erEnums.at("ERMatchStatus"), clinicText(v, "erMatchStatus"));
    // The visit's hospitalization and patient, as a query of the backend joins them.
    const Json *h = hosp(clinicText(v, "hosp"));
    row["hospNpsCode"] = h ? clinicText(*h, "HospNpsCode") : "";
    // The stay's patient comes first; the AMKA is tried when the visit has no stay or the register
    // lacks that patient. A blank AMKA finds no one, since RecordIndex::find turns blank text
    // down.
    const Json *p = h ? patient(clinicText(*h, "HospPatient")) : nullptr;
    if (!p)
        p = patientByAmka(clinicText(v, "erAmka"));
    row["patient"] = p ? clinicText(*p, "Patient") : "";
    row["patientName"] = p ? clinicText(*p, "PatientName") : "";
    return row;
}

Json Clinic::dischargeNote(const Json &h) const
{
    const Json joined = hospRow(h);
    const std::string id = clinicText(h, "Hosp");
    const auto stored = notes.find(id);
    // An empty object when no note is saved, so the reads below work the same in both cases.
    const Json own = stored == notes.end() ? Json::object() : stored->second;
    const Json *p = patient(clinicText(h, "HospPatient"));
    const Json none = Json::object();
    // Refers to an empty object when the patient is unknown, which spares the lines below a null
    // test. none has to be declared first so that it outlives the reference.
    const Json &pat = p ? *p : none;
    const Json *room = roomOf(id);
    // The names the doctor saved, else the visit's name in the national
    // system, else the register's.
    const Json *erVisit = visit(clinicText(h, "HospER"));
    std::string npsName = nameOnNote(id);
    if (npsName.empty() && erVisit)
        npsName = clinicText(*erVisit, "erPatientNameNps");
    if (npsName.empty())
        npsName = plainCapitals(clinicText(joined, "PatientName"));
    // The note's own value of a patient field, else the register's.
    auto ownOr = [&own](const char *key, const std::string &fallback) {
        const std::string mine = textField(own, key);
        // Presence decides, not content: a field the doctor cleared stays blank and is not filled
        // again from the register. The name above differs, as a blank saved one falls through to
        // the next source.
        return own.contains(key) ? mine : fallback;
    };
    const std::string city = name("cities", clinicText(pat, "CityId"));
    const std::string address = clinicText(pat, "Address") + (city.empty() ? "" : ", " + city);
    const std::string attending = clinicText(h, "HospAttendingDoctor");
    // The attending doctor in the national system: the one the note chose,
    // else the case's own; named from the staff by the pk, as every doctor is.
    const std::string inNps = own.contains("Θεράπων στο ΝΠΣ PK") ? textField(own, "Θεράπων στο ΝΠΣ PK") : attending;
    Json note = Json::object();
    note["Ονοματεπώνυμο στο ΝΠΣ"] = npsName;
    note["Ονοματεπώνυμο"] = clinicText(joined, "PatientName");
    note["Κωδικός ΝΠΣ"] = clinicText(h, "HospNpsCode");
    note["Ημ/νια εισόδου"] = uiDay(clinicText(h, "HospAdmitionDate"));
    note["Ημ/νια εξόδου"] = uiDay(clinicText(h, "HospDischargeDate"));
    // Cuts 12:00:00 to 12:00. A stay not yet discharged has a blank time, which substr from
    // position 0 leaves blank.
    note["Ώρα εξόδου"] = clinicText(h, "HospDischargeTime").substr(0, 5);
    note["Κύρια ασφάλιση"] = clinicText(joined, "InsuranceName");
    note["Δευτερεύουσα ασφάλιση"] = clinicText(joined, "SecondaryInsuranceName");
    note["Ποσοστό συμμετοχής"] = clinicText(h, "HospInsurancePercentage");
    // "0" stands for no doctor in these pk fields, as in the co-attending one below.
    note["Θεράπων PK"] = attending.empty() ? "0" : attending;
    // A saved blank leaves out both the pk and the name, while a pk not on the staff list keeps
    // the pk and leaves out the name.
    if (!inNps.empty()) {
        note["Θεράπων στο ΝΠΣ PK"] = inNps;
        if (const std::string inNpsName = name("staffDoctors", inNps); !inNpsName.empty())
            note["Θεράπων στο ΝΠΣ"] = inNpsName;
    }
    note["ExitirioSecondAttending"] = "0";
    note["ExitirioCoAttending"] = clinicText(h, "HospCoAttendingDoctor").empty() ? "0" : clinicText(h, "HospCoAttendingDoctor");
    note["Κλινική"] = clinicText(joined, "ClinicName");
    note["Κλίνη"] = room ? clinicText(*room, "RoomName") : "";
    note["Πατρώνυμο"] = ownOr("Πατρώνυμο", clinicText(pat, "FatherName"));
    note["Φύλο"] = ownOr("Φύλο", description("Gender", clinicText(pat, "GenderId")));
    note["Ημ/νια γέννησης"] = ownOr("Ημ/νια γέννησης", clinicText(pat, "DOB"));
    note["Διεύθυνση"] = ownOr("Διεύθυνση", address);
    note["Τηλέφωνο"] = ownOr("Τηλέφωνο", clinicText(pat, "Phone"));
    note["ΑΜΚΑ"] = ownOr("ΑΜΚΑ", clinicText(pat, "AMKA"));
    // Clinical fields are copied with their own JSON type and are absent from the reply until
    // saved, while the loop below writes its keys as text whether the note has them or not.
    for (const char *key : {"Έκβαση", "Διαγνώσεις εξόδου (ICD-10)", "Ιατρικές πράξεις", "Ιστορικό νοσηλείας", "Οδηγίες εξόδου", "FollowUps"})
        if (own.contains(key))
            note[key] = own.at(key);
    for (const char *key : {"Exitirio", "ExitirioHosp", "ExitirioNpsCode", "ExitirioDateTime", "ExitirioStaff", "ExitirioAttending",
                            "ExitirioStatus", "ExitirioOperator", "ExitirioModified", "ExitirioCreator", "ExitirioCreated"})
        note[key] = textField(own, key);
    // Has to follow the loop above: the stay's own id and code replace whatever the saved note
    // held under these two keys.
    note["ExitirioHosp"] = id;
    note["ExitirioNpsCode"] = clinicText(h, "HospNpsCode");
    note["PatientIsForeigner"] = clinicText(pat, "IsForeignerId");
    note["Deleted"] = own.contains("Deleted") ? textField(own, "Deleted") : "ΟΧΙ";
    note["FoolDescription"] = room ? clinicText(*room, "RoomFloorDescription") : "";
    return note;
}

std::string Clinic::nameOnNote(const std::string &hospId) const
{
    const auto stored = notes.find(hospId);
    return stored == notes.end() ? std::string() : clinicText(stored->second, "Ονοματεπώνυμο στο ΝΠΣ");
}

Json Clinic::withCase(Json row, const std::string &hospId, std::initializer_list<std::pair<const char *, const char *>> keys) const
{
    const Json *h = hosp(hospId);
    // With an unknown stay the joined row is empty and the listed keys are still written, so a row
    // does not keep an old name from a stay that is gone.
    const Json joined = h ? hospRow(*h) : Json::object();
    // The pairs read as target and source: documentRow puts the stay's PatientName under
    // MedImagePatientName.
    for (const auto &[to, from] : keys)
        row[to] = textField(joined, from);
    return row;
}

Json Clinic::roomRow(const Json &r) const
{
    return withCase(r, clinicText(r, "Hosp"), {{"HospNpsCode", "HospNpsCode"}, {"ClinicName", "ClinicName"}, {"PatientName", "PatientName"}});
}

Json Clinic::documentRow(const Json &d) const
{
    return withCase(d, clinicText(d, "Hosp"),
                    {{"MedImagePatientName", "PatientName"}, {"MedImageHospNpsCode", "HospNpsCode"}, {"MedImageClinicName", "ClinicName"}});
}

Json Clinic::mednoteRow(const Json &n) const
{
    // A note without mednoteHosp reads as one without a stay, and its case fields come out blank.
    // The second attending doctor is filled from the stay's co-attending one.
    Json row = withCase(n, textOf(n.value("mednoteHosp", Json())),
                        {{"hospNpsCode", "HospNpsCode"}, {"patient", "HospPatient"}, {"patientName", "PatientName"},
                         {"hospAdmitionDate", "HospAdmitionDate"}, {"hospDischargeDate", "HospDischargeDate"},
                         {"hospAttendingDoctor", "HospAttendingDoctor"}, {"hospAttendingDoctorName", "AttendingDoctorName"},
                         {"hospCuratorDoctor", "HospCuratorDoctor"}, {"hospCuratorDoctorName", "CuratorDoctorName"},
                         {"hospAdmitionDoctor", "HospAdmitionDoctor"}, {"hospAdmitionDoctorName", "AdmitionDoctorName"},
                         {"hospFamilyDoctor", "HospFamilyDoctor"}, {"hospFamilyDoctorName", "FamilyDoctorName"},
                         {"hospSecondAttendingDoctor", "HospCoAttendingDoctor"},
                         {"hospSecondAttendingDoctorName", "CoAttendingDoctorName"},
                         {"hospInsurance", "HospInsurance"}, {"hospInsuranceName", "InsuranceName"}});
    return row;
}

std::vector<const Json *> Clinic::billedHosps() const
{
    // Pointers into hosps, good until a stay is added.
    std::vector<const Json *> out;
    for (const Json &h : hosps)
        if (!isDeleted(h) && !pending.count(clinicText(h, "Hosp")))
            out.push_back(&h);
    return out;
}

std::vector<const Json *> Clinic::billedVisits() const
{
    std::vector<const Json *> out;
    // Takes the visits that led to no stay; one with a stay is left to the billing of that stay.
    for (const Json &v : visits)
        if (clinicText(v, "hosp").empty())
            out.push_back(&v);
    return out;
}

Named Named::code(const char *key, const Json &items, const char *codeKey)
{
    // The check keeps a reference to items, so the list must outlive the Named; do not pass a
    // temporary. Without a codeKey the entries are themselves the values compared.
    return {key, Kind::code, [&items, codeKey](const std::string &code) {
                return std::any_of(items.begin(), items.end(), [&](const Json &item) { return (codeKey ? textField(item, codeKey) : textOf(item)) == code; });
            }};
}

Named Named::found(const char *key, std::function<bool(const std::string &)> holds) { return {key, Kind::code, std::move(holds)}; }

Named Named::stay(const char *key, const Clinic &clinic)
{
    // Asks the clinic when the check runs, not when it is made, so stays added in between are
    // found. The clinic must outlive the check.
    return found(key, [&clinic](const std::string &id) { return clinic.hosp(id) != nullptr; });
}

Named Named::visit(const char *key, const Clinic &clinic)
{
    return found(key, [&clinic](const std::string &id) { return clinic.visit(id) != nullptr; });
}

Named Named::caseCode(const char *key, const Clinic &clinic)
{
    // Goes through hospByNps, so a code with leading zeros is recognised, and so is one that just
    // a deleted stay holds.
    return found(key, [&clinic](const std::string &code) { return clinic.hospByNps(code) != nullptr; });
}

Named Named::staffEmail(const char *key, const Clinic &clinic)
{
    return found(key, [&clinic](const std::string &email) { return !clinic.staffNameOf(email).empty(); });
}

Named Named::staffName(const char *key, const Clinic &clinic)
{
    return found(key, [&clinic](const std::string &name) { return clinic.isStaffName(name); });
}

Named Named::day(const char *key)
{
    // Asks for a day that exists, not just the form of one: 31/02/2024 is turned down.
    return {key, Kind::day, [](const std::string &text) { return clinicDate(text).isValid(); }};
}

Named Named::time(const char *key) { return {key, Kind::time, clinicTimeOfDay}; }

WriteRefusal unnamedValue(const Json &after, const Json *before, const std::vector<Named> &values)
{
    // Checks run in the order given and the first failure is returned, so the order of the list
    // decides which message is seen.
    for (const Named &value : values) {
        const auto now = after.find(value.key);
        // A key that is not in the record passes, and so does a blank one below: these checks
        // judge a value that is given and do not ask for one.
        if (now == after.end())
            continue;
        const std::string text = textOf(*now);
        if (text.empty())
            continue;
        // A value left as it was passes even if its list no longer has it. A visit seen by doctor
        // 999, who is not on the staff list, can thus be saved with a new comment, while entering
        // 999 anew is refused.
        if (before && before->is_object())
            if (const auto was = before->find(value.key); was != before->end() && textOf(*was) == text)
                continue;
        if (value.names(text))
            continue;
        const std::string key = value.key;
        switch (value.kind) {
        case Named::Kind::day:
            return std::pair(key, "Το πεδίο \"" + key + "\" δεν είναι ημερομηνία: " + shownText(text));
        case Named::Kind::time:
            return std::pair(key, "Το πεδίο \"" + key + "\" δεν είναι ώρα: " + shownText(text));
        case Named::Kind::code:
            break;
        }
        return std::pair(key, "Άγνωστη τιμή του \"" + key + "\": " + shownText(text) + ".");
    }
    return std::nullopt;
}

Json visitAsWritten(const Json &visit)
{
    Json sent = Json::object();
    // Turns stored keys into the keys of a write, so that before and after can be compared under
    // the same names.
    for (const auto &[key, own] : kVisitWriteKeys)
        sent[key] = clinicText(visit, own);
    return sent;
}

namespace {
// The write's values under its own keys, laid over what it leaves as it was.
void clinicVisitValues(Json &into, const Json &body, bool keepOnEmpty, bool asStored)
{
    for (const auto &[key, own] : kVisitWriteKeys) {
        const auto it = body.find(key);
        // With keepOnEmpty a blank leaves the old value standing; without it a blank clears the
        // field. A key not sent leaves the field alone in both cases.
        if (it == body.end() || (keepOnEmpty && textOf(*it).empty()))
            continue;
        into[asStored ? own : key] = textOf(*it);
    }
}
} // namespace

void writeVisit(Json &visit, const Json &body, bool keepOnEmpty)
{
    // The values go in first and the dates are then put in form on the visit as a whole, so an
    // older date is brought in line even when the write does not send it.
    clinicVisitValues(visit, body, keepOnEmpty, true);
    // Stored as the backend writes its dates: a day alone is its midnight.
    visit["erDate"] = isoDateTime(clinicText(visit, "erDate"));
    // A birth date that cannot be read stays as written; visitWriteRefusal is where a new one of
    // that kind is refused.
    if (const std::string dob = isoDay(clinicText(visit, "erPatientDob")); !dob.empty())
        visit["erPatientDob"] = dob;
    visit["erModified"] = nowText("%Y-%m-%d %H:%M:%S");
}

WriteRefusal visitWriteRefusal(Clinic &clinic, const Json *stored, const Json &body, bool keepOnEmpty)
{
    const Json before = stored ? visitAsWritten(*stored) : Json::object();
    Json after = before;
    // Lays the write over a copy under the write's keys. keepOnEmpty has to be the same as in the
    // later writeVisit call, or the values checked would not be the ones stored.
    clinicVisitValues(after, body, keepOnEmpty, false);
    const Json &lookups = clinic.lookups, &enums = clinic.erEnums;
    // A new visit passes null for before, so each listed value it fills in is checked; for a
    // stored visit the unchanged ones pass.
    return unnamedValue(after, stored ? &before : nullptr,
                        {Named::stay("ERHosp", clinic),
                         Named::code("ERClinic", lookups.at("clinics"), "pk"), Named::code("ERDoctor", lookups.at("staffDoctors"), "pk"),
                         Named::code("ERFamilyDoctor", lookups.at("allDoctors"), "pk"),
                         Named::code("ERInsurance", lookups.at("insurances"), "pk"),
                         Named::code("EROutcome", enums.at("EROutcome"), "value"), Named::code("ERScannedOCR", enums.at("YesNo"), "value"),
                         Named::code("ERRemakePhoto", enums.at("YesNo"), "value"), Named::day("ERDate"), Named::day("ERPatientDOB"),
                         Named::time("ERExaminationTime")});
}

// Built from the stay's id, so two stays cannot share one: stay 4101 gets ΠΡΟΣΩΡ-4101.
std::string temporaryNps(const std::string &hospId) { return kTemporaryNps + hospId; }

WriteRefusal stayWriteRefusal(Clinic &clinic, const Json *before, const Json &after)
{
    // What the write changes: a key of the stay as it leaves it that it did not hold so before.
    const auto changed = [before, &after](const char *key) -> std::optional<std::string> {
        const auto now = after.find(key);
        // The contains test makes a key written for the first time count as changed even when its
        // value is blank.
        if (now == after.end() || (before && textField(*before, key) == textOf(*now) && before->contains(key)))
            return std::nullopt;
        return textOf(*now);
    };
    const auto refused = [](const std::string &key, const std::string &message) { return std::pair<std::string, std::string>(key, message); };
    // A changed patient must be in the register, and a blank one is refused too because the finder
    // turns it down. The visit below may be blank, as a stay need not come from one.
    if (const auto patient = changed("HospPatient"); patient && !clinic.patient(*patient))
        return refused("HospPatient", "Δεν βρέθηκε ο ασθενής \"" + shownText(*patient) + "\" (HospPatient).");
    if (const auto visit = changed("HospER"); visit && !visit->empty() && !clinic.visit(*visit))
        return refused("HospER", "Δεν βρέθηκε η επίσκεψη Τ.Ε.Π. \"" + shownText(*visit) + "\" (HospER).");
    // Taken from the same two tables hospRow reads, so a code accepted here is one for which a
    // reply can show its name.
    std::vector<Named> named;
    for (const auto &[shown, source] : kStayCodeNames)
        named.push_back(Named::code(source.second, clinic.lookups.at(source.first), "pk"));
    for (const auto &[shown, source] : kStayCodeDescriptions)
        named.push_back(Named::code(source.second, clinic.lookups.at("enums").at(source.first), "value"));
    for (const char *key : {"HospAdmitionDate", "HospScheduledDischargeDate", "HospDischargeDate"})
        named.push_back(Named::day(key));
    for (const char *key : {"HospAdmitionTime", "HospDischargeTime"})
        named.push_back(Named::time(key));
    if (WriteRefusal unnamed = unnamedValue(after, before, named))
        return unnamed;
    // One case code is one stay, as the national system and /discharge/<code>
    // read it: among the stays not deleted (one deleted as entered in error
    // leaves its code to the stay entered anew), checked when the code
    // changes or the stay is no longer deleted. A stay's code is never blanked.
    const auto nps = changed("HospNpsCode");
    const bool undeleted = before && clinic.isDeleted(*before) && !clinic.isDeleted(after);
    // A newly written code is kept as trimmed text so that the messages show it as typed; sameNps
    // does the reduction when codes are compared.
    const std::string code = nps ? trimmedText(*nps) : npsKey(textField(after, "HospNpsCode"));
    // Applies to a stored stay; a new one may come without a code, as before is then null.
    if (nps && code.empty() && before)
        return refused("HospNpsCode", "Ο κωδικός ΝΠΣ (HospNpsCode) μιας νοσηλείας δεν σβήνεται.");
    if ((nps || undeleted) && !code.empty() && !clinic.isDeleted(after)) {
        // Blank for a new stay, so that it is compared with the stored ones; for a stored stay its
        // own id keeps it from clashing with itself.
        const std::string id = before ? textField(*before, "Hosp") : std::string();
        // Refused when typed in, not when merely kept, so a stay that already has its temporary
        // code can still be saved or restored.
        if (nps && code.rfind(kTemporaryNps, 0) == 0)
            return refused("HospNpsCode", "Ο κωδικός ΝΠΣ (HospNpsCode) \"" + shownText(code) + "\" είναι προσωρινός: τον δίνει ο server.");
        // sameNps ignores leading zeros, so 0123 is refused while another stay holds 123.
        for (const Json &h : clinic.hosps)
            if (textField(h, "Hosp") != id && !clinic.isDeleted(h) && sameNps(textField(h, "HospNpsCode"), code))
                return refused("HospNpsCode", "Ο κωδικός ΝΠΣ (HospNpsCode) \"" + shownText(code) + "\" ανήκει ήδη στη νοσηλεία " +
                                                  textField(h, "Hosp") + ".");
    }
    return std::nullopt;
}

// ---- writing --------------------------------------------------------------------

long long Clinic::issueId(const std::string &kind, long long floor)
{
    // Without a ledger nothing can be added: an id made up here could be one already given.
    if (!_ids)
        throw std::logic_error("the clinic has no ledger of ids");
    return _ids->issue(kind, floor);
}

Json &Clinic::addPatient()
{
    _amkas.forget();
    // The id is issued while the record is being built, so if that throws nothing has been
    // appended. The reference returned leads into the list and is good until the next patient is
    // added.
    patients.push_back({{"Patient", std::to_string(issueId("Patient", _nextPatient))}, {"Deleted", "0"}});
    return patients.back();
}

Json &Clinic::addHosp()
{
    hosps.push_back({{"Hosp", std::to_string(issueId("Hosp", _nextHosp))}, {"Deleted", "0"}});
    return hosps.back();
}

Json &Clinic::addVisit()
{
    visits.push_back({{"er", std::to_string(issueId("ER", _nextVisit))}, {"deleted", ""}});
    return visits.back();
}

std::string Clinic::nextDocumentId() { return std::to_string(issueId("MedImage", _nextDocument)); }

Json &Clinic::add(Json &records, const char *key)
{
    // The id is stored as a number here, while patients, stays and visits hold theirs as text. The
    // floor is worked out from the records at the time of the call.
    records.push_back({{key, issueId(key, clinicNextKey(records, key))}, {"Deleted", "ΟΧΙ"}});
    return records.back();
}

Json &Clinic::addDebitNote(const std::string &hospId)
{
    Json &note = add(debitNotes, "NotePDF");
    note["Hosp"] = hospId;
    note["PDFLink"] = "";
    note["Created"] = nowText("%Y-%m-%d %H:%M:%S");
    return note;
}

void Clinic::askToTellFamilyDoctor(const std::string &hospId, const std::string &day)
{
    static const char *const reason = "Ενημέρωση για εξιτήριο";
    // A stay gets one such request, so calling again for the same discharge adds nothing.
    for (const Json &c : communications)
        if (clinicText(c, "Hosp") == hospId && clinicText(c, "communicationReason") == reason)
            return;
    const QDate from = clinicDate(day);
    // The day is tested before add is called, so text that is no date neither uses up an id nor
    // leaves a half-filled record.
    if (!from.isValid())
        return;
    Json &record = add(communications, "id");
    record["Hosp"] = hospId;
    record["communicationReason"] = reason;
    record["dateOfInstance"] = clinicS(from.toString(QStringLiteral("yyyy-MM-dd")));
    // Three days by the calendar: a discharge on 2024-03-30 is to be told by 2024-04-02.
    record["doUntilDate"] = clinicS(from.addDays(3).toString(QStringLiteral("yyyy-MM-dd")));
    for (const char *key : {"completedDate", "report", "communicationDone", "communicationDoneBy", "communicationWay", "docContactClimate"})
        record[key] = "";
}

Json Clinic::noteFor(const std::string &hospId)
{
    // Returns a copy, so changes to it do not reach the stored note.
    if (const auto it = notes.find(hospId); it != notes.end())
        return it->second;
    // The fresh note is not put into notes here. Until the caller saves it, another call for the
    // same stay issues another id.
    return Json{{"Exitirio", std::to_string(issueId("Exitirio", _nextNote))}, {"ExitirioCreated", nowText("%Y-%m-%d %H:%M:%S")}};
}

} // namespace devserver

// Pricing grid (W11): list, one record, update, and the screen's bootstrap.
// The sample pricings are made at start, dated over the 60 days before it,
// most of them in the clinic named by the client's clinic-name setting.

#include "clinic.h"
#include "grid_table.h"
#include "id_ledger.h"

#include <cstdio>
#include <ctime>

using namespace devserver;

#ifndef ORV_CLINIC_NAME
// Used when the build sets no clinic name. The route setup looks for a clinic of exactly this name
// in lookups.json; where none has it, the name is kept with the code 0.
#define ORV_CLINIC_NAME "Ορβάντα"
#endif

namespace {

// The list filter's LIKE keys.
const char *const kPricingLikeKeys[] = {"BillingName",           "PatientName",
                                        "PricingEponimiaPelati", "HospInsuranceName",
                                        "HospSecondInsuranceName", "HospAttendingDoctorName",
                                        "HospSecondAttendingDoctorName", "HospCuratorDoctorName",
                                        "HospAdmitionDoctorName", "ERPatientName"};
// The list filter's keys that carry a code, compared whole.
const char *const kPricingCodeKeys[] = {"PricingStatus", "PricingClinic", "PricingCompleted", "PricingOperator"};

// The row key of a filter or store key: "PatientName" → "patientName",
// "ERPatientName" → "erPatientName", "PricingER" → "pricingEr".
std::string pricingRowKey(const std::string &key)
{
    // Spelled out because lowering only the first letter would give "pricingER", a key the rows do
    // not have.
    if (key == "PricingER")
        return "pricingEr";
    // rfind with position 0 is a prefix test. Without this case "ERPatientName" would become
    // "eRPatientName".
    if (key.rfind("ER", 0) == 0)
        return "er" + key.substr(2);
    // An empty key stays empty. The cast keeps tolower defined for bytes above 127, which may be
    // negative as plain char.
    std::string out = key;
    if (!out.empty())
        out[0] = char(std::tolower((unsigned char)out[0]));
    return out;
}

// Amounts are kept as text, and stod throws on an empty or non-numeric one. Such a value counts as
// 0, so one unfilled row cannot stop the grand totals of the list.
double pricingAmount(const Json &row, const char *key)
{
    try {
        return std::stod(grid::text(row.value(key, Json(""))));
    } catch (...) {
        return 0.0;
    }
}

// The text form in which the rows keep amounts, two decimals: 657.5 becomes "657.50".
std::string pricingMoney(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// localtime_r fills the caller's own tm, so request threads do not share a static one. The result
// must fit 32 bytes with its terminator; the format used here gives 19 characters.
std::string pricingLocalTime(std::time_t t, const char *format)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// A row passes when no filled filter key rejects it, so an empty filter accepts any row. The
// caller must pass an object, since the keys are walked with items().
bool pricingMatches(const Json &row, const Json &filter)
{
    // Only the day is kept, so both bounds are inclusive: "2024-03-05 14:30:00" becomes
    // "2024-03-05" and still passes an upper bound of that day. Year-first texts compare in date
    // order.
    const std::string date = grid::text(row.value("pricingDate", Json(""))).substr(0, 10);
    for (const auto &[key, wanted] : filter.items()) {
        const std::string w = grid::text(wanted);
        if (wanted.is_null() || w.empty())
            continue;
        // The bounds have no row key of their own, hence the continue below. A bound that converts
        // to an empty text sets no limit.
        if (key == "PricingDateFrom" || key == "PricingDateTo") {
            const std::string bound = grid::isoFromUiDate(w);
            if (!bound.empty() && (key == "PricingDateFrom" ? date < bound : date > bound))
                return false;
            continue;
        }
        // A key the row lacks is compared as an empty text.
        const std::string have = grid::text(row.value(pricingRowKey(key), Json("")));
        bool isLike = false, isCode = false;
        for (const char *k : kPricingLikeKeys)
            isLike = isLike || key == k;
        for (const char *k : kPricingCodeKeys)
            isCode = isCode || key == k;
        if (isLike) {
            if (!likeText(have, w))
                return false;
        } else if (isCode) {
            // A clinic sent by name (the client's list lacked it) matches the name.
            const bool byName = key == "PricingClinic" && grid::text(row.value("pricingClinicNameValue", Json(""))) == w;
            if (have != w && !byName)
                return false;
        } else if (!holdsText(have, w)) {
            return false;
        }
    }
    return true;
}

// The parts of pricing.json and lookups.json that rows are made from. They are filled during route
// setup and not changed afterwards, which is why handlers may read them without the clinic's lock.
struct PricingSources {
    Json bootstrap;
    Json samples;
    Json clinics;
    Json insurances;
    Json doctors;
    Json staff;
};

// The index wraps round, so index 7 in a list of five takes item 2. The list must not be empty, as
// the remainder by zero is undefined.
std::string pricingPick(const Json &list, size_t i) { return grid::text(list.at(i % list.size())); }
std::string pricingPickName(const Json &list, size_t i) { return grid::text(list.at(i % list.size()).at("name")); }

// One sample pricing; a third of them lack the description keys, which the
// client then looks up from the codes.
Json pricingSample(const PricingSources &src, size_t i, std::time_t start, const Json &ownClinic)
{
    const Json &s = src.samples;
    const Json &statuses = src.bootstrap.at("enums").at("PricingStatus");
    const Json &yesNo = src.bootstrap.at("enums").at("YesNo");
    const Json &operators = src.bootstrap.at("staff");
    const long days = s.value("days", 60L);
    const long count = s.value("count", 150L);
    // Row i lies i/count of the period before the start, less up to three more hours. With 60 days
    // and 150 rows, row 75 is 30 days back plus 75 % 7 = 5 half hours. The rows are then 9.6 hours
    // apart before that shift, so a higher i is still an older row.
    const std::time_t when = start - std::time_t(86400.0 * double(days) * double(i) / double(count)) - std::time_t(i % 7) * 1800;
    // The route setup picks the clinic's name with the same i % size, so the two choices have to
    // stay alike.
    const Json &clinic = i % 5 == 4 ? src.clinics.at(i % src.clinics.size()) : ownClinic;
    const Json &status = statuses.at(i % statuses.size());
    // Dividing by 3 first makes the value change every three rows, while the status changes with
    // each row.
    const Json &completed = yesNo.at((i / 3) % yesNo.size());
    const Json &op = operators.at(i % operators.size());
    const std::string patient = pricingPick(s.at("surnames"), i * 7 + 3) + " " + pricingPick(s.at("givenNames"), i * 5 + 1);
    // Totals run from 180 to 2579.5. For i = 21: 21 * 137 = 2877, less 2400 is 477, so 180 + 477 +
    // 0.5 = 657.5.
    const double total = 180.0 + double((i * 137) % 2400) + 0.5 * double(i % 2);
    const double discount = i % 4 == 0 ? total * 0.1 : 0.0;
    // A paid row has paid exactly the total less its discount. For i = 8 the total is 1276 and the
    // discount 127.6, so a paid one shows 1148.40; other statuses show 50 or nothing.
    const double paid = status.at("value") == "PAID" ? total - discount : (i % 3 == 0 ? 50.0 : 0.0);
    const long id = 5001 + long(i);
    char amka[16];
    // The widths 2 + 2 + 2 + 5 give eleven digits, and the last part stays within 10000 to 99999.
    // Row 0 gets "01011010000".
    std::snprintf(amka, sizeof amka, "%02zu%02zu%02zu%05zu", 1 + i % 28, 1 + i % 12, 10 + i % 14, 10000 + i * 37 % 90000);
    Json row = Json::object();
    row["pricing"] = std::to_string(id);
    row["pricingDate"] = pricingLocalTime(when, "%Y-%m-%d %H:%M:%S");
    row["patientName"] = patient;
    row["patientAmka"] = amka;
    // Where the payer is the patient, both names must be the same text here: pricingBillClinicCase
    // tells the two cases apart by comparing them.
    row["billingName"] = i % 6 == 0 ? pricingPick(s.at("payers"), i) : patient;
    row["pricingEponimiaPelati"] = pricingPick(s.at("payers"), i * 3);
    row["pricingStatus"] = status.at("value");
    row["pricingClinic"] = grid::text(clinic.at("pk"));
    row["pricingCompleted"] = completed.at("value");
    row["pricingOperator"] = grid::text(op.at("pk"));
    if (i % 3 != 0) {
        row["pricingStatusDescription"] = status.at("description");
        row["pricingClinicName"] = clinic.at("name");
        row["pricingCompletedDescription"] = completed.at("description");
        row["pricingOperatorName"] = op.at("name");
    }
    // Which case it bills is the clinic's (pricingBillClinicCase).
    row["pricingHosp"] = i % 4 == 3 ? "" : "-";
    row["pricingEr"] = "";
    row["pricingModified"] = pricingLocalTime(when + 3600, "%Y-%m-%d %H:%M:%S");
    row["pricingComments"] = pricingPick(s.at("comments"), i);
    row["pricingRequestTotalAmount"] = pricingMoney(total);
    row["pricingRequestComments"] = pricingPick(s.at("requestComments"), i);
    row["hospNpsCode"] = "";
    row["hospInsuranceName"] = pricingPickName(src.insurances, i);
    row["hospSecondInsuranceName"] = i % 5 == 0 ? pricingPickName(src.insurances, i + 1) : "";
    row["hospAttendingDoctorName"] = pricingPickName(src.staff, i);
    row["hospSecondAttendingDoctorName"] = i % 2 ? pricingPickName(src.doctors, i) : "";
    row["hospCuratorDoctorName"] = pricingPickName(src.staff, i + 1);
    row["hospAdmitionDoctorName"] = pricingPickName(src.staff, i + 2);
    // Sample dates, three days and one day before the pricing. A row that bills a stay has both
    // replaced by the stay's own in pricingJoinStay.
    row["hospAdmitionDate"] = pricingLocalTime(when - 3 * 86400, "%Y-%m-%d %H:%M:%S");
    row["hospDischargeDate"] = pricingLocalTime(when - 86400, "%Y-%m-%d %H:%M:%S");
    row["erPatientName"] = i % 4 == 3 ? patient : "";
    row["erDate"] = i % 4 == 3 ? pricingLocalTime(when - 7200, "%Y-%m-%d %H:%M:%S") : "";
    row["totalAmount"] = pricingMoney(total);
    row["discountAmount"] = pricingMoney(discount);
    row["totalPayments"] = pricingMoney(paid);
    row["pricingCreditNoteTotals"] = pricingMoney(i % 9 == 0 ? 20.0 : 0.0);
    row["updateRecord"] = i % 10 == 0 ? "" : "1";
    row["markDeleted"] = i % 10 == 0 ? "" : "0";
    return row;
}

// The row names the stay, its patient and its doctors as the clinic has them.
void pricingJoinStay(Json &row, const Clinic &clinic, const Json &stay)
{
    // Each pair is the pricing row's key, then the key of the clinic's joined stay that fills it.
    static const std::pair<const char *, const char *> hospKeys[] = {
        {"hospNpsCode", "HospNpsCode"}, {"patientName", "PatientName"}, {"patientAmka", "PatientAMKA"},
        {"hospInsuranceName", "InsuranceName"}, {"hospSecondInsuranceName", "SecondaryInsuranceName"},
        {"hospAttendingDoctorName", "AttendingDoctorName"}, {"hospSecondAttendingDoctorName", "CoAttendingDoctorName"},
        {"hospCuratorDoctorName", "CuratorDoctorName"}, {"hospAdmitionDoctorName", "AdmitionDoctorName"}};
    const Json hosp = clinic.hospRow(stay);
    row["pricingHosp"] = textField(hosp, "Hosp");
    for (const auto &[to, from] : hospKeys)
        row[to] = textField(hosp, from);
    row["hospAdmitionDate"] = textField(hosp, "HospAdmitionDate") + " " + textField(hosp, "HospAdmitionTime");
    // A stay without a discharge day gets an empty text, not a lone space in front of a time.
    const std::string out = textField(hosp, "HospDischargeDate");
    row["hospDischargeDate"] = out.empty() ? "" : out + " " + textField(hosp, "HospDischargeTime");
}

// The pricing bills a hospitalization or an ER visit of the clinic: the row
// names it, its patient and its doctors as the clinic has them.
void pricingBillClinicCase(Json &row, const Clinic &clinic, size_t i)
{
    // Read before the case is joined, because joining overwrites patientName and the comparison at
    // the end needs the sample's names.
    const std::string billed = grid::text(row["billingName"]), patient = grid::text(row["patientName"]);
    // The "-" set by pricingSample only marks a row that bills a stay, and the join puts the real
    // code in its place. An empty text means an ER visit.
    if (!grid::text(row["pricingHosp"]).empty()) {
        // With fewer stays than rows the remainder starts again from the first, so several samples
        // may bill one stay. At least one stay is needed, and likewise one visit below.
        const auto hosps = clinic.billedHosps();
        pricingJoinStay(row, clinic, *hosps.at(i % hosps.size()));
    } else {
        const auto visits = clinic.billedVisits();
        const Json visit = clinic.visitRow(*visits.at(i % visits.size()));
        row["pricingEr"] = textField(visit, "er");
        row["erPatientName"] = textField(visit, "erPatientName");
        row["erDate"] = isoDay(textField(visit, "erDate")) + " " + textField(visit, "erDate").substr(11);
        // A visit without a patient name falls back to the name written on the visit itself.
        row["patientName"] = textField(visit, "patientName").empty() ? textField(visit, "erPatientName") : textField(visit, "patientName");
        row["patientAmka"] = textField(visit, "erAmka");
    }
    // A patient who pays their own bill stays the payer under the new name; a separate payer is
    // left alone.
    if (billed == patient)
        row["billingName"] = row["patientName"];
}

// A stay admitted to be priced gets its pricing record, open and still to
// be filled in by the billing clerk, once.
void pricingBillStay(Clinic &clinic, const Json &stay, const PricingSources &src, const Json &ownClinic)
{
    // No lock is taken here although clinic.pricings is read and extended, so whoever runs the
    // billers has to hold the clinic's mutex.
    const std::string hosp = textField(stay, "Hosp");
    // One pass does two jobs: it leaves if the stay already has a record, so a second call adds
    // nothing, and it finds the highest number in use. With records 5001 to 5150, issueId is given
    // 5151.
    long long next = 0;
    for (const Json &row : clinic.pricings) {
        if (grid::text(row.value("pricingHosp", Json(""))) == hosp)
            return;
        next = std::max(next, wholeNumber(grid::text(row.value("pricing", Json("")))));
    }
    // The first status of the list is the one a new record opens with, so the order of
    // PricingStatus in pricing.json matters.
    const Json &status = src.bootstrap.at("enums").at("PricingStatus").at(0);
    const std::string no = enumValue(src.bootstrap.at("enums").at("YesNo"), "ΟΧΙ");
    const std::string clinicCode = textField(stay, "HospClinic");
    // The client's own clinic is named unless the stay's code is found in the list.
    std::string clinicName = grid::text(ownClinic.at("name"));
    for (const Json &c : src.clinics)
        if (grid::text(c.at("pk")) == clinicCode)
            clinicName = grid::text(c.at("name"));
    const std::string now = pricingLocalTime(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
    Json row = Json::object();
    row["pricing"] = std::to_string(clinic.issueId("pricing", next + 1));
    row["pricingDate"] = now;
    // Must come before the next two lines, which copy the patient and the insurer that this call
    // fills in.
    pricingJoinStay(row, clinic, stay);
    row["billingName"] = row["patientName"];
    row["pricingEponimiaPelati"] = row["hospInsuranceName"];
    row["pricingStatus"] = status.at("value");
    row["pricingStatusDescription"] = status.at("description");
    row["pricingClinic"] = clinicCode;
    row["pricingClinicName"] = clinicName;
    row["pricingCompleted"] = no;
    row["pricingCompletedDescription"] = "ΟΧΙ";
    row["pricingOperator"] = "";
    row["pricingEr"] = "";
    row["erPatientName"] = "";
    row["erDate"] = "";
    row["pricingModified"] = now;
    for (const char *key : {"pricingComments", "pricingRequestComments"})
        row[key] = "";
    for (const char *key : {"pricingRequestTotalAmount", "totalAmount", "discountAmount", "totalPayments", "pricingCreditNoteTotals"})
        row[key] = pricingMoney(0.0);
    row["updateRecord"] = "1";
    row["markDeleted"] = "0";
    row["pricingClinicNameValue"] = clinicName;
    // Appending may move the array's rows, so a pointer got from pricingFind must not be used
    // across this call.
    clinic.pricings.push_back(std::move(row));
}

// The row as sent: without the server's own helper keys.
Json pricingReplyRow(const Json &row)
{
    // The copy matters: the stored row must keep the key, since pricingMatches reads it when a
    // clinic is sent by name.
    Json out = row;
    out.erase("pricingClinicNameValue");
    return out;
}

// Gives the first row with that value, as a pointer into the array itself: use it only under the
// clinic's lock and before anything is appended.
const Json *pricingFind(Json &records, const char *rowKey, const std::string &value)
{
    // Many rows hold an empty pricingEr or pricingHosp, so an empty value would otherwise find an
    // unrelated record.
    if (value.empty())
        return nullptr;
    for (const Json &row : records)
        if (grid::text(row.value(rowKey, Json(""))) == value)
            return &row;
    return nullptr;
}

} // namespace

// Setup runs in order: sources loaded, samples made and tied to clinic cases, the biller for later
// stays put in place, then the handlers registered. Samples and later records share
// clinic.pricings, guarded by the clinic's mutex.
DEVSERVER_ROUTES(pricing)
{
    struct State {
        PricingSources src;
        Json ownClinic;
    };
    // Shared because the biller and two of the handlers keep it after this function has returned.
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("pricing.json");
    const Json lookups = ctx.loadData("lookups.json");
    // The values follow the field order of PricingSources. The staff list starts empty and takes
    // only attending doctors below.
    state->src = PricingSources{data.at("bootstrap"), data.at("samples"), lookups.at("clinics"), lookups.at("insurances"),
                                lookups.at("doctors"), Json::array()};
    for (const Json &e : lookups.at("staffDoctors"))
        if (e.value("attending", false))
            state->src.staff.push_back(e);
    Json ownClinic = Json{{"pk", 0}, {"name", ORV_CLINIC_NAME}};
    for (const Json &c : state->src.clinics)
        if (grid::text(c.at("name")) == ORV_CLINIC_NAME)
            ownClinic = c;
    // Read once, so the samples are spaced from the same moment.
    const std::time_t start = std::time(nullptr);
    // The fallback of 150 must equal the one in pricingSample, which divides by the count to
    // spread the dates.
    const size_t count = size_t(state->src.samples.value("count", 150L));
    state->ownClinic = ownClinic;
    Clinic &clinic = Clinic::of(ctx);
    std::lock_guard clinicLock(clinic.mutex);
    for (size_t i = 0; i < count; ++i) {
        Json row = pricingSample(state->src, i, start, ownClinic);
        // Needs the finished sample, as it reads the names and the mark that pricingSample left.
        pricingBillClinicCase(row, clinic, i);
        // Set on each sample, also on those without pricingClinicName, so that a filter by clinic
        // name finds them too. A code other than the own clinic's means the sample took its clinic
        // from the list at this same index.
        row["pricingClinicNameValue"] = grid::text(ownClinic.at("pk")) == grid::text(row["pricingClinic"])
                                            ? ownClinic.at("name")
                                            : Json(grid::text(state->src.clinics.at(i % state->src.clinics.size()).at("name")));
        clinic.pricings.push_back(std::move(row));
    }
    // First, so that the stay's lines name the record they belong to.
    clinic.billers.insert(clinic.billers.begin(),
                          [state](Clinic &c, const Json &stay) { pricingBillStay(c, stay, state->src, state->ownClinic); });

    refuseAs(grid::refused, {"/pricing/list", "/pricing/detail", "/pricing"});
    // Done after the samples are stored, so that the next number is counted from them.
    ctx.ids->expect("pricing", grid::nextId(clinic.pricings, "pricing"));

    server.Get("/screen/w11/data", [state](const httplib::Request &, httplib::Response &res) {
        sendJson(res, 200, envelope(state->src.bootstrap));
    });

    server.Post("/pricing/list", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const PageAsked paging = pageAsked(*body, "Page", "PageSize", 50, 500);
        if (pagingRefused(req, res, paging))
            return;
        // A missing filter, or one that is not an object, becomes an empty object and lists all
        // pricings.
        const Json *f = grid::find(*body, "Filter");
        const Json filter = f && f->is_object() ? *f : Json::object();
        std::lock_guard lock(clinic.mutex);
        // Pointers into clinic.pricings, which hold because the lock is kept until the reply is
        // built.
        std::vector<const Json *> hits;
        // The sums cover all matches, not just the page: with 120 hits and pages of 50 they still
        // add up 120 rows.
        double total = 0, discount = 0, payments = 0, credit = 0;
        for (const Json &row : clinic.pricings) {
            if (!pricingMatches(row, filter))
                continue;
            hits.push_back(&row);
            total += pricingAmount(row, "totalAmount");
            discount += pricingAmount(row, "discountAmount");
            payments += pricingAmount(row, "totalPayments");
            credit += pricingAmount(row, "pricingCreditNoteTotals");
        }
        const bool ascending = !grid::descending(grid::text(body->value("OrderDir", Json("DESC"))));
        // The dates are year-first texts, so text order is time order; rows of the same second
        // keep their stored order. Reading a const row with [] requires the key to exist, and both
        // functions that make rows set pricingDate.
        std::stable_sort(hits.begin(), hits.end(), [ascending](const Json *a, const Json *b) {
            const std::string x = grid::text((*a)["pricingDate"]), y = grid::text((*b)["pricingDate"]);
            return ascending ? x < y : y < x;
        });
        Json rows = Json::array();
        const auto [first, last] = pageRows(paging, hits.size());
        for (std::size_t i = first; i < last; ++i)
            rows.push_back(pricingReplyRow(*hits[i]));
        sendJson(res, 200, grid::envelope(std::move(rows), {{"rowsTotal", (long long)hits.size()}, {"page", paging.page}, {"pageSize", paging.size},
                                                            {"grandTotalAmount", pricingMoney(total)},
                                                            {"grandDiscountAmount", pricingMoney(discount)},
                                                            {"grandTotalPayments", pricingMoney(payments)},
                                                            {"grandCreditNoteTotals", pricingMoney(credit)}}));
    });

    server.Post("/pricing/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json *f = grid::find(*body, "Filter");
        std::lock_guard lock(clinic.mutex);
        const Json *row = nullptr;
        // The keys are tried in this order and the first that finds a record wins. A pricing
        // number that finds nothing does not end the search if a stay or visit code was sent as
        // well.
        if (f && f->is_object())
            for (const char *key : {"Pricing", "PricingHosp", "PricingER"})
                if (!row && f->contains(key))
                    row = pricingFind(clinic.pricings, pricingRowKey(key).c_str(), grid::text((*f)[key]));
        // No match is still a 200 reply, with no rows and a rowsTotal of 0.
        Json rows = Json::array();
        if (row)
            rows.push_back(pricingReplyRow(*row));
        const long long found = row ? 1 : 0;
        sendJson(res, 200, grid::envelope(std::move(rows), {{"rowsTotal", found}}));
    });

    server.Post("/pricing", [state, &clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const Json *match = grid::find(*body, "Match");
        const Json *fields = grid::find(*body, "Data");
        // Both parts must be there as flat objects before the lock is taken; the code below
        // dereferences them unchecked. The paired name tells the client which part was wrong.
        for (const auto &[key, part] : {std::pair<const char *, const Json *>{"Match", match}, {"Data", fields}})
            if (!part || !part->is_object() || !keyNotScalar(*part).empty()) {
                sendRefused(req, res, wrongTypeMessage(key, "αντικείμενο με κείμενα"));
                return;
            }
        const std::string id = textField(*match, "Pricing");
        std::lock_guard lock(clinic.mutex);
        // The cast only undoes the const that pricingFind adds, since clinic.pricings itself can
        // be changed. Nothing is appended in this handler, so the pointer stays good to the end.
        Json *target = const_cast<Json *>(pricingFind(clinic.pricings, "pricing", id));
        if (!target) {
            // W11 only updates: an unknown pricing is refused, nothing is created.
            const std::string why = id.empty() ? "Δεν δόθηκε κωδικός τιμολόγησης." : "Δεν βρέθηκε η τιμολόγηση " + id + ".";
            // The refusal travels in the envelope's errors under status 200, unlike the wrong-type
            // refusal above.
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList(why)));
            return;
        }
        const Json &enums = state->src.bootstrap.at("enums");
        // What the record would name is the clinic's: its stay or visit, its
        // clinic, its status and whether it is completed; a value the update
        // leaves as it was is not judged again. Nothing is stored otherwise.
        Json stored = Json::object();
        // The old values of the sent keys, under the names the request uses: the row's
        // "pricingClinic" is kept as "PricingClinic". This allows a like-for-like comparison, and
        // the clinic check further down needs the old code after the row has been overwritten.
        for (const auto &[key, value] : fields->items())
            if (const Json *own = grid::find(*target, pricingRowKey(key)))
                stored[key] = *own;
        if (const WriteRefusal refusal = unnamedValue(
                *fields, &stored,
                {Named::stay("PricingHosp", clinic), Named::visit("PricingER", clinic),
                 Named::code("PricingClinic", state->src.clinics, "pk"), Named::code("PricingStatus", enums.at("PricingStatus"), "value"),
                 Named::code("PricingCompleted", enums.at("YesNo"), "value")})) {
            sendRefused(req, res, refusal->second);
            return;
        }
        for (const auto &[key, value] : fields->items()) {
            // The record's number identifies it and must not change through an update. The rows
            // keep the patient under patientName, so PricingPatientName would only add a stray
            // key.
            if (key == "Pricing" || key == "PricingPatientName")
                continue;
            (*target)[pricingRowKey(key)] = grid::text(value);
        }
        (*target)["pricingStatusDescription"] = enumDescription(enums.at("PricingStatus"), grid::text((*target)["pricingStatus"]));
        (*target)["pricingCompletedDescription"] = enumDescription(enums.at("YesNo"), grid::text((*target)["pricingCompleted"]));
        // The clinic's name follows a code the update changes, none for none.
        if (const Json *sent = grid::find(*fields, "PricingClinic"); sent && grid::text(*sent) != textField(stored, "PricingClinic")) {
            // Stays empty when the new code is empty or in no clinic of the list, which clears
            // both stored names.
            std::string clinicName;
            for (const Json &c : state->src.clinics)
                if (grid::text(c.at("pk")) == grid::text(*sent))
                    clinicName = grid::text(c.at("name"));
            (*target)["pricingClinicName"] = clinicName;
            (*target)["pricingClinicNameValue"] = clinicName;
        }
        (*target)["pricingModified"] = pricingLocalTime(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
        // The row goes back as it now stands, with the descriptions and the modified time worked
        // out here, so the client need not ask for it again.
        sendJson(res, 200, grid::envelope(Json::array({pricingReplyRow(*target)}), {{"rowsTotal", 1}, {"targetPricing", id}}));
    });
}

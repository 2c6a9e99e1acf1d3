// Pricing-line grid (W111): list, one line, the four write modes, and the
// screen's bootstrap. The sample lines are made at start, dated over the 30
// days before it, with their codes taken from the bootstrap's own lists
// (recipients are staff members), some deleted and some under arbitration.

#include "clinic.h"
#include "grid_table.h"
#include "id_ledger.h"

#include <ctime>

using namespace devserver;

namespace {

// The list filter's LIKE keys: "%" is the wildcard.
const char *const kPricingDetailLikeKeys[] = {
    "pricingDetailRecipientName",          "pricingDetailRealRecipientName",   "pricingDetailServiceDescription",
    "pricingDetailStatusDescription",      "pricingDetailNotValidDescription", "pricingDetailTypeOfPayDescription",
    "pricingDetailPriceCategoryDescription", "hospPatientName",                "hospInsuranceName",
    "hospAttendingDoctorName",             "hospSecondAttendingDoctorName",    "hospFamilyDoctorName",
    "pricingClinicName",                   "pricingErPatientName",             "arbitrationOutcomeDescription"};

// Date windows: the filter key's stem and the row key it bounds.
const char *const kPricingDetailWindows[][2] = {
    {"pricingDetailDate", "pricingDetailDate"},
    {"pricingDetailCollectionDate", "pricingDetailCollectionDate"},
    {"pricingDate", "pricingDate"},
    {"paymentNotificationDateTime", "paymentNotificationDateTime"},
};

// Keys compared whole: codes, ids and the deleted mark.
const char *const kPricingDetailExactKeys[] = {
    "pricingDetail",          "pricing",                "hosp",                        "pricingDetailRecipient",
    "pricingDetailRealRecipient", "pricingDetailStatus", "pricingDetailNotValid",      "pricingDetailTypeOfPay",
    "pricingDetailPriceCategory", "hospInsurance",       "hospAttendingDoctor",        "hospSecondAttendingDoctor",
    "hospFamilyDoctor",       "pricingClinic",          "arbitrationOutcome",          "deleted"};

// The array reaches this as a bare pointer, so the length travels beside it; callers pass
// std::size of the same table. The comparison is by content and case-sensitive.
bool pricingDetailIsOneOf(const char *const *keys, size_t count, const std::string &key)
{
    for (size_t i = 0; i < count; ++i)
        if (key == keys[i])
            return true;
    return false;
}

// Formats local time through a tm of its own, because localtime_r, unlike localtime, shares no
// buffer between request threads. The longest format used here gives 19 characters; strftime's
// result is not tested, so a format that could pass 31 characters needs a larger buf.
std::string pricingDetailLocal(std::time_t t, const char *format)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// A date bound of either form the client sends ("dd/MM/yyyy" from the
// default filter, "yyyy-MM-dd" from the panel) as "yyyy-MM-dd"; "" otherwise.
std::string pricingDetailBound(const std::string &text)
{
    // The length test comes first so that positions 4 and 7 exist. Any time part is cut off:
    // "2024-03-05T10:00" becomes "2024-03-05". Only the dashes are tested, not the digits around
    // them.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-')
        return text.substr(0, 10);
    return grid::isoFromUiDate(text);
}

// Whether a filter key is a window bound ("…From"/"…To") and of which row key.
bool pricingDetailWindow(const std::string &key, std::string &rowKey, bool &from)
{
    // rowKey and from are written only on a match, so the caller may read them only after a true
    // result. "pricingDateTo", for example, gives rowKey "pricingDate" and from false.
    for (const auto &w : kPricingDetailWindows) {
        const std::string stem = w[0];
        if (key == stem + "From" || key == stem + "To") {
            rowKey = w[1];
            from = key == stem + "From";
            return true;
        }
    }
    return false;
}

// Filters are joined by AND: the first one that fails rejects the line, and an empty filter object
// accepts every line. Each key is tried as a date window first, then as a LIKE key, then as an
// exact key, and what is left goes to holdsText.
bool pricingDetailMatches(const Json &row, const Json &filters)
{
    for (const auto &[key, wanted] : filters.items()) {
        const std::string w = grid::text(wanted);
        // A cleared field on the panel arrives as empty text and must not narrow the list. It
        // follows that a filter cannot ask for lines whose value is blank.
        if (w.empty())
            continue;
        std::string rowKey;
        bool from = false;
        if (pricingDetailWindow(key, rowKey, from)) {
            const std::string bound = pricingDetailBound(w);
            // Both sides are cut to the day, which makes a "To" bound include its whole day: a
            // line of "2024-03-05T18:30:00" under a bound of "2024-03-05" compares as equal and
            // stays. Plain text order is date order for yyyy-MM-dd.
            const std::string date = grid::text(row.value(rowKey, Json(""))).substr(0, 10);
            // A bound that pricingDetailBound cannot read is passed over, as if it had not been
            // sent.
            if (bound.empty())
                continue;
            // A line without the date fails either bound, so uncollected lines drop out as soon as
            // a collection window is set.
            if (date.empty() || (from ? date < bound : date > bound))
                return false;
            continue;
        }
        // find tells a key the line lacks from one it holds blank. For the LIKE and exact keys a
        // missing key counts as empty text, so an exact filter, whose wanted value is never empty
        // here, rejects such a line.
        const Json *have = grid::find(row, key);
        const std::string h = have ? grid::text(*have) : std::string();
        if (pricingDetailIsOneOf(kPricingDetailLikeKeys, std::size(kPricingDetailLikeKeys), key)) {
            if (!likeText(h, w))
                return false;
        } else if (pricingDetailIsOneOf(kPricingDetailExactKeys, std::size(kPricingDetailExactKeys), key)) {
            if (h != w)
                return false;
        } else if (!have) {
            continue; // a filter the lines do not carry
        } else if (!holdsText(h, w)) {
            return false;
        }
    }
    return true;
}

// Both parts of the data file, read once at start and only read afterwards. The bootstrap is sent
// to the screen and also supplies the codes and names of the lines; the samples feed the made
// lines, and their services also price the lines of newly billed stays.
struct PricingDetailSources {
    Json bootstrap;
    Json samples;
};

// Wraps around the list, so any index is good: index 6 in a list of four picks entry 2. The list
// must not be empty, since the remainder by zero is undefined. The result refers into the list and
// lives no longer than it.
const Json &pricingDetailPick(const Json &list, size_t i) { return list.at(i % list.size()); }

// The description of an enumeration's value, "" when it has none.
std::string pricingDetailEnumText(const Json &bootstrap, const char *name, const std::string &value)
{
    // An enumeration missing from the bootstrap is treated as an empty list, but a bootstrap
    // without "enums" makes at throw.
    return enumDescription(bootstrap.at("enums").value(name, Json::array()), value);
}

// Compares keys as text, so a pk stored as a number matches a code kept as text. The first match
// wins, and an unknown or blank code gives an empty name.
std::string pricingDetailLookupName(const Json &bootstrap, const char *list, const std::string &pk)
{
    for (const Json &e : bootstrap.value(list, Json::array()))
        if (grid::text(e.at("pk")) == pk)
            return grid::text(e.at("name"));
    return {};
}

// Every description key follows its code, as the backend's view does.
void pricingDetailDescribe(Json &row, const Json &bootstrap)
{
    // A key the row lacks reads as blank text, so a partly filled row can be described too. The
    // codes must be in the row before this runs; names already there, including those a client
    // sent, are overwritten.
    const auto code = [&row](const char *key) { return grid::text(row.value(key, Json(""))); };
    row["pricingDetailRecipientName"] = pricingDetailLookupName(bootstrap, "staff", code("pricingDetailRecipient"));
    row["pricingDetailRealRecipientName"] = pricingDetailLookupName(bootstrap, "staff", code("pricingDetailRealRecipient"));
    row["pricingDetailMailerName"] = pricingDetailLookupName(bootstrap, "mailers", code("pricingDetailMailer"));
    row["pricingDetailStatusDescription"] = pricingDetailEnumText(bootstrap, "PricingStatus", code("pricingDetailStatus"));
    row["pricingDetailNotValidDescription"] = pricingDetailEnumText(bootstrap, "YesNo", code("pricingDetailNotValid"));
    row["pricingDetailTypeOfPayDescription"] = pricingDetailEnumText(bootstrap, "TypeOfPay", code("pricingDetailTypeOfPay"));
    row["pricingDetailPriceCategoryDescription"] =
        pricingDetailEnumText(bootstrap, "PriceCategory", code("pricingDetailPriceCategory"));
}

// Builds line i from i and the start time alone, so the same data and start give the same lines.
// The different strides and offsets keep the lists from moving in step, which varies the
// combinations. The lists picked from must not be empty. The stay's id and code are absent until
// pricingDetailJoinCase adds them.
Json pricingDetailSample(const PricingDetailSources &src, size_t i, std::time_t start)
{
    const Json &s = src.samples;
    const Json &b = src.bootstrap;
    const Json &enums = b.at("enums");
    const long days = s.value("days", 30L);
    const long count = s.value("count", 200L);
    const std::time_t when = start - std::time_t(86400.0 * double(days) * double(i) / double(count)) - std::time_t(i % 9) * 1200;
    const Json &service = pricingDetailPick(s.at("services"), i * 3 + 1);
    const Json &recipient = pricingDetailPick(b.at("staff"), i);
    // Every fifth line names the next staff member as the real recipient, so that the two
    // recipient columns can differ; on the others they are the same person.
    const Json &realRecipient = pricingDetailPick(b.at("staff"), i % 5 == 0 ? i + 1 : i);
    const Json &operatorStaff = pricingDetailPick(b.at("staff"), i + 2);
    const Json &status = pricingDetailPick(enums.at("PricingStatus"), i / 2);
    const Json &typeOfPay = pricingDetailPick(enums.at("TypeOfPay"), i);
    const Json &category = pricingDetailPick(enums.at("PriceCategory"), i / 3);
    const Json &notValid = pricingDetailPick(enums.at("YesNo"), i % 11 == 0 ? 0 : 1);
    const Json &insurance = pricingDetailPick(b.at("insurances"), i);
    const Json &clinic = pricingDetailPick(b.at("clinics"), i / 4);
    const Json &attending = pricingDetailPick(b.at("doctors"), i);
    const Json &second = pricingDetailPick(b.at("doctors"), i + 3);
    const Json &family = pricingDetailPick(b.at("doctors"), i + 5);
    const Json &mailer = pricingDetailPick(b.at("mailers"), i);
    const size_t caseNo = i / 3;
    // Chosen by case and not by line, so the lines of a case agree on the name. The start loop's
    // pricingDetailJoinCase then replaces it with the patient of the stay.
    const std::string patient = grid::text(pricingDetailPick(s.at("surnames"), caseNo * 7 + 3)) + " " +
                                grid::text(pricingDetailPick(s.at("givenNames"), caseNo * 5 + 1));
    const long quantity = 1 + long(i % 4);
    const double price = service.value("price", 10.0);
    const double total = price * double(quantity);
    const bool arbitration = i % 7 == 3;
    // Decides the payment fields together: a paid line has receipt numbers, a collection date, a
    // notification time and its total transferred, while any other has these blank or zero and its
    // whole total as the difference.
    const bool collected = status.value("value", "") == "PAID";
    Json row = Json::object();
    row["pricingDetail"] = 70001 + long(i);
    row["pricingDetailDate"] = pricingDetailLocal(when, "%Y-%m-%dT%H:%M:%S");
    row["pricingDetailRecipient"] = recipient.at("pk");
    row["pricingDetailRealRecipient"] = realRecipient.at("pk");
    row["pricingDetailOperator"] = operatorStaff.at("pk");
    row["pricingDetailOperatorName"] = operatorStaff.at("name");
    row["pricingDetailMailer"] = i % 3 == 0 ? mailer.at("pk") : Json(nullptr);
    row["pricingDetailStatus"] = status.at("value");
    row["pricingDetailNotValid"] = notValid.at("value");
    row["pricingDetailTypeOfPay"] = typeOfPay.at("value");
    row["pricingDetailPriceCategory"] = category.at("value");
    row["pricingDetailMedicalAction"] = service.at("medicalAction");
    row["pricingDetailMedicalActionDescription"] =
        pricingDetailEnumText(b, "MedicalAction", grid::text(service.at("medicalAction")));
    row["pricingDetailQuantity"] = quantity;
    row["pricingDetailPrice"] = price;
    row["pricingDetailTotal"] = total;
    row["pricingDetailReceiptNo"] = collected ? "ΑΠΥ-" + std::to_string(4100 + i) : "";
    row["pricingDetailRecipientReceiptNo"] = collected ? "ΠΑΡ-" + std::to_string(900 + i) : "";
    // Two days after the charge, but never later than start: a line made one day before start
    // would otherwise be collected tomorrow.
    row["pricingDetailCollectionDate"] = collected ? pricingDetailLocal(std::min(when + 2 * 86400, start), "%Y-%m-%d") : "";
    row["pricingDetailComments"] = pricingDetailPick(s.at("comments"), i);
    row["pricingDetailService"] = service.at("code");
    row["pricingDetailServiceDescription"] = service.at("description");
    row["pricing"] = 801 + long(caseNo);
    // The pricing is put an hour before its line, so a line of 00:30 has the previous day as its
    // pricing date.
    row["pricingDate"] = pricingDetailLocal(when - 3600, "%Y-%m-%d");
    row["hospInsurance"] = insurance.at("pk");
    row["hospInsuranceName"] = insurance.at("name");
    row["hospAttendingDoctor"] = attending.at("pk");
    row["hospAttendingDoctorName"] = attending.at("name");
    row["hospSecondAttendingDoctor"] = second.at("pk");
    row["hospSecondAttendingDoctorName"] = second.at("name");
    row["hospFamilyDoctor"] = family.at("pk");
    row["hospFamilyDoctorName"] = family.at("name");
    row["pricingClinic"] = clinic.at("pk");
    row["pricingClinicName"] = clinic.at("name");
    row["pricingErPatientName"] = patient;
    row["paymentNotificationDateTime"] = collected ? pricingDetailLocal(std::min(when + 86400, start), "%Y-%m-%dT%H:%M:%S") : "";
    const Json &outcome = pricingDetailPick(enums.at("ArbitrationDetailOutcome"), i);
    row["arbitrationCount"] = arbitration ? 1 + long(i % 2) : 0;
    row["arbitrationOutcome"] = arbitration ? outcome.at("value") : Json("");
    row["arbitrationOutcomeDescription"] = arbitration ? outcome.at("description") : Json("");
    row["moneyTransferTotal"] = collected ? total : 0.0;
    row["pricingTotalForPricing"] = total * 3.0;
    row["accountingDifference"] = collected ? 0.0 : total;
    row["deleted"] = i % 13 == 6 ? "ΝΑΙ" : "ΟΧΙ";
    // Runs once all the codes are set, since the descriptions are looked up from them.
    pricingDetailDescribe(row, b);
    return row;
}

// A line is a charge of one of the clinic's hospitalizations: it names the
// case, its code and its patient as the clinic has them.
void pricingDetailJoinCase(Json &row, const Clinic &clinic, const Json &stay)
{
    // The stay's id must be numeric text, because stoll throws on anything else. A blank patient
    // id is stored as null instead, so it never reaches stoll. Clinic data is read without locking
    // here; the start loop and the write route hold clinic.mutex around their calls.
    const Json hosp = clinic.hospRow(stay);
    row["hosp"] = std::stoll(textField(hosp, "Hosp"));
    row["hospNpsCode"] = textField(hosp, "HospNpsCode");
    const std::string patient = textField(hosp, "HospPatient");
    row["hospPatient"] = patient.empty() ? Json(nullptr) : Json(std::stoll(patient));
    row["hospPatientName"] = textField(hosp, "PatientName");
    row["pricingErPatientName"] = textField(hosp, "PatientName");
}

// A written line names its stay by the NPS code typed, or by its id.
void pricingDetailJoinWritten(Json &row, const Clinic &clinic)
{
    // The code is tried before the id, so when both name stays the code wins and "hosp" is
    // rewritten to match it. If neither finds a stay, the row keeps the values it came with.
    const Json *stay = clinic.hospByNps(textField(row, "hospNpsCode"));
    if (!stay)
        stay = clinic.hosp(textField(row, "hosp"));
    if (stay)
        pricingDetailJoinCase(row, clinic, *stay);
}

// Why a written line names no stay of the clinic ("" when it names one, or
// none at all): a line is a charge of the stay its code or id names.
std::string pricingDetailUnknownStay(const Clinic &clinic, const Json &body)
{
    // Keeps the order of pricingDetailJoinWritten: once a code is given, it alone is judged and
    // the id is not looked at. An unknown code is therefore refused even beside a good id.
    const std::string code = grid::textOr(body, "hospNpsCode", ""), id = grid::textOr(body, "hosp", "");
    if (!code.empty() && !clinic.hospByNps(code))
        return "Δεν βρέθηκε νοσηλεία με κωδικό ΝΠΣ \"" + code + "\".";
    if (code.empty() && !id.empty() && !clinic.hosp(id))
        return "Δεν βρέθηκε η νοσηλεία \"" + id + "\".";
    return {};
}

// Why a written line is refused for a value no line holds ("" when it is
// taken): every value is a text or a number, amounts are numbers and the
// quantity a whole number.
std::string pricingDetailValueRefusal(const Json &body)
{
    // The check on value types comes first, so the tests below deal with plain values.
    if (const std::string key = keyNotScalar(body); !key.empty())
        return wrongTypeMessage(key, "κείμενο ή αριθμός");
    // An amount may be a number, null or empty text. Digits sent as text, such as "12.5", are
    // refused, which keeps prices and totals sortable as numbers.
    for (const char *key : {"pricingDetailPrice", "pricingDetailTotal"})
        if (const Json *v = grid::find(body, key); v && !v->is_number() && !v->is_null() && *v != "")
            return std::string("Μη αριθμητική τιμή στο \"") + key + "\".";
    if (const Json *v = grid::find(body, "pricingDetailQuantity"); v && !wholeNumberOrBlank(*v))
        return "Η ποσότητα (\"pricingDetailQuantity\") δεν είναι ακέραιος αριθμός: " + shownText(grid::text(*v)) + ".";
    return {};
}

// Why a line as a write leaves it (after; as stored, before, none for a new
// one) is refused for a value the screen cannot name ("" when it names every
// value it changes): its recipients are of the staff the screen offers, its
// mail one of its mails, its status, validity, payment and price category
// values of their enumerations, and its dates days.
std::string pricingDetailUnnamed(const Json &after, const Json *before, const Json &bootstrap)
{
    const Json &enums = bootstrap.at("enums");
    // Each code entry gives the line's key, the list that offers its values and the field that
    // holds them there: "pk" for staff and mailers, "value" for enumerations. The row passed as
    // before is what lets values that the write leaves alone be told from those it changes.
    const WriteRefusal refusal = unnamedValue(after, before,
                                              {Named::code("pricingDetailRecipient", bootstrap.at("staff"), "pk"),
                                               Named::code("pricingDetailRealRecipient", bootstrap.at("staff"), "pk"),
                                               Named::code("pricingDetailMailer", bootstrap.at("mailers"), "pk"),
                                               Named::code("pricingDetailStatus", enums.at("PricingStatus"), "value"),
                                               Named::code("pricingDetailNotValid", enums.at("YesNo"), "value"),
                                               Named::code("pricingDetailTypeOfPay", enums.at("TypeOfPay"), "value"),
                                               Named::code("pricingDetailPriceCategory", enums.at("PriceCategory"), "value"),
                                               Named::day("pricingDetailDate"), Named::day("pricingDetailCollectionDate")});
    return refusal ? refusal->second : std::string();
}

// A code of the stay as the lines keep it: the number it is, or null.
Json pricingDetailCode(const Json &stay, const char *key)
{
    // The fallback of -1 marks a text that holds no code, and any negative number is stored as
    // null.
    const long long code = wholeNumber(textField(stay, key), -1);
    return code < 0 ? Json(nullptr) : Json(code);
}

// A stay admitted to be priced gets three open lines, once: its days of
// care to the attending doctor, the ER examination to the admitting doctor
// and the laboratory tests to the curator.
void pricingDetailBillStay(Clinic &clinic, const Json &stay, const PricingDetailSources &src)
{
    // Any line that already names the stay ends the work here, a deleted or hand-written one
    // included, so calling this twice for one stay adds nothing the second time.
    const std::string id = textField(stay, "Hosp");
    for (const Json &line : clinic.billingLines)
        if (grid::text(line.value("hosp", Json())) == id)
            return;
    // Stays blank when the stay has no pricing record, and the lines then carry a null pricing.
    // With several records the last one is used, as the loop does not stop at a match.
    std::string pricing;
    for (const Json &record : clinic.pricings)
        if (grid::text(record.value("pricingHosp", Json(""))) == id)
            pricing = grid::text(record.value("pricing", Json("")));
    const Json joined = clinic.hospRow(stay);
    const Json &enums = src.bootstrap.at("enums");
    // Pairs the code of a service with the stay's key for the doctor who is paid for it. The
    // price, description and medical action come from the samples' services, matched on this code.
    static const std::pair<const char *, const char *> work[] = {
        {"ΝΟΣ", "HospAttendingDoctor"}, {"ΕΠΕ", "HospAdmitionDoctor"}, {"ΕΡΓ", "HospCuratorDoctor"}};
    for (const auto &[serviceCode, doctor] : work) {
        const Json *service = nullptr;
        for (const Json &s : src.samples.at("services"))
            if (grid::text(s.at("code")) == serviceCode)
                service = &s;
        // A service missing from the data costs only its own line; the others are still made.
        if (!service)
            continue;
        const double price = service->value("price", 0.0);
        Json row = Json::object();
        // Worked out anew on each pass, after the previous line has been added to billingLines, so
        // the number offered takes that line into account.
        row["pricingDetail"] = clinic.issueId("pricingDetail", grid::nextId(clinic.billingLines, "pricingDetail"));
        row["pricingDetailDate"] = pricingDetailLocal(std::time(nullptr), "%Y-%m-%dT%H:%M:%S");
        // The doctor's code serves as the recipient, and pricingDetailDescribe later looks it up
        // among the staff. A code that no staff entry has as its pk leaves the recipient's name
        // blank.
        row["pricingDetailRecipient"] = pricingDetailCode(stay, doctor);
        row["pricingDetailRealRecipient"] = pricingDetailCode(stay, doctor);
        row["pricingDetailOperator"] = nullptr;
        row["pricingDetailOperatorName"] = "";
        row["pricingDetailMailer"] = nullptr;
        // Status, payment type and price category start at the first entry of their enumerations,
        // so the order in the data decides the defaults, and an empty enumeration makes at throw.
        // The validity value is found by its text instead.
        row["pricingDetailStatus"] = enums.at("PricingStatus").at(0).at("value");
        row["pricingDetailNotValid"] = enumValue(enums.at("YesNo"), "ΟΧΙ");
        row["pricingDetailTypeOfPay"] = enums.at("TypeOfPay").at(0).at("value");
        row["pricingDetailPriceCategory"] = enums.at("PriceCategory").at(0).at("value");
        row["pricingDetailMedicalAction"] = service->at("medicalAction");
        row["pricingDetailMedicalActionDescription"] = pricingDetailEnumText(src.bootstrap, "MedicalAction", grid::text(service->at("medicalAction")));
        row["pricingDetailQuantity"] = 1;
        row["pricingDetailPrice"] = price;
        row["pricingDetailTotal"] = price;
        for (const char *key : {"pricingDetailReceiptNo", "pricingDetailRecipientReceiptNo", "pricingDetailCollectionDate", "pricingDetailComments",
                                "paymentNotificationDateTime", "arbitrationOutcome", "arbitrationOutcomeDescription"})
            row[key] = "";
        row["pricingDetailService"] = service->at("code");
        row["pricingDetailServiceDescription"] = service->at("description");
        row["pricing"] = pricing.empty() ? Json(nullptr) : Json(wholeNumber(pricing));
        row["pricingDate"] = pricingDetailLocal(std::time(nullptr), "%Y-%m-%d");
        // Reads as the line's key, then the stay's key for the code, then the joined row's key for
        // the name. "pricingClinic" takes HospClinic from the stay, and "pricingClinicName" takes
        // ClinicName from the joined row.
        static const std::pair<const char *, std::pair<const char *, const char *>> codes[] = {
            {"hospInsurance", {"HospInsurance", "InsuranceName"}}, {"hospAttendingDoctor", {"HospAttendingDoctor", "AttendingDoctorName"}},
            {"hospSecondAttendingDoctor", {"HospCoAttendingDoctor", "CoAttendingDoctorName"}},
            {"hospFamilyDoctor", {"HospFamilyDoctor", "FamilyDoctorName"}}, {"pricingClinic", {"HospClinic", "ClinicName"}}};
        for (const auto &[to, from] : codes) {
            row[to] = pricingDetailCode(stay, from.first);
            row[std::string(to) + "Name"] = textField(joined, from.second);
        }
        row["arbitrationCount"] = 0;
        row["moneyTransferTotal"] = 0.0;
        row["pricingTotalForPricing"] = price;
        // Nothing has been transferred yet, so the whole price is still the difference.
        row["accountingDifference"] = price;
        row["deleted"] = "ΟΧΙ";
        pricingDetailDescribe(row, src.bootstrap);
        // Sets "hosp", the key that the check at the top of this function looks for. Without it
        // the stay would be billed again on the next call.
        pricingDetailJoinCase(row, clinic, stay);
        clinic.billingLines.push_back(std::move(row));
    }
}

// The page of lines a list body asks for.
Json pricingDetailPage(const Json &lines, const Json &body, const PageAsked &paging)
{
    // The paging, ordering and user keys are listed here because they steer the request and are
    // not conditions on a line.
    const Json filters = grid::filtersOf(body, {"page", "pageSize", "orderBy", "orderDir", "ActiveUser"});
    // Holds pointers into the lines, so sorting moves no rows and only the page asked for is
    // copied. The lines must not change until the page is built, which is why the list route keeps
    // clinic.mutex for the whole call.
    std::vector<const Json *> hits;
    for (const Json &row : lines)
        if (pricingDetailMatches(row, filters))
            hits.push_back(&row);
    // Without an order in the body the newest charges come first.
    const std::string orderBy = grid::text(body.value("orderBy", Json("pricingDetailDate")));
    const bool ascending = !grid::descending(grid::text(body.value("orderDir", Json("DESC"))));
    // Lines that tie keep their order in billingLines, so a line does not move between pages from
    // one request to the next while the data is unchanged. Descending order swaps the operands
    // instead of negating the result, because two equal lines must both compare as false.
    std::stable_sort(hits.begin(), hits.end(), [&](const Json *a, const Json *b) {
        const Json *x = grid::find(*a, orderBy);
        const Json *y = grid::find(*b, orderBy);
        // Numbers are compared as numbers, since as text "10" would come before "9". Any other
        // pair is compared as text, with a missing key as empty, which puts such lines first in
        // ascending order.
        if (x && y && x->is_number() && y->is_number())
            return ascending ? *x < *y : *y < *x;
        const std::string p = x ? grid::text(*x) : std::string(), q = y ? grid::text(*y) : std::string();
        return ascending ? p < q : q < p;
    });
    Json rows = Json::array();
    const auto [first, last] = pageRows(paging, hits.size());
    for (std::size_t i = first; i < last; ++i)
        rows.push_back(*hits[i]);
    // The total counts all the lines that pass the filters, not just those on this page.
    return grid::envelope(std::move(rows), {{"rowsTotal", (long long)hits.size()}, {"page", paging.page}, {"pageSize", paging.size}});
}

} // namespace

DEVSERVER_ROUTES(pricing_detail)
{
    struct State {
        PricingDetailSources src;
    };
    // Handlers and the biller outlive this function, so each holds a shared pointer to the state.
    // It is filled before any of them is registered and not changed later, so reading it needs no
    // lock.
    auto state = std::make_shared<State>();
    const Json data = ctx.loadData("pricing_detail.json");
    state->src = PricingDetailSources{data.at("bootstrap"), data.at("samples")};
    // One instant for all the sample lines, so that their spacing and the caps on their later
    // dates agree.
    const std::time_t start = std::time(nullptr);
    const size_t count = size_t(state->src.samples.value("count", 200L));
    Clinic &clinic = Clinic::of(ctx);
    {
        std::lock_guard clinicLock(clinic.mutex);
        const auto stays = clinic.billedHosps();
        for (size_t i = 0; i < count; ++i) {
            Json line = pricingDetailSample(state->src, i, start);
            pricingDetailJoinCase(line, clinic, *stays.at(i / 3 % stays.size()));
            clinic.billingLines.push_back(std::move(line));
        }
        // Lets the clinic bill a stay without knowing this grid's data. The function it calls
        // takes no lock itself but reads and extends billingLines.
        clinic.billers.push_back([state](Clinic &c, const Json &stay) { pricingDetailBillStay(c, stay, state->src); });
    }

    refuseAs(grid::refused, {"/pricingDetail/list", "/pricingDetail/detail", "/pricingDetail"});
    {
        std::lock_guard clinicLock(clinic.mutex);
        // Must follow the loop that adds the sample lines, because the number announced to the
        // ledger is worked out from the lines present.
        ctx.ids->expect("pricingDetail", grid::nextId(clinic.billingLines, "pricingDetail"));
    }

    server.Get("/screen/w111/data", [state](const httplib::Request &, httplib::Response &res) {
        sendJson(res, 200, envelope(state->src.bootstrap));
    });

    server.Post("/pricingDetail/list", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        const PageAsked paging = pageAsked(*body, "page", "pageSize", 50, 500);
        if (pagingRefused(req, res, paging))
            return;
        // Taken only after the body and the paging have been accepted, so a refused request never
        // waits for the clinic.
        std::lock_guard lock(clinic.mutex);
        sendJson(res, 200, pricingDetailPage(clinic.billingLines, *body, paging));
    });

    server.Post("/pricingDetail/detail", [&clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        std::lock_guard lock(clinic.mutex);
        // The row is a copy. A line that is not found is answered with status 200 and an error
        // list in the envelope, not with an HTTP error.
        const Json row = grid::rowById(clinic.billingLines, "pricingDetail", grid::text(body->value("pricingDetail", Json())));
        if (row.is_null())
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η γραμμή χρέωσης δεν βρέθηκε.")));
        else
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}}));
    });

    server.Post("/pricingDetail", [state, &clinic](const httplib::Request &req, httplib::Response &res) {
        const auto body = jsonBody(req, res);
        if (!body)
            return;
        // Needs only the body, so it runs before the lock is taken. This check and the one for the
        // stay apply to all four modes, deletions included.
        if (const std::string refusal = pricingDetailValueRefusal(*body); !refusal.empty()) {
            sendRefused(req, res, refusal);
            return;
        }
        const std::string mode = grid::text(body->value("mode", Json()));
        // Held to the end of the request, so that the checks, the issue of an id and the change to
        // billingLines are one step to other requests.
        std::lock_guard clinicLock(clinic.mutex);
        if (const std::string unknown = pricingDetailUnknownStay(clinic, *body); !unknown.empty()) {
            sendRefused(req, res, unknown);
            return;
        }
        const Json &bootstrap = state->src.bootstrap;
        if (mode == "INSERT") {
            Json row = grid::written(nullptr, *body, {"mode", "ActiveUser"});
            // Refuses before an id is issued, so a rejected line uses up no number.
            if (const std::string unnamed = pricingDetailUnnamed(row, nullptr, bootstrap); !unnamed.empty()) {
                sendRefused(req, res, unnamed);
                return;
            }
            // Set after the body has been taken in, so an id sent by the client is replaced. The
            // same goes for the deleted mark below: a new line always starts undeleted.
            row["pricingDetail"] = clinic.issueId("pricingDetail", grid::nextId(clinic.billingLines, "pricingDetail"));
            // The current time is filled in only when the row has no date key at all.
            if (!row.contains("pricingDetailDate"))
                row["pricingDetailDate"] = pricingDetailLocal(std::time(nullptr), "%Y-%m-%dT%H:%M:%S");
            row["deleted"] = "ΟΧΙ";
            pricingDetailDescribe(row, bootstrap);
            pricingDetailJoinWritten(row, clinic);
            // Stored as a copy, because the reply below still reads the row.
            clinic.billingLines.push_back(row);
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}, {"pricingDetail", row["pricingDetail"]}}));
            return;
        }
        // An unknown or missing mode is answered before the search, so the loop below meets only
        // the three modes that change an existing line.
        if (mode != "UPDATE" && mode != "SOFT_DELETE" && mode != "UNDO_SOFT_DELETE") {
            sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Μη έγκυρη ενέργεια: " + mode)));
            return;
        }
        const std::string id = grid::text(body->value("pricingDetail", Json()));
        for (Json &row : clinic.billingLines) {
            if (grid::text(row.value("pricingDetail", Json())) != id)
                continue;
            if (mode == "UPDATE") {
                // The change is built in a separate row and moved in only once accepted, so a
                // refused update leaves the stored line as it was. "pricingDetail" is among the
                // keys held back because it selects the line and must not be rewritten.
                Json written = grid::written(&row, *body, {"mode", "ActiveUser", "pricingDetail"});
                if (const std::string unnamed = pricingDetailUnnamed(written, &row, bootstrap); !unnamed.empty()) {
                    sendRefused(req, res, unnamed);
                    return;
                }
                row = std::move(written);
                // The codes may have changed, so the names and the stay's details are looked up
                // again before the line is returned.
                pricingDetailDescribe(row, bootstrap);
                pricingDetailJoinWritten(row, clinic);
            } else {
                // Only the two deletion modes get here. They flip the mark and ignore the body's
                // other fields, and the line keeps its place in billingLines, so undoing restores
                // it whole.
                row["deleted"] = mode == "SOFT_DELETE" ? "ΝΑΙ" : "ΟΧΙ";
            }
            sendJson(res, 200, grid::envelope(Json::array({row}), {{"rowsTotal", 1}, {"pricingDetail", row["pricingDetail"]}}));
            return;
        }
        // Reached only when no line has the id, as every branch inside the match returns.
        sendJson(res, 200, grid::envelope(Json::array(), Json::object(), grid::errorList("Η γραμμή χρέωσης δεν βρέθηκε.")));
    });
}

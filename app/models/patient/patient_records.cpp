/*
 * Turns the JSON reply of the patient query or save into a PatientResponse, and patient rows back
 * into JSON. PatientResponse::fromJson drives the reading: it takes the top-level texts itself and
 * hands the nested objects and list elements to the fromJson of their types, which read through
 * tables of key and member. The tables are function-local statics, built at the first call and
 * only read afterwards. A table key that holds a number, a list or an object fails the whole
 * reading, while a missing or null one gives "".
 */
#include "models/patient/patient_response.h"
#include "models/text_table.h"

namespace {

// The order of the entries is the order in which PatientRow::toJson writes them. That method also
// looks for the key "Age" to place "AgeValue", so dropping or renaming the entry would lose the
// age parts from the output. A key must stand here once: the index keeps the first entry, and the
// member of a second one would stay "".
const wire::TextTable<PatientRow> &patientRowTable()
{
    // "AgeValue" sits between "Age" and "GenderId" on the wire; it is read and
    // written beside this table.
    static const wire::TextTable<PatientRow> t{
        {"Patient", &PatientRow::patient},
        {"PatientName", &PatientRow::name},
        {"DOB", &PatientRow::dob},
        {"Age", &PatientRow::age},
        {"GenderId", &PatientRow::genderId},
        {"Gender", &PatientRow::gender},
        {"AMKA", &PatientRow::amka},
        {"IsForeignerId", &PatientRow::isForeignerId},
        {"IsForeigner", &PatientRow::isForeigner},
        {"FatherName", &PatientRow::fatherName},
        {"FatherMobile", &PatientRow::fatherMobile},
        {"FatherEmail", &PatientRow::fatherEmail},
        {"MotherName", &PatientRow::motherName},
        {"MotherMobile", &PatientRow::motherMobile},
        {"MotherEmail", &PatientRow::motherEmail},
        {"Address", &PatientRow::address},
        {"CityId", &PatientRow::cityId},
        {"City", &PatientRow::city},
        {"Phone", &PatientRow::phone},
        {"Notes", &PatientRow::notes},
        {"PrimaryInsuranceId", &PatientRow::primaryInsuranceId},
        {"PrimaryInsurance", &PatientRow::primaryInsurance},
        {"SecondaryInsuranceId", &PatientRow::secondaryInsuranceId},
        {"SecondaryInsurance", &PatientRow::secondaryInsurance},
        {"FamilyStatusId", &PatientRow::familyStatusId},
        {"FamilyStatus", &PatientRow::familyStatus},
        {"AttendanceId", &PatientRow::attendanceId},
        {"Attendance", &PatientRow::attendance},
        {"RecommenderDoctorId", &PatientRow::recommenderDoctorId},
        {"RecommenderDoctor", &PatientRow::recommenderDoctor},
        {"SystemRecommenderDoctorId", &PatientRow::systemRecommenderDoctorId},
        {"SystemRecommenderDoctor", &PatientRow::systemRecommenderDoctor},
        {"FamilyDoctorId", &PatientRow::familyDoctorId},
        {"FamilyDoctor", &PatientRow::familyDoctor},
        {"InsurerId", &PatientRow::insurerId},
        {"Insurer", &PatientRow::insurer},
        {"HospCount", &PatientRow::hospCount},
        {"CreatedBy", &PatientRow::createdBy},
        {"CreatedAt", &PatientRow::createdAt},
        {"ModifiedBy", &PatientRow::modifiedBy},
        {"ModifiedAt", &PatientRow::modifiedAt},
        {"Deleted", &PatientRow::deleted},
    };
    return t;
}

// Shared by fromJson and toJson of the age parts. The members are plain QString, hence the second
// template argument; without it the member pointers would not fit the table.
const wire::TextTable<PatientAgeValue, QString> &ageTable()
{
    using A = PatientAgeValue;
    static const wire::TextTable<A, QString> t{
        {"Years", &A::years}, {"Months", &A::months}, {"Days", &A::days}, {"TotalDays", &A::totalDays}};
    return t;
}

} // namespace

// Counts stay texts: "Rows": "25" is kept as "25", while the bare number 25 fails the reading.
PatientResponseMetrics PatientResponseMetrics::fromJson(const Json &obj)
{
    using M = PatientResponseMetrics;
    static const wire::TextTable<M, QString> t{{"Rows", &M::rows},           {"PageKey", &M::pageKey},
                                               {"PageMaxSize", &M::pageMaxSize}, {"TotalMatches", &M::totalMatches},
                                               {"PageCount", &M::pageCount}, {"Inserted", &M::inserted},
                                               {"Updated", &M::updated},     {"Deleted", &M::deleted}};
    return t.read(obj);
}

PatientResponseDerived PatientResponseDerived::fromJson(const Json &obj)
{
    using D = PatientResponseDerived;
    static const wire::TextTable<D, QString> t{{"ActiveUser", &D::activeUser},
                                               {"ActiveUserID", &D::activeUserID},
                                               {"Entity", &D::entity},
                                               {"Action", &D::action},
                                               {"MatchMode", &D::matchMode}};
    return t.read(obj);
}

PatientResponseStack PatientResponseStack::fromJson(const Json &obj)
{
    using S = PatientResponseStack;
    static const wire::TextTable<S, QString> t{{"Proc", &S::proc}, {"ResultCode", &S::resultCode}, {"Message", &S::message}};
    return t.read(obj);
}

PatientAgeValue PatientAgeValue::fromJson(const Json &obj) { return ageTable().read(obj); }

Json PatientAgeValue::toJson() const { return ageTable().write(*this); }

PatientRow PatientRow::fromJson(const Json &obj)
{
    // read() first sets all 42 texts to "", so none is unset afterwards, even when its key was
    // missing.
    PatientRow row = patientRowTable().read(obj);
    // The table skips "AgeValue" as an unknown key, so it is read here. When it is missing or
    // null, ageValue still gets set, with four empty texts.
    row.ageValue = PatientAgeValue::fromJson(wire::objectOrEmpty(obj, "AgeValue"));
    return row;
}

// Loops over the fields instead of calling the table's write(), which would give null for an unset
// text and could not put "AgeValue" in the middle. A row with only name set gives 41 empty texts
// besides "PatientName".
Json PatientRow::toJson() const
{
    Json out = Json::object();
    for (const auto &f : patientRowTable().fields()) {
        out[f.key] = json::fromText((this->*f.member).value_or(QString()));
        // The string_view compares the characters; comparing the two const char pointers would
        // compare addresses.
        if (std::string_view(f.key) == "Age")
            out["AgeValue"] = ageValue.value_or(PatientAgeValue{}).toJson();
    }
    return out;
}

// Walks the table only, so ageValue does not appear in the text.
QString PatientRow::toString() const { return patientRowTable().describe(*this, "GetPatientResponseData"); }

PatientResponse PatientResponse::fromJson(const Json &obj)
{
    // Has to come first: the lines below look up keys and take an object for granted.
    json::expectObject(obj);
    PatientResponse r;
    r.eligible = json::text(obj, "Eligible");
    r.resultCode = json::text(obj, "ResultCode");
    r.message = json::text(obj, "Message");
    r.warnings = wire::textList(obj, "Warnings");
    r.errors = wire::textList(obj, "Errors");
    r.correlationId = json::text(obj, "CorrelationId");
    r.metrics = PatientResponseMetrics::fromJson(wire::objectOrEmpty(obj, "Metrics"));
    r.derived = PatientResponseDerived::fromJson(wire::objectOrEmpty(obj, "Derived"));
    // The lists are read last, element by element; one bad element fails the reply, so no partly
    // filled response is returned.
    r.stack = wire::objectList<PatientResponseStack>(obj, "Stack", [](const Json &item) { return PatientResponseStack::fromJson(item); });
    r.data = wire::objectList<PatientRow>(obj, "Data", [](const Json &item) { return PatientRow::fromJson(item); });
    return r;
}

QString PatientResponse::toString() const
{
    // Stack and data appear only as counts, metrics and derived not at all: 2 stack items and 5
    // rows end the text with "stack: 2 items, data: 5 rows)".
    return QStringLiteral("PatientResponse(eligible: %1, resultCode: %2, message: %3, warnings: [%4], errors: [%5], "
                          "correlationId: %6, stack: %7 items, data: %8 rows)")
        .arg(eligible, resultCode, message, warnings.join(QStringLiteral(", ")), errors.join(QStringLiteral(", ")), correlationId)
        .arg(stack.size())
        .arg(data.size());
}

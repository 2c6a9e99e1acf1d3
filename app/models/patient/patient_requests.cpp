/*
 * Writes the patient requests as JSON, reads a page of the register into PatientList and joins a
 * patient's full name. The flat parts of the requests go through static tables of key and member,
 * which serve both toJson() and toString(), so the two show the same keys. Nested parts lie
 * outside the tables and are added by the method of the enclosing request. Reading a page is
 * strict about the counts and the row list but leaves the cells of the rows unchecked.
 */
#include "models/dropdown_record.h"
#include "models/patient/patient.h"
#include "models/patient/patient_list.h"
#include "models/patient/patient_request.h"
#include "models/text_table.h"

namespace {

const wire::TextTable<GetPatientRequestFilter> &patientFilterTable()
{
    using F = GetPatientRequestFilter;
    static const wire::TextTable<F> t{
        {"Patient", &F::patient},
        {"PatientName", &F::patientName},
        {"NameLike", &F::nameLike},
        {"AMKA", &F::amka},
        {"DOBFrom", &F::dobFrom},
        {"DOBTo", &F::dobTo},
        {"CityId", &F::cityId},
        {"GenderId", &F::genderId},
        {"AttendanceId", &F::attendanceId},
        {"FamilyStatusId", &F::familyStatusId},
        {"FamilyDoctorId", &F::familyDoctorId},
        {"PrimaryInsuranceId", &F::primaryInsuranceId},
        {"InsurerId", &F::insurerId},
        {"IncludeDeleted", &F::includeDeleted},
    };
    return t;
}

// Holds the four flat members only; the filter is an object, so toJson() and toString() add it
// themselves.
const wire::TextTable<GetPatientRequest> &requestTable()
{
    using R = GetPatientRequest;
    static const wire::TextTable<R> t{
        {"Top", &R::top}, {"OrderBy", &R::orderBy}, {"PageKey", &R::pageKey}, {"PageMaxSize", &R::pageMaxSize}};
    return t;
}

// The member familyDoctor goes out as "FamilyDoctorId", since it holds a key and not a name.
const wire::TextTable<SetPatientRequestData> &setPatientDataTable()
{
    using D = SetPatientRequestData;
    static const wire::TextTable<D> t{
        {"Patient", &D::patient},       {"PatientName", &D::patientName}, {"DOB", &D::dob},
        {"AMKA", &D::amka},             {"FatherName", &D::fatherName},   {"MotherName", &D::motherName},
        {"Address", &D::address},       {"Phone", &D::phone},             {"FamilyDoctorId", &D::familyDoctor},
    };
    return t;
}

const wire::TextTable<SetPatientRequestOptions> &optionsTable()
{
    using O = SetPatientRequestOptions;
    static const wire::TextTable<O> t{{"StrictNames", &O::strictNames}, {"NormalizePhones", &O::normalizePhones}};
    return t;
}

// A whole number held in a text; a missing or null value is 0.
qint64 wholeNumber(const Json &metrics, const char *key)
{
    const Json *v = json::find(metrics, key);
    if (!v || v->is_null())
        return 0;
    // A bare JSON number fails too: "120" is accepted as a text, 120 is not.
    if (!v->is_string())
        wire::notAText(key);
    const auto parsed = DropdownRecord::parseInteger(json::qs(v->get_ref<const std::string &>()));
    if (!parsed)
        json::formatFailure(QStringLiteral("\"%1\" is not a whole number").arg(QString::fromUtf8(key)));
    // formatFailure does not return, so parsed holds a value here.
    return *parsed;
}

} // namespace

Json GetPatientRequestFilter::toJson() const { return patientFilterTable().write(*this); }
QString GetPatientRequestFilter::toString() const { return patientFilterTable().describe(*this, "GetPatientRequestFilter"); }

Json GetPatientRequest::toJson() const
{
    Json out = requestTable().write(*this);
    out["Filter"] = filter ? filter->toJson() : Json(nullptr);
    out["Options"] = nullptr;
    return out;
}

QString GetPatientRequest::toString() const
{
    // describe() closes its text with ")", which chopped(1) takes off so that the filter and
    // options can follow: "…PageMaxSize: null)" becomes "…PageMaxSize: null, Filter: null,
    // Options: null)".
    return requestTable().describe(*this, "GetPatientRequest").chopped(1) + QStringLiteral(", Filter: ") +
           (filter ? filter->toString() : QStringLiteral("null")) + QStringLiteral(", Options: null)");
}

Json SetPatientRequestData::toJson() const { return setPatientDataTable().write(*this); }
QString SetPatientRequestData::toString() const { return setPatientDataTable().describe(*this, "SetPatientRequestData"); }

Json SetPatientRequestOptions::toJson() const { return optionsTable().write(*this); }
QString SetPatientRequestOptions::toString() const { return optionsTable().describe(*this, "SetPatientRequestOptions"); }

Json SetPatientRequest::toJson() const
{
    Json out = Json::object();
    out["Data"] = data ? data->toJson() : Json(nullptr);
    out["Options"] = options ? options->toJson() : Json(nullptr);
    return out;
}

QString SetPatientRequest::toString() const
{
    return QStringLiteral("SetPatientRequest(data: %1, options: %2)")
        .arg(data ? data->toString() : QStringLiteral("null"), options ? options->toString() : QStringLiteral("null"));
}

PatientList PatientList::fromJson(const Json &obj)
{
    json::expectObject(obj);
    PatientList list;
    // Refers into obj or to a shared empty object, in which case both counts below become 0.
    const Json &metrics = wire::objectOrEmpty(obj, "Metrics");
    list.totalMatches = wholeNumber(metrics, "TotalMatches");
    list.totalPages = wholeNumber(metrics, "PageCount");
    const Json *data = json::find(obj, "Data");
    // Stricter than wire::objectList: a missing or null "Data" fails here, while an empty list
    // gives a page without rows.
    if (!data || !data->is_array())
        json::formatFailure(QStringLiteral("The patient list has no \"Data\" list."));
    list.patients.reserve(qsizetype(data->size()));
    for (const Json &row : *data) {
        // Only the row's own type is checked; whoever reads a cell by key must allow for a missing
        // or non-text value.
        json::expectObject(row, QStringLiteral("A patient row"));
        list.patients.append(row);
    }
    return list;
}

QString Patient::fullName() const
{
    const QString last = lastName.value_or(QString());
    const QString first = firstName.value_or(QString());
    // An empty part counts like an unset one. With "X Y Z V W" unsplit and both parts blank the
    // result is that text; once the last name is "X", it is "X" and a blank, and the unsplit text
    // is ignored.
    if (unsplitName && last.isEmpty() && first.isEmpty())
        return *unsplitName;
    return last + QLatin1Char(' ') + first;
}

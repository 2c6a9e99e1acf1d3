/*
 * Maps the emergency requests, rows and replies to and from JSON by tables that pair a wire key
 * with a member. A request is built by filling its members and then written out through its table;
 * a reply goes through wire::readReply, and a row's JSON becomes a record through the row table.
 * The three large tables also serve the text forms, so one row of a table decides both what
 * travels and what is described. Key spelling differs between the tables, so a key must not be
 * copied from one to another. The tables are constant and shared by all callers.
 */
#include "models/er/get_er_request.h"
#include "models/er/get_er_response.h"
#include "models/er/set_er_request.h"
#include "models/er/set_er_response.h"
#include "models/text_table.h"

namespace {

// Keys of the search request: filters, From/To pairs for the ranges, then paging and ordering. The
// keys are wire text, so spellings such as "ERRefferalNps" must stay even where a member is
// renamed. Key and member may differ: "ERDAttendingNps" fills from erAttendingNps. The member
// operator_ has its underscore because operator is a reserved word in C++.
const wire::TextTable<GetERRequest> &getRequestTable()
{
    // Built on the first call and then reused, so the returned reference stays valid. C++ makes
    // this first construction happen once even when several threads call together. A new member of
    // the request needs a row here, or neither toJson nor toString will know it.
    static const wire::TextTable<GetERRequest> t{
        {"ER", &GetERRequest::er},
        {"Clinic", &GetERRequest::clinic},
        {"ClinicName", &GetERRequest::clinicName},
        {"Patient", &GetERRequest::patient},
        {"PatientName", &GetERRequest::patientName},
        {"Doctor", &GetERRequest::doctor},
        {"DoctorName", &GetERRequest::doctorName},
        {"FamilyDoctor", &GetERRequest::familyDoctor},
        {"FamilyDoctorName", &GetERRequest::familyDoctorName},
        {"Insurance", &GetERRequest::insurance},
        {"InsuranceName", &GetERRequest::insuranceName},
        {"Hosp", &GetERRequest::hosp},
        {"HospNpsCode", &GetERRequest::hospNpsCode},
        {"ContactedBy", &GetERRequest::contactedBy},
        {"ContactedByName", &GetERRequest::contactedByName},
        {"Operator", &GetERRequest::operator_},
        {"OperatorName", &GetERRequest::operatorName},
        {"EROutcome", &GetERRequest::erOutcome},
        {"EROutcomeDescription", &GetERRequest::erOutcomeDescription},
        {"ERGrade", &GetERRequest::erGrade},
        {"ERGradeDescription", &GetERRequest::erGradeDescription},
        {"ERMatchStatus", &GetERRequest::erMatchStatus},
        {"ERMatchStatusDescription", &GetERRequest::erMatchStatusDescription},
        {"ERRemakePhoto", &GetERRequest::erRemakePhoto},
        {"ERRemakePhotoDescription", &GetERRequest::erRemakePhotoDescription},
        {"ERPatientName", &GetERRequest::erPatientName},
        {"ERContactedByStaffName", &GetERRequest::erContactedByStaffName},
        {"ERPatientCodeNps", &GetERRequest::erPatientCodeNps},
        {"ERInstanceCodeNps", &GetERRequest::erInstanceCodeNps},
        {"EROcrText", &GetERRequest::erOcrText},
        {"ERMobilePhone", &GetERRequest::erMobilePhone},
        {"ERAMKA", &GetERRequest::erAmka},
        {"ERIdentityNumber", &GetERRequest::erIdentityNumber},
        {"ERPassportNumber", &GetERRequest::erPassportNumber},
        {"ERPerformingNps", &GetERRequest::erPerformingNps},
        {"ERRefferalNps", &GetERRequest::erRefferalNps},
        {"ERDAttendingNps", &GetERRequest::erAttendingNps},
        {"ERCuractorNps", &GetERRequest::erCuractorNps},
        {"ERPrintNps", &GetERRequest::erPrintNps},
        {"EROrderNps", &GetERRequest::erOrderNps},
        {"ERRequestNps", &GetERRequest::erRequestNps},
        {"ERPatientNameNps", &GetERRequest::erPatientNameNps},
        {"ERTypeOfService", &GetERRequest::erTypeOfService},
        {"ERComments", &GetERRequest::erComments},
        {"DateFrom", &GetERRequest::dateFrom},
        {"DateTo", &GetERRequest::dateTo},
        {"PatientDobFrom", &GetERRequest::patientDobFrom},
        {"PatientDobTo", &GetERRequest::patientDobTo},
        {"ModifiedFrom", &GetERRequest::modifiedFrom},
        {"ModifiedTo", &GetERRequest::modifiedTo},
        {"ScannedOcrFrom", &GetERRequest::scannedOcrFrom},
        {"ScannedOcrTo", &GetERRequest::scannedOcrTo},
        {"Page", &GetERRequest::page},
        {"PageSize", &GetERRequest::pageSize},
        {"OrderBy", &GetERRequest::orderBy},
        {"OrderDir", &GetERRequest::orderDir},
    };
    return t;
}

// Keys of the request that changes a record. They are close to the search keys but not equal: the
// endings are "NPS", "OCR" and "DOB" in capitals, and several plain search keys gain an "ER"
// prefix. The recognised text, for example, is searched as "EROcrText", sent here as "EROCRText"
// and comes back in a row as "erOcrText"; the clinic is "Clinic", "ERClinic" and "clinic" in turn.
const wire::TextTable<SetERRequest> &setErRequestTable()
{
    // Lookups go out as their own value alone: the clinic, doctor and insurance have no name key
    // here, although the search request and the row have one.
    static const wire::TextTable<SetERRequest> t{
        {"Action", &SetERRequest::action},
        {"ER", &SetERRequest::er},
        {"ERDate", &SetERRequest::erDate},
        {"ERClinic", &SetERRequest::erClinic},
        {"ERDoctor", &SetERRequest::erDoctor},
        {"ERFamilyDoctor", &SetERRequest::erFamilyDoctor},
        {"ERReferralDoctor", &SetERRequest::erReferralDoctor},
        {"ERHosp", &SetERRequest::erHosp},
        {"ERInsurance", &SetERRequest::erInsurance},
        {"ERExaminationTime", &SetERRequest::erExaminationTime},
        {"EROutcome", &SetERRequest::erOutcome},
        {"ERInstanceCodeNPS", &SetERRequest::erInstanceCodeNPS},
        {"ERPerformingNPS", &SetERRequest::erPerformingNPS},
        {"ERRefferalNPS", &SetERRequest::erRefferalNPS},
        {"ERDAttendingNPS", &SetERRequest::erAttendingNPS},
        {"ERCuractorNPS", &SetERRequest::erCuractorNPS},
        {"ERPrintNPS", &SetERRequest::erPrintNPS},
        {"EROrderNPS", &SetERRequest::erOrderNPS},
        {"ERRequestNPS", &SetERRequest::erRequestNPS},
        {"ERPatientNameNPS", &SetERRequest::erPatientNameNPS},
        {"ERAdressNPS", &SetERRequest::erAdressNPS},
        {"ERTypeOfService", &SetERRequest::erTypeOfService},
        {"ERReport", &SetERRequest::erReport},
        {"ERLink", &SetERRequest::erLink},
        {"ERMedicalInfoLink", &SetERRequest::erMedicalInfoLink},
        {"EROCRText", &SetERRequest::erOCRText},
        {"ERComments", &SetERRequest::erComments},
        {"ERMobilePhone", &SetERRequest::erMobilePhone},
        {"ERIdentityNumber", &SetERRequest::erIdentityNumber},
        {"ERPassportNumber", &SetERRequest::erPassportNumber},
        {"ERScannedOCR", &SetERRequest::erScannedOCR},
        {"ERRemakePhoto", &SetERRequest::erRemakePhoto},
        {"ERAMKA", &SetERRequest::erAMKA},
        {"ERPatientDOB", &SetERRequest::erPatientDOB},
        {"Deleted", &SetERRequest::deleted},
        {"ERPatientName", &SetERRequest::erPatientName},
    };
    return t;
}

// Keys of one result row, beginning in lower case. Many values come as a pair, such as "clinic"
// with "clinicName" or "erGrade" with "erGradeDescription". The row has no key for the referral
// doctor, the "ERAdressNPS" value or the medical info link of the change request, so an edit
// started from a row cannot take these three from it.
const wire::TextTable<GetERResponseData> &erRowTable()
{
    // The members keep the same names as in the search request where both have the field, so
    // "erDAttendingNps" again goes to erAttendingNps and "operator" to operator_.
    static const wire::TextTable<GetERResponseData> t{
        {"er", &GetERResponseData::er},
        {"clinic", &GetERResponseData::clinic},
        {"clinicName", &GetERResponseData::clinicName},
        {"erDate", &GetERResponseData::erDate},
        {"erPatientName", &GetERResponseData::erPatientName},
        {"patient", &GetERResponseData::patient},
        {"patientName", &GetERResponseData::patientName},
        {"familyDoctor", &GetERResponseData::familyDoctor},
        {"familyDoctorName", &GetERResponseData::familyDoctorName},
        {"doctor", &GetERResponseData::doctor},
        {"doctorName", &GetERResponseData::doctorName},
        {"erExaminationTime", &GetERResponseData::erExaminationTime},
        {"erOutcome", &GetERResponseData::erOutcome},
        {"erOutcomeDescription", &GetERResponseData::erOutcomeDescription},
        {"erContactedByStaffName", &GetERResponseData::erContactedByStaffName},
        {"erGrade", &GetERResponseData::erGrade},
        {"erGradeDescription", &GetERResponseData::erGradeDescription},
        {"insurance", &GetERResponseData::insurance},
        {"insuranceName", &GetERResponseData::insuranceName},
        {"erReport", &GetERResponseData::erReport},
        {"currentCommunicationStaffName", &GetERResponseData::currentCommunicationStaffName},
        {"contactedBy", &GetERResponseData::contactedBy},
        {"contactedByName", &GetERResponseData::contactedByName},
        {"hosp", &GetERResponseData::hosp},
        {"hospNpsCode", &GetERResponseData::hospNpsCode},
        {"erLink", &GetERResponseData::erLink},
        {"erPatientCodeNps", &GetERResponseData::erPatientCodeNps},
        {"erInstanceCodeNps", &GetERResponseData::erInstanceCodeNps},
        {"erOcrText", &GetERResponseData::erOcrText},
        {"operator", &GetERResponseData::operator_},
        {"operatorName", &GetERResponseData::operatorName},
        {"erModified", &GetERResponseData::erModified},
        {"erMobilePhone", &GetERResponseData::erMobilePhone},
        {"erAmka", &GetERResponseData::erAmka},
        {"erPatientDob", &GetERResponseData::erPatientDob},
        {"erIdentityNumber", &GetERResponseData::erIdentityNumber},
        {"erPassportNumber", &GetERResponseData::erPassportNumber},
        {"erScannedOcr", &GetERResponseData::erScannedOcr},
        {"erRemakePhoto", &GetERResponseData::erRemakePhoto},
        {"erRemakePhotoDescription", &GetERResponseData::erRemakePhotoDescription},
        {"erMatchStatus", &GetERResponseData::erMatchStatus},
        {"erMatchStatusDescription", &GetERResponseData::erMatchStatusDescription},
        {"erPerformingNps", &GetERResponseData::erPerformingNps},
        {"erRefferalNps", &GetERResponseData::erRefferalNps},
        {"erDAttendingNps", &GetERResponseData::erAttendingNps},
        {"erCuractorNps", &GetERResponseData::erCuractorNps},
        {"erPrintNps", &GetERResponseData::erPrintNps},
        {"erOrderNps", &GetERResponseData::erOrderNps},
        {"erRequestNps", &GetERResponseData::erRequestNps},
        {"erPatientNameNps", &GetERResponseData::erPatientNameNps},
        {"erTypeOfService", &GetERResponseData::erTypeOfService},
        {"erComments", &GetERResponseData::erComments},
        {"deleted", &GetERResponseData::deleted},
    };
    return t;
}

} // namespace

// Both forms use the same table, so a field added there shows up in the request and in its text
// together.
Json GetERRequest::toJson() const { return getRequestTable().write(*this); }
// The class name is passed as a text, so renaming the class does not change the output by itself.
QString GetERRequest::toString() const { return getRequestTable().describe(*this, "GetERRequest"); }

Json SetERRequest::toJson() const { return setErRequestTable().write(*this); }
QString SetERRequest::toString() const { return setErRequestTable().describe(*this, "SetERRequest"); }

// Rows are only read and described here; changes go back through SetERRequest and its own keys,
// not by writing a row.
GetERResponseData GetERResponseData::fromJson(const Json &obj) { return erRowTable().read(obj); }
QString GetERResponseData::toString() const { return erRowTable().describe(*this, "GetERResponseData"); }

// Counts and times of a search are kept as texts, so a caller that wants to calculate with
// rowsReturned or executionMs must convert them first.
GetERResponseMetric GetERResponseMetric::fromJson(const Json &obj)
{
    // The table sits inside the method because nothing else uses it, while the large ones above
    // each serve two methods. The second template argument matches members that are plain QString.
    static const wire::TextTable<GetERResponseMetric, QString> t{{"rowsReturned", &GetERResponseMetric::rowsReturned},
                                                                 {"page", &GetERResponseMetric::page},
                                                                 {"executionMs", &GetERResponseMetric::executionMs},
                                                                 {"smartMode", &GetERResponseMetric::smartMode}};
    return t.read(obj);
}

// The template argument picks the reply type, and with it the types of the data, messages and
// metrics; the search and the change reply differ only in this argument.
GetERResponse GetERResponse::fromJson(const Json &obj) { return wire::readReply<GetERResponse>(obj); }

// The reply to a change names the action and the record under lower-case forms of the request's
// "Action" and "ER" keys. rowsAffected is a text as well, so compare it as one or convert it.
SetERResponseData SetERResponseData::fromJson(const Json &obj)
{
    static const wire::TextTable<SetERResponseData, QString> t{{"action", &SetERResponseData::action},
                                                               {"er", &SetERResponseData::er},
                                                               {"rowsAffected", &SetERResponseData::rowsAffected}};
    return t.read(obj);
}

// A change reports only its execution time, so the single text is read directly without a table.
// The key is the same as in the search metrics.
SetERResponseMetric SetERResponseMetric::fromJson(const Json &obj)
{
    SetERResponseMetric m;
    m.executionMs = json::text(obj, "executionMs");
    return m;
}

SetERResponse SetERResponse::fromJson(const Json &obj) { return wire::readReply<SetERResponse>(obj); }

/*
 * Ties the members of the hospitalization requests and replies to their JSON keys. Each table
 * pairs a key with a pointer to a member, and the fromJson, toJson and toString methods further
 * down hand their record to its table, so one row serves reading or writing as well as describing.
 * Whole replies go through wire::readReply, and SetHospResponseMetric reads its one key directly.
 * A new field needs a member in the header and a row in its table: without the row it still
 * compiles, but its value is left out.
 */
#include "models/hosp/get_hosp_response.h"
#include "models/hosp/set_hosp_request.h"
#include "models/hosp/set_hosp_response.h"
#include "models/text_table.h"

namespace {

// The QString argument states the member type: these fields are plain texts, while the tables over
// std::optional fields leave that argument at its default.
const wire::TextTable<HospMessage, QString> &messageTable()
{
    // A function-local static is built on the first call and shared from then on. The language
    // makes that build happen once even with several threads, and it does not depend on the
    // start-up order of other files.
    static const wire::TextTable<HospMessage, QString> t{
        {"Code", &HospMessage::code}, {"Field", &HospMessage::field}, {"Message", &HospMessage::message}};
    return t;
}

const wire::TextTable<GetHospResponseMetrics, QString> &getMetricsTable()
{
    using M = GetHospResponseMetrics;
    static const wire::TextTable<M, QString> t{{"RowsTotal", &M::rowsTotal},
                                               {"RowsReturned", &M::rowsReturned},
                                               {"Page", &M::page},
                                               {"PageSize", &M::pageSize},
                                               {"ExecutionMs", &M::executionMs}};
    return t;
}

const wire::TextTable<GetHospResponseData> &hospRowTable()
{
    using D = GetHospResponseData;
    // The keys have their own spelling, such as "HospAdmitionDate" and "HospRealRefferal", beside
    // members spelt admissionDate and realReferral; changing a key to match its member would look
    // up a different key. The doctors, the clinic and the insurances come from keys ending in
    // "Name", while er and patient come from "HospER" and "HospPatient".
    static const wire::TextTable<D> t{
        {"Hosp", &D::hosp},
        {"HospNpsCode", &D::npsCode},
        {"HospAdmitionDate", &D::admissionDate},
        {"HospAdmitionTime", &D::admissionTime},
        {"HospDischargeDate", &D::dischargeDate},
        {"HospDischargeTime", &D::dischargeTime},
        {"HospScheduledDischargeDate", &D::scheduledDischargeDate},
        {"HospRealRefferal", &D::realReferral},
        {"ReferralDoctorName", &D::referralDoctor},
        {"FamilyDoctorName", &D::familyDoctor},
        {"FamilyDoctorMobile", &D::familyDoctorMobile},
        {"AdmitionDoctorName", &D::admissionDoctor},
        {"CuratorDoctorName", &D::curatorDoctor},
        {"SupervisorDoctorName", &D::supervisorDoctor},
        {"ClinicName", &D::clinic},
        {"InsuranceName", &D::insurance},
        {"HospInsurancePercentage", &D::insurancePercentage},
        {"SecondaryInsuranceName", &D::secondaryInsurance},
        {"HospSecondaryInsurancePercentage", &D::secondaryInsurancePercentage},
        {"InsurerName", &D::insurer},
        {"HospModified", &D::modified},
        {"OperatorName", &D::operator_},
        {"HospComments", &D::comments},
        {"Deleted", &D::deleted},
        {"HandlingSuccessRate", &D::handlingSuccessRate},
        {"TypeOfReferral", &D::typeOfReferral},
        {"HospCustomerSatisfaction", &D::customerSatisfaction},
        {"PatientName", &D::patientName},
        {"PatientDOB", &D::patientDob},
        {"PatientCityName", &D::patientCity},
        {"AttendingDoctorName", &D::attendingDoctor},
        {"RealAttendingDoctorName", &D::realAttendingDoctor},
        {"SecondAttendingDoctorName", &D::secondAttendingDoctor},
        {"CoAttendingDoctorName", &D::coAttendingDoctor},
        {"MednoteWriterName", &D::mednoteWriter},
        {"CommunicationDoctorName", &D::communicationDoctor},
        {"HospER", &D::er},
        {"HospPatient", &D::patient},
        {"Pricing", &D::pricing},
        {"ExitirioMailer", &D::exitirioMailer},
        {"ExitirioMailerSendDateTime", &D::exitirioMailerSendDateTime},
        {"CommunicationStaffName", &D::communicationStaff},
        {"CooperationStaffName", &D::cooperationStaff},
        {"NotePDFLink", &D::notePdfLink},
        {"MedNoteLink", &D::medNoteLink},
    };
    return t;
}

// The save's keys are not all the row's: a row reads "ReferralDoctorName" and "TypeOfReferral",
// the save writes "HospReferralDoctor" and "HospTypeOfReferral". Copying a row across field by
// field would put names where ids belong. The discharge date and time have no key here, so this
// request does not carry them.
const wire::TextTable<SetHospRequest> &setHospRequestTable()
{
    using R = SetHospRequest;
    static const wire::TextTable<R> t{
        {"Hosp", &R::hosp},
        {"HospNpsCode", &R::npsCode},
        {"ERInstanceCodeNPS", &R::instanceCode},
        {"ERPatientCodeNPS", &R::patientCode},
        {"HospAdmitionDate", &R::admissionDate},
        {"HospAdmitionTime", &R::admissionTime},
        {"HospScheduledDischargeDate", &R::scheduledDischargeDate},
        {"HospClinic", &R::clinic},
        {"HospPatient", &R::patient},
        {"HospER", &R::er},
        {"HospReferralDoctor", &R::referralDoctor},
        {"HospFamilyDoctor", &R::familyDoctor},
        {"HospAdmitionDoctor", &R::admissionDoctor},
        {"HospRealRefferal", &R::realReferral},
        {"HospTypeOfReferral", &R::typeOfReferral},
        {"HospInsurance", &R::insurance},
        {"HospSecondaryInsurance", &R::secondaryInsurance},
        {"HospInsurer", &R::insurer},
        {"HospInsurancePercentage", &R::insurancePercentage},
        {"HospSecondaryInsurancePercentage", &R::secondaryInsurancePercentage},
        {"HospCustomerSatisfaction", &R::customerSatisfaction},
        {"HospOverallRating", &R::overallRating},
        {"HospComments", &R::comments},
        {"Deleted", &R::deleted},
    };
    return t;
}

// The doctors go under keys that begin with "Hosp", but the note link and the pricing status have
// no such prefix. The status is written as "PricingStatus", whereas a row reads its pricing from
// "Pricing".
const wire::TextTable<SetHospInitialStateRequest> &initialStateTable()
{
    using R = SetHospInitialStateRequest;
    static const wire::TextTable<R> t{
        {"Hosp", &R::hosp},
        {"HospAttendingDoctor", &R::hospAttendingDoctor},
        {"HospRealAttendingDoctor", &R::hospRealAttendingDoctor},
        {"HospCommunicationDoctor", &R::hospCommunicationDoctor},
        {"HospCuratorDoctor", &R::hospCuratorDoctor},
        {"HospSupervisorDoctor", &R::hospSupervisorDoctor},
        {"HospCoAttendingDoctor", &R::hospCoAttendingDoctor},
        {"MedNoteLink", &R::mednoteLink},
        {"PricingStatus", &R::pricingStatus},
    };
    return t;
}

// "IsInsert" and "IsUpdate" stay texts, so a caller has to compare them as texts, not test them as
// booleans.
const wire::TextTable<SetHospResponseData, QString> &setHospDataTable()
{
    using D = SetHospResponseData;
    static const wire::TextTable<D, QString> t{{"Hosp", &D::hosp},         {"HospNpsCode", &D::npsCode},
                                               {"IsInsert", &D::isInsert}, {"IsUpdate", &D::isUpdate},
                                               {"TempHospNpsCode", &D::tempNpsCode}, {"TempNps", &D::tempNps}};
    return t;
}

} // namespace

HospMessage HospMessage::fromJson(const Json &obj) { return messageTable().read(obj); }

QString HospMessage::displayError() const
{
    // With message "Required", code "E1" and field "Hosp" this gives "Required (E1 / Hosp)". The
    // brackets and the slash stay when code and field are empty: "Required ( / )".
    return message + QStringLiteral(" (") + code + QStringLiteral(" / ") + field + QStringLiteral(")");
}

QString HospMessage::toString() const { return messageTable().describe(*this, "HospMessage"); }

GetHospResponseMetrics GetHospResponseMetrics::fromJson(const Json &obj) { return getMetricsTable().read(obj); }

GetHospResponseData GetHospResponseData::fromJson(const Json &obj) { return hospRowTable().read(obj); }

QString GetHospResponseData::toString() const { return hospRowTable().describe(*this, "GetHospResponseData"); }

GetHospResponse GetHospResponse::fromJson(const Json &obj) { return wire::readReply<GetHospResponse>(obj); }

Json SetHospRequest::toJson() const { return setHospRequestTable().write(*this); }

// An argument left out means keep, so this cannot turn a set field back to unset. With
// std::nullopt and "7", hosp stays as it was and patient becomes "7"; an empty text also counts as
// given and replaces the old value.
SetHospRequest SetHospRequest::copyWith(std::optional<QString> newHosp, std::optional<QString> newPatient) const
{
    SetHospRequest copy = *this;
    // The arguments came in by value, so moving out of them takes nothing from the caller.
    if (newHosp)
        copy.hosp = std::move(newHosp);
    if (newPatient)
        copy.patient = std::move(newPatient);
    return copy;
}

QString SetHospRequest::toString() const { return setHospRequestTable().describe(*this, "SetHospRequest"); }

Json SetHospInitialStateRequest::toJson() const { return initialStateTable().write(*this); }

QString SetHospInitialStateRequest::toString() const { return initialStateTable().describe(*this, "SetHospInitialStateRequest"); }

SetHospResponseData SetHospResponseData::fromJson(const Json &obj) { return setHospDataTable().read(obj); }

SetHospResponseMetric SetHospResponseMetric::fromJson(const Json &obj)
{
    SetHospResponseMetric m;
    // One key and no toString, so there is nothing for a table to share.
    m.executionMs = json::text(obj, "ExecutionMs");
    return m;
}

SetHospResponse SetHospResponse::fromJson(const Json &obj) { return wire::readReply<SetHospResponse>(obj); }

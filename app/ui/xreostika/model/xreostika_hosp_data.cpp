/*
 * Copies what a debit note names out of a hospitalization row, keeping absent values absent, and
 * turns it into the create request or a diagnostic text.
 */
#include "ui/xreostika/model/xreostika_hosp_data.h"

namespace xreostika {

HospData HospData::from(const GetHospResponseData &row)
{
    HospData d;
    d.hosp = row.hosp;
    d.nps = row.npsCode;
    d.admissionDate = row.admissionDate;
    // The name, from patientName; the row's separate patient field is not copied.
    d.patient = row.patientName;
    d.insurance = row.insurance;
    d.familyDoctor = row.familyDoctor;
    d.referralDoctor = row.referralDoctor;
    d.attendingDoctor = row.attendingDoctor;
    return d;
}

CreateNotePdfRequest HospData::toRequest() const
{
    CreateNotePdfRequest r;
    r.admissionDate = admissionDate.value_or(QString());
    r.hosp = hosp.value_or(QString());
    r.patient = patient.value_or(QString());
    r.insurance = insurance.value_or(QString());
    // The request has its own names for the three doctors: family becomes pediatrician, referral
    // becomes recommend, attending becomes therapist.
    r.pediatrician = familyDoctor.value_or(QString());
    r.recommend = referralDoctor.value_or(QString());
    r.therapist = attendingDoctor.value_or(QString());
    r.nps = nps.value_or(QString());
    return r;
}

QString HospData::toString() const
{
    // An absent value prints as null, so it can be told from an empty one, a difference toRequest
    // does not keep.
    const auto text = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); };
    return QStringLiteral("[hosp: ") + text(hosp) + QStringLiteral(" | nps: ") + text(nps)
        + QStringLiteral(" | admissionDate: ") + text(admissionDate) + QStringLiteral(" | patient: ") + text(patient)
        + QStringLiteral(" | insurance: ") + text(insurance) + QStringLiteral(" | familyDoctor: ")
        + text(familyDoctor) + QStringLiteral(" | referralDoctor: ") + text(referralDoctor)
        + QStringLiteral(" | attendingDoctor: ") + text(attendingDoctor) + QStringLiteral("]");
}

} // namespace xreostika

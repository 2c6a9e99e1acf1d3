// The admission wizard's records: the patient, hospitalization, ER visit and
// document rows of the backend's replies, read by their readers and turned
// into the wizard's working records, with the dates it reads from them.

#include "fuzz_support.h"

#include "models/er/get_er_response.h"
#include "models/hosp/get_hosp_response.h"
#include "models/medImage/get_med_image_response.h"
#include "models/patient/patient_response.h"
#include "services/core/service_core.h"
#include "ui/screens/n32/models/n32_records.h"
#include "ui/screens/n32/view_model/n32_view_model.h"

namespace fuzz_admission {

// One code given as text, one as a number and one missing, so whatever takes this list meets each
// form a type's code can have.
QList<Enum> slotTypes()
{
    return {Enum(QStringLiteral("Παραπεμπτικό"), Json("51")), Enum(QStringLiteral("Γνωμάτευση"), Json(52)),
            Enum(QStringLiteral("Χωρίς κωδικό"), std::nullopt)};
}

// Sends one date text through both parsers. Either may turn it down by giving nothing back, but a
// date that is given back must be valid and must survive both forms of the formatter.
void dates(const std::optional<QString> &text)
{
    if (!text)
        return;
    // Both parsers have run before the loop body starts, and the braced list compiles only while
    // they return the same type.
    for (const auto &read : {N32ViewModel::_parseSqlDate(*text), N32ViewModel::_parseFlexibleDate(*text)})
        if (read) {
            fuzz::check(read->isValid(), "a date read is valid");
            N32ViewModel::_formatFlexibleDate(*read);
            N32ViewModel::_formatFlexibleDate(*read, true);
        }
}

} // namespace fuzz_admission

ORV_FUZZ_TARGET(admission)
{
    using namespace fuzz_admission;
    const fuzz::Choice in = fuzz::choose(data, size);
    const HttpResponse reply = fuzz::reply(in.rest);
    // The remainder picks the kind of record and the rest of the input becomes the reply's body: a
    // selector of 6 gives 2, an ER visit.
    switch (in.selector % 4) {
    case 0:
        fuzz::refusable([&] {
            for (const PatientRow &row : PatientResponse::fromJson(service::jsonObjectBody(reply)).data) {
                const PatientData patient = PatientData::from(row);
                patient.toString();
                // Fed from the raw row and not from the patient built above, so the splitting sees
                // the names as the reply had them; the result is not used, the call only has to
                // return.
                PatientData::splitName(row.name, row.fatherName, row.motherName);
                dates(patient.dob);
            }
        });
        break;
    case 1:
        fuzz::refusable([&] {
            for (const GetHospResponseData &row : GetHospResponse::fromJson(service::jsonObjectBody(reply)).data)
                n32::HospData::from(row).toString();
        });
        break;
    case 2:
        fuzz::refusable([&] {
            for (const GetERResponseData &row : GetERResponse::fromJson(service::jsonObjectBody(reply)).data) {
                const ERData er = ERData::from(row, slotTypes());
                er.toString();
                dates(er.date);
            }
        });
        break;
    case 3:
        fuzz::refusable([&] {
            // Held in a local because the reader and every row's conversion take the same list.
            const QList<Enum> types = slotTypes();
            const GetMedImageResponse read = GetMedImageResponse::fromJson(service::jsonObjectBody(reply), types);
            for (const GetMedImageResponseData &row : read.data)
                MedImage::from(row, types).toString();
            // Runs once over the whole reply, after the rows; "51" is the code that slotTypes
            // gives as text.
            N32ViewModel::_filter(read.data, QStringLiteral("51"));
        });
        break;
    }
    return 0;
}

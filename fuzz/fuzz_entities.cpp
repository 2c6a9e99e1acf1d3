// The entity readers: every record the services read from the backend's
// replies, each read exactly as its service reads it.

#include "fuzz_support.h"

#include "auth_gate.h"
#include "models/city/city.h"
#include "models/clinic/clinic.h"
#include "models/discharge/discharge.h"
#include "models/doctor/doctor.h"
#include "models/enums/enum.h"
#include "models/er/get_er_response.h"
#include "models/er/set_er_response.h"
#include "models/hosp/get_hosp_response.h"
#include "models/hosp/set_hosp_response.h"
#include "models/institution/institution.h"
#include "models/insurance/insurance.h"
#include "models/insurer/insurer.h"
#include "models/mdiagnosis/mdiagnosis.h"
#include "models/medImage/get_med_image_response.h"
#include "models/medImage/set_med_image_response.h"
#include "models/patient/hosp_case.h"
#include "models/patient/patient_list.h"
#include "models/patient/patient_response.h"
#include "models/room/get_room_response.h"
#include "models/specialty/specialty.h"
#include "models/staff/staff.h"
#include "services/core/service_core.h"
#include "services/enums_service.h"

namespace fuzz_entities {

// Both steps run under one guard, so a body that is no JSON object and an object the record
// refuses end the same way. The record itself is dropped; only reading it matters.
template <typename T>
void object(const HttpResponse &reply)
{
    fuzz::refusable([&] { T::fromJson(service::jsonObjectBody(reply)); });
}

// Unlike object(), this hands over the body without first requiring an object, leaving readList to
// judge its shape.
template <typename T>
void list(const HttpResponse &reply)
{
    fuzz::refusable([&] { service::readList<T>(service::jsonBody(reply)); });
}

// The short lookup lists all share one reply shape.
void dropdowns(const HttpResponse &reply)
{
    // Each call parses the same reply again under its own guard, so a body refused as one type is
    // still offered to the other seven.
    list<City>(reply);
    list<Clinic>(reply);
    list<Doctor>(reply);
    list<Institution>(reply);
    list<Insurance>(reply);
    list<Insurer>(reply);
    list<Specialty>(reply);
    list<Staff>(reply);
    // One guard spans the whole loop here, so the first row the strict reader refuses also ends
    // the reading of the rows after it. Rows that are not objects are passed over before they
    // reach that reader.
    fuzz::refusable([&] {
        for (const Json &row : service::jsonArrayBody(reply))
            if (row.is_object())
                DropdownRecord::readStrict(row).describe("Staff");
    });
}

// The three entries differ in their code: a JSON text, a JSON number and none at all, so matching
// a reply against them meets each form.
QList<Enum> imageTypes()
{
    return {Enum(QStringLiteral("Παραπεμπτικό"), Json("1")), Enum(QStringLiteral("Γνωμάτευση"), Json(2)),
            Enum(QStringLiteral("Χωρίς κωδικό"), std::nullopt)};
}

} // namespace fuzz_entities

ORV_FUZZ_TARGET(entities)
{
    using namespace fuzz_entities;
    // Empty input yields selector 0 and an empty body, so it goes to the PatientList reader.
    const fuzz::Choice in = fuzz::choose(data, size);
    // The status is left at 200 here; the sign-in case builds its own reply to vary it.
    const HttpResponse reply = fuzz::reply(in.rest);
    switch (in.selector % 18) {
    case 0: object<PatientList>(reply); break;
    case 1: object<PatientResponse>(reply); break;
    case 2: list<HospCase>(reply); break;
    case 3: object<GetERResponse>(reply); break;
    case 4: object<SetERResponse>(reply); break;
    case 5: object<GetHospResponse>(reply); break;
    case 6: object<SetHospResponse>(reply); break;
    case 7: object<Discharge>(reply); break;
    case 8: list<MDiagnosis>(reply); break;
    case 9:
        // The loop is inside the guard as well, so a refusal raised while an entry is turned into
        // text is accepted like one raised while reading it.
        fuzz::refusable([&] {
            for (const Enum &e : service::readList<Enum>(service::jsonBody(reply))) {
                e.toString();
                e.valueText();
            }
        });
        break;
    case 10: fuzz::refusable([&] { EnumsService::readMultiple(service::jsonBody(reply)); }); break;
    case 11: {
        // The sign-in check: any status the backend may answer.
        static const int statuses[] = {200, 200, 412, 500};
        // Only selectors that leave 11 after division by 18 arrive here, so the quotient picks the
        // status: 11 and 29 give 200, 47 gives 412 and 65 gives 500.
        fuzz::refusable([&] { AuthGate::readUserReply(fuzz::reply(in.rest, statuses[(in.selector / 18) % 4])); });
        break;
    }
    case 12: dropdowns(reply); break;
    case 13: fuzz::refusable([&] { GetMedImageResponse::fromJson(service::jsonObjectBody(reply), imageTypes()); }); break;
    case 14: object<SetMedImageResponse>(reply); break;
    case 15: object<GetRoomResponse>(reply); break;
    case 16: fuzz::refusable([&] { service::textBody(reply); }); break;
    case 17: {
        // Bodies in the other charsets a reply may name.
        HttpResponse latin = reply;
        // Replaces the UTF-8 header that fuzz::reply set, on a copy, so the same body bytes are
        // read under another charset and `reply` stays as it was for the second copy.
        latin.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=ISO-8859-1")}};
        fuzz::refusable([&] { service::jsonBody(latin); });
        HttpResponse ascii = reply;
        ascii.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=us-ascii")}};
        // Guarded separately, so a refusal of the Latin body does not skip this one.
        fuzz::refusable([&] { service::textBody(ascii); });
        break;
    }
    }
    return 0;
}

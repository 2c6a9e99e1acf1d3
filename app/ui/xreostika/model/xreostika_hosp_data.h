#pragma once

#include "models/hosp/get_hosp_response.h"
#include "models/note_pdf/create_note_pdf_request.h"

#include <QString>

#include <optional>

namespace xreostika {

// The debit-note flow's summary of one hospitalization: what the note names.
struct HospData {
    std::optional<QString> hosp;
    std::optional<QString> nps;
    std::optional<QString> admissionDate; // "dd/MM/yyyy"
    std::optional<QString> patient;
    std::optional<QString> insurance;
    std::optional<QString> familyDoctor;
    std::optional<QString> referralDoctor;
    std::optional<QString> attendingDoctor;

    static HospData from(const GetHospResponseData &row);
    // The body of the create call; an absent value is sent as "".
    CreateNotePdfRequest toRequest() const;
    // "[hosp: … | nps: … | …]", for diagnostics.
    QString toString() const;
};

} // namespace xreostika

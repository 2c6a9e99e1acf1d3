/*
 * Converts the request for a note PDF to JSON, from JSON and to a readable text. The eight keys
 * are spelled the same in both directions, so a new field has to be added to all three methods.
 */
#include "models/note_pdf/create_note_pdf_request.h"

#include "models/grid/grid_envelope.h"

Json CreateNotePdfRequest::toJson() const
{
    // Json builds an object here because each element is a pair starting with a text; one element
    // of another shape would turn the whole list into an array.
    return Json{
        {"admissionDate", json::str(admissionDate)},
        {"hosp", json::str(hosp)},
        {"patient", json::str(patient)},
        {"insurance", json::str(insurance)},
        {"pediatrician", json::str(pediatrician)},
        {"recommend", json::str(recommend)},
        {"therapist", json::str(therapist)},
        {"nps", json::str(nps)},
    };
}

CreateNotePdfRequest CreateNotePdfRequest::fromJson(const Json &obj)
{
    // A missing key is not checked here but left to textOrEmpty.
    auto field = [&obj](const char *key) { return grid::textOrEmpty(json::find(obj, key)); };
    CreateNotePdfRequest r;
    r.admissionDate = field("admissionDate");
    r.hosp = field("hosp");
    r.patient = field("patient");
    r.insurance = field("insurance");
    r.pediatrician = field("pediatrician");
    r.recommend = field("recommend");
    r.therapist = field("therapist");
    r.nps = field("nps");
    return r;
}

QString CreateNotePdfRequest::toString() const
{
    // A single arg call keeps a "%1" typed into a field from being replaced.
    return QStringLiteral("CreateNotePdfRequest(admissionDate: %1, hosp: %2, patient: %3, insurance: %4, "
                          "pediatrician: %5, recommend: %6, therapist: %7, nps: %8)")
        .arg(admissionDate, hosp, patient, insurance, pediatrician, recommend, therapist, nps);
}

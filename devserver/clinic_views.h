#pragma once

// The clinic's records as the dataset screens list them (Clinic::datasetRows):
// one function per view, each making its rows from the records as they are
// now, keyed by the dataset's column headers. Callers hold the clinic's mutex.

#include "clinic.h"

namespace devserver::views {

// A record's text under key ("" when absent or null).
inline std::string text(const Json &row, const char *key) { return textField(row, key); }

// The dataset replies write an empty flag as null, as the database does.
inline Json flag(const std::string &value) { return value.empty() ? Json() : Json(value); }

// A record's key as the number the datasets key their rows by.
inline Json key(const Json &row, const char *name)
{
    const auto it = row.find(name);
    if (it != row.end() && it->is_number_integer())
        return *it;
    return wholeNumber(text(row, name));
}

// The deletion flag of a dataset row: "ΝΑΙ" for a deleted record, else null.
inline Json deletedFlag(bool deleted) { return deleted ? Json("ΝΑΙ") : Json(); }

// The hospitalizations' views (clinic_case_views.cpp).
Json stayRows(const Clinic &clinic);        // the cases with the staff's roles (N300)
Json inPatientRows(const Clinic &clinic);   // the open cases with the staff's roles (N320)
Json roomRows(const Clinic &clinic);        // the beds the cases hold (N330)
Json patientRows(const Clinic &clinic);     // the patients with a stay, by their last exit (N500)
Json visitRows(const Clinic &clinic);       // the ER visits (N12)
Json certificateRows(const Clinic &clinic); // the discharge notes with a stored certificate (N64)
Json pictureRows(const Clinic &clinic);     // the cases' documents other than certificates (N470)

} // namespace devserver::views

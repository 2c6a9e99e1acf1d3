#pragma once

// The save of the forms that file a record for a hospitalised patient with the
// user's access token (the medical act, the referral, the room assignment).

#include "ui/screens/form_page/form_page.h"
#include "ui/screens/form_page/form_submit.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

#include <functional>

class PatientPicker;
class QToolButton;

namespace forms {

struct TokenSubmission {
    QByteArray method;    // "POST" or "PUT"
    QString path;         // encoded, without the query
    SuccessStatus successStatus;
    QString duplicateText; // the dialog's text for the duplicate-record code
};

// The save of these forms. Nothing is sent unless the form is ready to save
// and the code and name fields point to one patient of the list (otherwise a
// snack bar for a second). Then body() goes with the access token to
// <path>?currentUser=…, under the busy veil. Success shows "Αποθηκεύτηκε" and
// gives true, the page still there; a refusal shows the "Σφάλμα" dialog (the
// page's own text for a duplicate) and a failed request its text; both give
// false and leave every field as it was. A page closed meanwhile shows nothing
// and gives false.
QCoro::Task<bool> saveWithToken(FormPage *page, PatientPicker *patients, TokenSubmission submission,
                                std::function<Json()> body);

// The code with which the backend refuses a record it already holds.
inline constexpr const char *kDuplicateRecordCode = "-260002";

} // namespace forms

// The frame of these forms: a save button whose save sends body() by the
// page's submission and, after a success, calls clearAll().
class TokenFormPage : public FormPage {
    Q_OBJECT
public:
    TokenFormPage(const QString &code, const QString &title, forms::TokenSubmission submission, QWidget *parent);

    PatientPicker *patientPicker() const { return _patients; }
    QToolButton *saveButton() const { return _save; }

    QCoro::Task<> save();

protected:
    virtual Json body() const = 0;
    virtual void clearAll() = 0;

    // The code and name selects, made by the page with its form.
    PatientPicker *_patients = nullptr;

private:
    forms::TokenSubmission _submission;
    QToolButton *_save;
};

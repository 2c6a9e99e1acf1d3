/*
 * Lets staff file a referral to a specialist through a form page. The constructor creates the text
 * controllers and requests the reference data; buildForm creates the fields when the answer
 * arrives and binds them to those controllers. From then on body reads the current values for the
 * POST, and clearAll empties the page again. The page inherits the sending itself from
 * TokenFormPage, which is told the path, the expected status and the message for a duplicate.
 */
#include "ui/screens/n260/n260.h"

#include "models/legacy/navigation.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_switch.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/patient_picker.h"
#include "ui/screens/form_page/token_form.h"

#include <QToolButton>
#include <QVBoxLayout>

const QString N260::kDuplicate = QStringLiteral("Υπάρχει ήδη παραπομπή με αυτά τα στοιχεία.");

N260Data N260Data::fromJson(const Json &entity)
{
    return N260Data{forms::readTexts(entity, "staff"), forms::readPatients(entity)};
}

// The controllers are children of the page, so they exist before the fields that use them and are
// deleted with it.
N260::N260(QWidget *parent)
    : TokenFormPage(QStringLiteral("Ν260"), QStringLiteral("Παραπομπή σε ειδικό ιατρό"),
                    {"POST", QStringLiteral("/screen/n260/create"), forms::SuccessStatus::Created, kDuplicate}, parent),
      _specialist(new TextController(this)), _external(new TextController(this)), _comments(new TextController(this))
{
    loadReference(QStringLiteral("/screen/n260/data"), [this](const Json &entity) { buildForm(N260Data::fromJson(entity)); });
}

void N260::buildForm(const N260Data &data)
{
    QWidget *form = formContent();
    widgets::OVSelectOptions staff;
    staff.items = data.staff;
    staff.required = true;
    auto *specialist = new widgets::OVSelect(_specialist, QStringLiteral("Ειδικός ιατρός"), staff, form);
    _patients = new PatientPicker(data.patients, true, form);
    auto *external = new widgets::OVText(_external, QStringLiteral("Εξωτερικός ειδικός ιατρός"), false, false, 1, 1, form);
    _report = new OVSwitch(QStringLiteral("Απαραίτητη αναφορά"), form);
    auto *comments =
        new widgets::OVText(_comments, QStringLiteral("Σχόλια και στοιχεία ιστορικού"), false, true, 8, 8, form);
    formLayout()->addWidget(specialist);
    formLayout()->addWidget(_patients);
    formLayout()->addWidget(external);
    formLayout()->addWidget(_report);
    formLayout()->addWidget(comments);
    formLayout()->addStretch(1);
}

// Needs buildForm to have run, since _report is null until then; the same holds for clearAll.
Json N260::body() const
{
    Json b = Json::object();
    b["hosp"] = json::str(_patients->codeController()->text());
    b["externalDoctor"] = json::str(_external->text());
    b["specialDoctor"] = json::str(_specialist->text());
    b["comments"] = json::str(_comments->text());
    // The switch is sent as the text "true" or "false", not as a JSON boolean.
    b["report"] = _report->isChecked() ? "true" : "false";
    return b;
}

void N260::clearAll()
{
    _patients->clear();
    for (TextController *c : {_specialist, _external, _comments})
        c->clear();
    _report->setChecked(false);
    // Comes last, so that marks raised while the required fields were being emptied are removed as
    // well.
    OVForm::clearValidation(formContent());
}

// The optional number is ignored, as the form has no record to open. The page is created without a
// parent, so the receiver has to take ownership.
static const ScreenRoute n260Route(QStringLiteral("n260"), [](std::optional<qint64>) -> QWidget * { return new N260; });

#include "moc_n260.cpp"

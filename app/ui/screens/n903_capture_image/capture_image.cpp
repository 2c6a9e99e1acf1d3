/*
 * Gathers a patient, a category, notes and a picture, and uploads them together. The constructor
 * only makes the two text holders and the buttons; the remaining fields appear in buildForm, once
 * the reference data has arrived. After that save sends the image with what entity collects, while
 * clear empties the form without sending.
 */
#include "ui/screens/n903_capture_image/capture_image.h"

#include "models/legacy/navigation.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/form_page/image_form.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/form_page/patient_picker.h"
#include "utils/snackbar_service.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

CaptureImage::CaptureImage(QWidget *parent)
    : FormPage(QStringLiteral("N903"), QStringLiteral("Αποθήκευση Εικόνων"), parent), _category(new TextController(this)),
      _notes(new TextController(this))
{
    _clear = addFloatingButton(QStringLiteral("cleaning_services"), QStringLiteral("Καθαρισμός"), true);
    _save = addSaveButton([this] { save(); });
    connect(_clear, &QToolButton::clicked, this, &CaptureImage::clear);
    loadReference(QStringLiteral("/screen/captureImage/data"), [this](const Json &entity) { buildForm(entity); });
}

// Sets _patients, _categorySelect and _image in one go, which is why clear needs to test only one
// of them.
void CaptureImage::buildForm(const Json &entity)
{
    const EnumMap enums = forms::readEnumMap(entity);
    const forms::PatientList patients = forms::readPatients(entity);
    _patients = new PatientPicker(patients, true, formContent());
    widgets::OVSelectOptions categoryOptions;
    categoryOptions.enums = enums.value(QStringLiteral("MedImageType"));
    categoryOptions.required = true;
    _categorySelect = new widgets::OVSelect(_category, QStringLiteral("Κατηγορία"), categoryOptions, formContent());
    auto *notes = new widgets::OVText(_notes, QStringLiteral("Παρατηρήσεις"), false, false, 4, 8, formContent());
    _image = new ImagePickField(formContent());
    formLayout()->addWidget(_patients);
    formLayout()->addWidget(_categorySelect);
    formLayout()->addWidget(notes);
    formLayout()->addWidget(_image);
    formLayout()->addStretch(1);
}

// Reads through _patients, so it may run only after buildForm; save hands it over as a callback
// instead of calling it itself.
Json CaptureImage::entity() const
{
    Json out = Json::object();
    out["hosp"] = json::str(_patients->codeController()->text());
    out["category"] = json::str(_category->text());
    out["notes"] = json::str(_notes->text());
    return out;
}

QCoro::Task<> CaptureImage::save()
{
    const std::optional<forms::FormReply> reply = co_await forms::uploadPickedImage(
        this, _image, QStringLiteral("/screen/captureImage/create"), forms::SuccessStatus::Created, [this] { return entity(); });
    // A reply means the page is still there.
    if (!reply)
        co_return;
    if (reply->done) {
        SnackbarService::show(QStringLiteral("Αποθηκεύτηκε"));
        // Only the picture goes: patient, category and notes stay filled in, so another image of
        // the same case can follow at once.
        _image->clear();
        co_return;
    }
    showFailureDialog(this, forms::failureText(*reply, true));
}

void CaptureImage::clear()
{
    // Until the reference data is in, there are no fields to empty and the pointers below are
    // null.
    if (!_patients)
        return;
    _image->clear();
    _categorySelect->clear();
    _patients->clear();
    _notes->clear();
    // Runs last, so that errors shown by the fields just emptied are removed as well.
    OVForm::clearValidation(formContent());
}

static const ScreenRoute n903CaptureImageRoute(QStringLiteral("capture_image"),
                                               [](std::optional<qint64>) -> QWidget * { return new CaptureImage; });

#include "moc_capture_image.cpp"

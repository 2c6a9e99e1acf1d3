#include "ui/screens/n903_capture_image/capture_image.h"

#include "models/legacy/navigation.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/form_page/form_data.h"
#include "ui/screens/form_page/form_submit.h"
#include "ui/screens/form_page/image_pick_field.h"
#include "ui/screens/form_page/patient_picker.h"
#include "utils/snackbar_service.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

const QString CaptureImage::kNoImage = QStringLiteral("Δεν έχετε επιλέξει εικόνα.");

CaptureImage::CaptureImage(QWidget *parent)
    : FormPage(QStringLiteral("N903"), QStringLiteral("Αποθήκευση Εικόνων"), parent), _category(new TextController(this)),
      _notes(new TextController(this))
{
    _clear = addFloatingButton(QStringLiteral("cleaning_services"), QStringLiteral("Καθαρισμός"), true);
    _save = addFloatingButton(QStringLiteral("save"), QStringLiteral("Αποθήκευση"), false);
    connect(_clear, &QToolButton::clicked, this, &CaptureImage::clear);
    connect(_save, &QToolButton::clicked, this, [this] { save(); });
    load();
}

QCoro::Task<> CaptureImage::load()
{
    QPointer<CaptureImage> self(this);
    try {
        const Json entity = co_await forms::getReference(QStringLiteral("/screen/captureImage/data"));
        if (!self || !Navigator::isMounted(this))
            co_return;
        buildForm(entity);
        setState(State::Loaded);
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (self && Navigator::isMounted(this))
            showError(error);
    }
}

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

QCoro::Task<> CaptureImage::save()
{
    if (state() != State::Loaded || isBusy() || !OVForm::validate(formContent()))
        co_return;
    const std::optional<QString> path = _image->pickedPath();
    if (!path) {
        SnackbarService::show(kNoImage, 1000);
        co_return;
    }
    co_await upload(*path);
}

QCoro::Task<> CaptureImage::upload(QString path)
{
    QPointer<CaptureImage> self(this);
    setBusy(true);
    Json entity = Json::object();
    entity["hosp"] = json::str(_patients->codeController()->text());
    entity["category"] = json::str(_category->text());
    entity["notes"] = json::str(_notes->text());
    try {
        const QUrl url = forms::addressWithUser(QStringLiteral("/screen/captureImage/create"), "currentUser");
        const forms::FormReply reply = co_await forms::sendUpload(url, std::move(entity), path);
        if (!self || !Navigator::isMounted(this))
            co_return;
        setBusy(false);
        if (reply.status == 201) {
            SnackbarService::show(QStringLiteral("Αποθηκεύτηκε"));
            _image->clear();
            co_return;
        }
        showFailureDialog(this, forms::failureText(reply, true));
    } catch (...) {
        const Error error = Error::fromCurrentException();
        if (self && Navigator::isMounted(this))
            showRequestFailure(error);
    }
}

void CaptureImage::clear()
{
    if (!_patients)
        return;
    _image->clear();
    _categorySelect->clear();
    _patients->clear();
    _notes->clear();
    OVForm::clearValidation(formContent());
}

static const ScreenRoute n903CaptureImageRoute(QStringLiteral("capture_image"),
                                               [](std::optional<int>) -> QWidget * { return new CaptureImage; });

#include "moc_capture_image.cpp"

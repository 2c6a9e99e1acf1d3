#include "ui/w500_patients/widgets/w500_patient_detail.h"

#include "registry.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/w500_patients/view_model/w500_patient_view_model.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/detail/toolbar.h"


namespace {

const Json &w500Record(const W500PatientViewModel &vm) { return vm.record; }

} // namespace

W500PatientDetail::W500PatientDetail(std::shared_ptr<W500PatientViewModel> viewModel, QWidget *parent)
    : OVDetailCard(kTitle, QStringLiteral("w500PatientForm"), new w500::detail::Toolbar, W500PatientViewModel::fields(),
                   ovDetailCardSourceOf(viewModel, &w500Record), parent),
      _vm(std::move(viewModel))
{
    // A field with a server check (the AMKA) runs it when it loses focus.
    const std::weak_ptr<W500PatientViewModel> weak = _vm;
    for (const auto &f : fields()) {
        auto *text = qobject_cast<OVTextFormField *>(fieldWidget(f->key));
        if (!text || !f->fn)
            continue;
        // What the check refused stands under the field only while the view
        // model still holds it against the record (not for a foreigner).
        connect(_vm.get(), &W500PatientViewModel::changed, text,
                [this, text, key = f->key] { text->setCheckMessage(_vm->refusalOf(key)); });
        const std::optional<QString> fn = f->fn;
        text->setChecker([weak, fn](QString value) -> QCoro::Task<OVTextFormField::Check> {
            const auto vm = weak.lock();
            if (!vm)
                co_return OVTextFormField::Check{};
            const W500PatientViewModel::FieldCheck check = co_await vm->checkField(fn, value);
            // A refused text stays in the field, with the backend's answer under it.
            co_return OVTextFormField::Check{check.replacement, check.refusal};
        });
    }
    connect(_vm.get(), &W500PatientViewModel::changed, this, &OVRegisterEditorPage::refreshFields);
    follow(_vm->loadPatient, _vm->storePatient);
}

W500PatientDetail::~W500PatientDetail() = default;

w500::detail::Toolbar *W500PatientDetail::toolbar() const { return static_cast<w500::detail::Toolbar *>(detailToolbar()); }

void W500PatientDetail::refreshState()
{
    // A card whose patient failed to load never turns into an empty
    // new-patient form: it says so, offers a retry, and cannot be saved.
    form()->setEnabled(_vm->isLoaded());
    OVDetailCard::refreshState();
}

std::optional<QString> W500PatientDetail::saveRefusal() const { return _vm->saveRefusal(); }
std::optional<Error> W500PatientDetail::loadError() const { return _vm->loadError(); }
QString W500PatientDetail::loadFailureLead() const { return _vm->loadFailureLead(); }
QStringList W500PatientDetail::storeMessages() const { return _vm->storeMessages; }
std::optional<QString> W500PatientDetail::storeFailure() const { return _vm->storeFailure; }

void W500PatientDetail::clearRecord()
{
    _vm->storeMessages.clear();
    _vm->storeFailure.reset();
    _vm->clear();
}

void W500PatientDetail::startStore() { _vm->storePatient->execute(); }

void W500PatientDetail::reload() { _vm->refresh(); }
void W500PatientDetail::retryLoad() { _vm->retryLoad(); }

namespace {

// A card over a new view model with the registry's repositories, its load started.
W500PatientDetail *w500NewCard(std::optional<qint64> patientId)
{
    auto vm = W500PatientViewModel::fromRegistry(registry());
    vm->patientId = patientId;
    vm->loadPatient->execute();
    return new W500PatientDetail(vm);
}

} // namespace

W500PatientDetail *openPatientCard(QWidget *context, std::optional<qint64> patientId)
{
    return static_cast<W500PatientDetail *>(ovPushEditor(context, QStringLiteral("w500"), [patientId] { return w500NewCard(patientId); }));
}

QCoro::Task<> openPatientCardAndReload(QWidget *context, std::shared_ptr<W500PatientsViewModel> list,
                                       std::optional<qint64> patientId)
{
    const std::function<QWidget *()> make = [patientId] { return w500NewCard(patientId); };
    const std::function<void()> reload = ovRefreshListOnClose(std::move(list));
    co_await ovOpenEditor(context, QStringLiteral("w500"), make, reload);
}

#include "moc_w500_patient_detail.cpp"

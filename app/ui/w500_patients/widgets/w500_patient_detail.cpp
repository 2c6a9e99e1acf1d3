#include "ui/w500_patients/widgets/w500_patient_detail.h"

#include "registry.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/ov_veil.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_detail_card.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w500_patients/view_model/w500_patient_view_model.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/detail/toolbar.h"
#include "utils/utils.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

W500PatientDetail::W500PatientDetail(std::shared_ptr<W500PatientViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _toolbar = new w500::detail::Toolbar;
    const std::weak_ptr<W500PatientViewModel> weak = _vm;
    OVDetailCardSource source;
    source.valueText = [weak](const QString &key) {
        const auto vm = weak.lock();
        return vm ? json::textFormOf(vm->record, key.toStdString()) : QString();
    };
    source.items = [weak](const QString &list) {
        const auto vm = weak.lock();
        return vm ? vm->getItems(list) : QList<Enum>();
    };
    source.itemForValue = [weak](const QString &list, const QString &text) {
        const auto vm = weak.lock();
        return vm ? vm->getItemForValue(list, text) : std::nullopt;
    };
    source.update = [weak](const QString &key, const Json &value) {
        if (const auto vm = weak.lock())
            vm->updateField(key, value);
    };
    _card = new OVDetailCard(kTitle, QStringLiteral("w500PatientForm"), _toolbar, W500PatientViewModel::fields(),
                             std::move(source), this);
    outer->addWidget(_card);

    // A field with a server check (the AMKA) runs it when it loses focus.
    for (const auto &f : _card->fields()) {
        auto *text = qobject_cast<OVTextFormField *>(_card->fieldWidget(f->key));
        if (!text || !f->fn)
            continue;
        const std::optional<QString> fn = f->fn;
        const QPointer<OVTextFormField> field(text);
        text->setSanitizer([weak, fn, field](QString value) -> QCoro::Task<std::optional<QString>> {
            const auto vm = weak.lock();
            if (!vm)
                co_return std::nullopt;
            const W500PatientViewModel::FieldCheck check = co_await vm->checkField(fn, value);
            // A refused text stays in the field, with the backend's answer under it.
            if (field)
                field->setCheckMessage(check.refusal);
            co_return check.replacement;
        });
    }

    connect(_toolbar, &OVDetailToolbar::newFormRequested, this, &W500PatientDetail::newForm);
    connect(_toolbar, &OVDetailToolbar::saveRequested, this, &W500PatientDetail::save);
    connect(_toolbar, &OVDetailToolbar::updateRequested, this, &W500PatientDetail::update);

    connect(_vm.get(), &W500PatientViewModel::changed, this, &W500PatientDetail::refreshFields);
    connect(_vm->loadPatient, &CommandBase::changed, this, &W500PatientDetail::clearValidationOnReload);
    for (CommandBase *command : {static_cast<CommandBase *>(_vm->loadPatient), static_cast<CommandBase *>(_vm->storePatient)})
        connect(command, &CommandBase::changed, this, [this] {
            refreshState();
            refreshFields();
            // As the page's other messages, the banner follows the frame being drawn.
            QTimer::singleShot(0, this, &W500PatientDetail::showBanner);
        });
    _card->setBusyCommands({_vm->loadPatient, _vm->storePatient});
    refreshFields();
    refreshState();
}

W500PatientDetail::~W500PatientDetail() = default;

const DetailFieldList &W500PatientDetail::fields() const { return _card->fields(); }
QWidget *W500PatientDetail::fieldWidget(const QString &key) const { return _card->fieldWidget(key); }
QWidget *W500PatientDetail::form() const { return _card->form(); }
QFrame *W500PatientDetail::banner() const { return _card->banner(); }
QString W500PatientDetail::bannerText() const { return _card->bannerText(); }
QFrame *W500PatientDetail::loadFailure() const { return _card->loadFailure(); }
QWidget *W500PatientDetail::veil() const { return _card->veil(); }

void W500PatientDetail::refreshFields() { _card->refreshFields(); }

void W500PatientDetail::refreshState()
{
    // A card whose load failed never turns into an empty new-patient form:
    // it says so, offers a retry, and cannot be saved.
    const bool loaded = _vm->isLoaded();
    _card->form()->setEnabled(loaded);
    _toolbar->saveButton()->setEnabled(loaded);
    _toolbar->saveButton()->setToolTip(loaded ? QString() : W500PatientViewModel::kNotLoadedText);

    const bool failed = !_vm->loadPatient->running() && _vm->loadError();
    _card->setLoadFailure(failed ? _vm->loadError() : std::nullopt, kLoadFailedText, [this] { update(); });
}

void W500PatientDetail::clearValidationOnReload()
{
    // A reload brings the record's values anew: what validation (or a check)
    // said about the old ones no longer holds.
    const bool loading = _vm->loadPatient->running();
    if (loading && !_loading)
        OVForm::clearValidation(_card->form());
    _loading = loading;
}

void W500PatientDetail::showBanner()
{
    if (_vm->storePatient->running())
        return;
    if (!_vm->storeMessages.isEmpty())
        _card->showBanner(_vm->storeMessages.join(QLatin1Char('\n')), false);
    else if (_vm->storeFailure)
        _card->showBanner(*_vm->storeFailure, true);
}

void W500PatientDetail::hideBanner() { _card->hideBanner(); }

void W500PatientDetail::newForm()
{
    OVForm::clearValidation(_card->form());
    hideBanner();
    _vm->storeMessages.clear();
    _vm->storeFailure.reset();
    _vm->clear();
}

void W500PatientDetail::save()
{
    if (!OVForm::validate(_card->form()))
        return;
    _vm->storePatient->execute();
}

void W500PatientDetail::update() { _vm->refresh(); }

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
    if (!Navigator::of(context))
        return nullptr;
    return static_cast<W500PatientDetail *>(ovPushEditor(context, w500NewCard(patientId)));
}

QCoro::Task<> openPatientCardAndReload(QWidget *context, std::shared_ptr<W500PatientsViewModel> list,
                                       std::optional<qint64> patientId)
{
    if (!Navigator::of(context))
        co_return;
    const std::function<void()> reload = [list] {
        if (list)
            list->refreshList();
    };
    co_await ovOpenEditor(context, w500NewCard(patientId), reload);
}

#include "moc_w500_patient_detail.cpp"

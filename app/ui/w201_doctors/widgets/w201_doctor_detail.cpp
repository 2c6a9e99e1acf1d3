#include "ui/w201_doctors/widgets/w201_doctor_detail.h"

#include "registry.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/widgets/ov_detail_card.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/w201_doctors/view_model/w201_doctor_view_model.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/detail/toolbar.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

OVDetailCardSource w201CardSource(const std::weak_ptr<W201DoctorViewModel> &weak)
{
    OVDetailCardSource source;
    source.valueText = [weak](const QString &key) {
        const auto vm = weak.lock();
        return vm ? json::textFormOf(vm->data(), key.toStdString()) : QString();
    };
    source.items = [weak](const QString &list) {
        const auto vm = weak.lock();
        return vm ? vm->items(list) : QList<Enum>();
    };
    source.itemForValue = [weak](const QString &list, const QString &text) {
        const auto vm = weak.lock();
        return vm ? vm->getItemForValue(list, text) : std::nullopt;
    };
    source.update = [weak](const QString &key, const Json &value) {
        if (const auto vm = weak.lock())
            vm->updateField(key, value);
    };
    return source;
}

} // namespace

W201DoctorDetail::W201DoctorDetail(std::shared_ptr<W201DoctorViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _toolbar = new w201::detail::Toolbar;
    _card = new OVDetailCard(kTitle, QStringLiteral("w201DoctorForm"), _toolbar, W201DoctorViewModel::fields(),
                             w201CardSource(_vm), this);
    outer->addWidget(_card);

    connect(_toolbar, &OVDetailToolbar::newFormRequested, this, &W201DoctorDetail::newForm);
    connect(_toolbar, &OVDetailToolbar::saveRequested, this, &W201DoctorDetail::save);
    connect(_toolbar, &OVDetailToolbar::updateRequested, this, &W201DoctorDetail::update);
    connect(_vm.get(), &W201DoctorViewModel::changed, _card, &OVDetailCard::refreshFields);
    for (CommandBase *command : {static_cast<CommandBase *>(_vm->loadDoctor), static_cast<CommandBase *>(_vm->storeDoctor)})
        connect(command, &CommandBase::changed, this, [this] {
            refreshState();
            _card->refreshFields();
            // The banner follows the frame being drawn.
            QTimer::singleShot(0, this, &W201DoctorDetail::showBanner);
        });
    _card->setBusyCommands({_vm->loadDoctor, _vm->storeDoctor});
    _card->refreshFields();
    refreshState();
}

W201DoctorDetail::~W201DoctorDetail() = default;

void W201DoctorDetail::refreshState()
{
    const bool loading = _vm->loadDoctor->running();
    // A reload brings the record anew: what validation said no longer holds.
    if (loading && !_loading)
        OVForm::clearValidation(_card->form());
    _loading = loading;

    const std::optional<QString> refusal = _vm->saveRefusal();
    _toolbar->saveButton()->setEnabled(!refusal);
    _toolbar->saveButton()->setToolTip(refusal.value_or(QString()));
    const bool failed = !loading && _vm->loadError();
    _card->setLoadFailure(failed ? _vm->loadError() : std::nullopt, _vm->loadFailureLead(),
                          [this] { _vm->retryLoad(); });
}

void W201DoctorDetail::showBanner()
{
    if (_vm->storeDoctor->running())
        return;
    if (!_vm->errors().isEmpty())
        _card->showBanner(_vm->errors().join(QLatin1Char('\n')), false);
    else if (_vm->storeFailure())
        _card->showBanner(*_vm->storeFailure(), true);
}

void W201DoctorDetail::newForm()
{
    OVForm::clearValidation(_card->form());
    _card->hideBanner();
    _vm->clear();
}

void W201DoctorDetail::save()
{
    if (!OVForm::validate(_card->form()))
        return;
    _vm->storeDoctor->execute();
}

void W201DoctorDetail::update() { _vm->refresh(); }

namespace {

// A card over a new view model with the registry's repositories, its load started.
W201DoctorDetail *w201NewCard(std::optional<qint64> doctorId)
{
    auto vm = W201DoctorViewModel::fromRegistry(registry());
    vm->setDoctor(doctorId);
    vm->loadDoctor->execute();
    return new W201DoctorDetail(vm);
}

} // namespace

W201DoctorDetail *openDoctorCard(QWidget *context, std::optional<qint64> doctorId)
{
    if (!Navigator::of(context))
        return nullptr;
    return static_cast<W201DoctorDetail *>(ovPushEditor(context, w201NewCard(doctorId)));
}

QCoro::Task<> openDoctorCardAndReload(QWidget *context, std::shared_ptr<W201DoctorsViewModel> list,
                                      std::optional<qint64> doctorId)
{
    if (!Navigator::of(context))
        co_return;
    const std::function<void()> reload = [list] {
        if (list)
            list->refreshList();
    };
    co_await ovOpenEditor(context, w201NewCard(doctorId), reload);
}

#include "moc_w201_doctor_detail.cpp"

#include "ui/w201_doctors/widgets/w201_doctor_detail.h"

#include "registry.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/w201_doctors/view_model/w201_doctor_view_model.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/detail/toolbar.h"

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
    source.revision = [weak] {
        const auto vm = weak.lock();
        return vm ? vm->refDataRevision() : 0;
    };
    return source;
}

} // namespace

W201DoctorDetail::W201DoctorDetail(std::shared_ptr<W201DoctorViewModel> viewModel, QWidget *parent)
    : OVDetailCard(kTitle, QStringLiteral("w201DoctorForm"), new w201::detail::Toolbar, W201DoctorViewModel::fields(),
                   w201CardSource(viewModel), parent),
      _vm(std::move(viewModel))
{
    connect(_vm.get(), &W201DoctorViewModel::changed, this, &OVRegisterEditorPage::refreshFields);
    follow(_vm->loadDoctor, _vm->storeDoctor);
}

W201DoctorDetail::~W201DoctorDetail() = default;

w201::detail::Toolbar *W201DoctorDetail::toolbar() const { return static_cast<w201::detail::Toolbar *>(detailToolbar()); }

std::optional<QString> W201DoctorDetail::saveRefusal() const { return _vm->saveRefusal(); }
std::optional<Error> W201DoctorDetail::loadError() const { return _vm->loadError(); }
QString W201DoctorDetail::loadFailureLead() const { return _vm->loadFailureLead(); }
QStringList W201DoctorDetail::storeMessages() const { return _vm->errors(); }
std::optional<QString> W201DoctorDetail::storeFailure() const { return _vm->storeFailure(); }
void W201DoctorDetail::clearRecord() { _vm->clear(); }
void W201DoctorDetail::startStore() { _vm->storeDoctor->execute(); }
void W201DoctorDetail::reload() { _vm->refresh(); }
void W201DoctorDetail::retryLoad() { _vm->retryLoad(); }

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

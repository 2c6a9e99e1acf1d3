/*
 * Connects the doctor card's page to its view model and opens such cards. The page keeps no record
 * of its own: the base class drives it through the overrides below, which pass on to _vm, and the
 * changed signal makes the fields refresh. Each opening gets a new view model, so two cards do not
 * share edits.
 */
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"

#include "registry.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/w201_doctors/view_model/w201_doctor_view_model.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/detail/toolbar.h"

namespace {

const Json &w201Record(const W201DoctorViewModel &vm) { return vm.data(); }

} // namespace

// The base is built before _vm, so viewModel is still set when the source is made from it and is
// moved only afterwards.
W201DoctorDetail::W201DoctorDetail(std::shared_ptr<W201DoctorViewModel> viewModel, QWidget *parent)
    : OVDetailCard(kTitle, QStringLiteral("w201DoctorForm"), new w201::detail::Toolbar, W201DoctorViewModel::fields(),
                   ovDetailCardSourceOf(viewModel, &w201Record), parent),
      _vm(std::move(viewModel))
{
    connect(_vm.get(), &W201DoctorViewModel::changed, this, &OVRegisterEditorPage::refreshFields);
    follow(_vm->loadDoctor, _vm->storeDoctor);
}

W201DoctorDetail::~W201DoctorDetail() = default;

// The cast holds because the constructor hands the base a w201::detail::Toolbar.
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
    // The id must be set before the load starts, as it decides whether a record is read besides
    // the lists.
    vm->setDoctor(doctorId);
    vm->loadDoctor->execute();
    return new W201DoctorDetail(vm);
}

} // namespace

W201DoctorDetail *openDoctorCard(QWidget *context, std::optional<qint64> doctorId)
{
    return static_cast<W201DoctorDetail *>(ovPushEditor(context, QStringLiteral("w201"), [doctorId] { return w201NewCard(doctorId); }));
}

QCoro::Task<> openDoctorCardAndReload(QWidget *context, std::shared_ptr<W201DoctorsViewModel> list,
                                      std::optional<qint64> doctorId)
{
    // The id is captured by value, so the factory does not depend on the caller's variables.
    const std::function<QWidget *()> make = [doctorId] { return w201NewCard(doctorId); };
    const std::function<void()> reload = ovRefreshListOnClose(std::move(list));
    co_await ovOpenEditor(context, QStringLiteral("w201"), make, reload);
}

#include "moc_w201_doctor_detail.cpp"

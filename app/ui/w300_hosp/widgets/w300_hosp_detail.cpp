/*
 * Builds the hospitalization editor from the view model's field table and keeps its form, message
 * cards and save button in step with the view model. Opening creates a fresh view model, sets its
 * id, starts the load and only then builds the page. From there each change signal from the view
 * model or its two commands leads to one full refresh. Saving validates the form first and then
 * runs the update command.
 */
#include "ui/w300_hosp/widgets/w300_hosp_detail.h"

#include "registry.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_editor_opener.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/w300_hosp/view_model/w300_hosp_detail_view_model.h"
#include "ui/w300_hosp/widgets/detail/w300_detail_toolbar.h"

namespace {

// There is no default branch, so compilers can warn when a new kind is added without a case. Text,
// and a value outside the enum, reach the final return.
OVEditorFieldKind w300EditorKind(W300FieldKind kind)
{
    switch (kind) {
    case W300FieldKind::Display:
        return OVEditorFieldKind::Display;
    case W300FieldKind::Text:
        break;
    case W300FieldKind::Date:
        return OVEditorFieldKind::EditorDate;
    case W300FieldKind::Time:
        return OVEditorFieldKind::Time;
    case W300FieldKind::Select:
        return OVEditorFieldKind::Select;
    case W300FieldKind::Link:
        return OVEditorFieldKind::Link;
    }
    return OVEditorFieldKind::Text;
}

} // namespace

// The base is initialised before _vm, so the toolbar and the editor source still get a filled
// pointer; the move comes last.
W300HospDetail::W300HospDetail(std::shared_ptr<W300HospDetailViewModel> viewModel, QWidget *parent)
    : OVRegisterEditorPage(kTitle, QStringLiteral("w300HospForm"), new w300::detail::Toolbar(viewModel),
                           ovEditorSourceOf(viewModel), parent),
      _vm(std::move(viewModel))
{
    // The titles are also the names by which refresh() finds the cards, so a title must be changed
    // in both places.
    const std::pair<const char *, QColor> cards[] = {
        {"Αποτυχία φόρτωσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις", OVColors::tertiaryContainer()},
        {"Αποτυχία ενημέρωσης", OVColors::errorContainer()},
        {"Προειδοποιήσεις ενημέρωσης", OVColors::tertiaryContainer()},
    };
    for (const auto &[title, colour] : cards)
        addMessageCard(QString::fromUtf8(title), colour);
    for (const W300HospField &field : W300HospDetailViewModel::fields()) {
        // A section name on a field starts a new section above it; fields without one stay in the
        // section already open.
        if (field.section)
            addSection(QString::fromUtf8(field.section));
        // A null refKey becomes an empty string, which marks a field without a reference list.
        // Labels are read as UTF-8 because they hold Greek text, while keys are plain Latin-1.
        addField({QString::fromLatin1(field.key), QString::fromUtf8(field.label), w300EditorKind(field.kind),
                  field.refKey ? QString::fromLatin1(field.refKey) : QString()});
    }

    connect(toolbar(), &OVEditorToolbar::saveRequested, this, &W300HospDetail::save);
    connect(_vm.get(), &W300HospDetailViewModel::changed, this, &W300HospDetail::refresh);
    connect(_vm->loadHosp, &CommandBase::changed, this, &W300HospDetail::refresh);
    connect(_vm->updateHosp, &CommandBase::changed, this, &W300HospDetail::refresh);
    setBusyCommands({_vm->loadHosp, _vm->updateHosp});
    setWrites({ovPageWrite(_vm->updateHosp)});
    // The opener starts the load before the page exists, so signals sent before the connections
    // above were missed. This call shows the state as it is now.
    refresh();
}

W300HospDetail::~W300HospDetail() = default;

// The static_cast relies on the constructor handing the base a w300::detail::Toolbar; passing
// another type there would break it.
w300::detail::Toolbar *W300HospDetail::toolbar() const { return static_cast<w300::detail::Toolbar *>(toolbarWidget()); }

void W300HospDetail::save()
{
    if (OVForm::validate(form()))
        _vm->updateHosp->execute();
}

void W300HospDetail::refresh()
{
    // A save's failure is said once, under its own heading.
    const QString loadError = _vm->loadError() ? OVError::userText(*_vm->loadError()) : QString();
    // Without an error the card gets an empty list, not a list holding one empty line.
    messageCard(QStringLiteral("Αποτυχία φόρτωσης"))->setLines(loadError.isEmpty() ? QStringList() : QStringList{loadError});
    messageCard(QStringLiteral("Προειδοποιήσεις"))->setLines(_vm->loadWarnings());
    messageCard(QStringLiteral("Αποτυχία ενημέρωσης"))->setLines(_vm->saveErrors());
    messageCard(QStringLiteral("Προειδοποιήσεις ενημέρωσης"))->setLines(_vm->saveWarnings());
    // Save stays off, and says why, until the reload that ends the lock.
    const QString lock = _vm->saveLockText();
    // An empty lock text becomes nullopt, so "no refusal" stays distinct from a refusal with a
    // text.
    toolbar()->setSaveRefusal(lock.isEmpty() ? std::nullopt : std::optional<QString>(lock));
    refreshFields();
}

std::shared_ptr<W300HospDetailViewModel> newW300HospDetailViewModel()
{
    Registry &r = registry();
    return std::make_shared<W300HospDetailViewModel>(r.get<ClinicRepository>(), r.get<DoctorRepository>(),
                                                     r.get<EnumsRepository>(), r.get<HospRepository>(),
                                                     r.get<InsuranceRepository>(), r.get<InsurerRepository>(),
                                                     r.get<StaffRepository>(), r.get<PatientsRepository>(),
                                                     r.get<ERRepository>());
}

namespace {

// The id is set before the load starts, so the command runs for the right hospitalization. The
// page then shares ownership of the view model.
W300HospDetail *w300NewDetail(const QString &hospId)
{
    auto vm = newW300HospDetailViewModel();
    vm->hospId = hospId;
    vm->loadHosp->execute();
    return new W300HospDetail(vm);
}

} // namespace

// The id and the callback are taken by value because the coroutine suspends: a reference could
// outlive the caller's object. The factory lambda keeps its own copy of the id.
QCoro::Task<> openW300HospDetail(QWidget *context, QString hospId, std::function<void()> onClosed)
{
    const std::function<QWidget *()> make = [hospId] { return w300NewDetail(hospId); };
    co_await ovOpenEditor(context, QStringLiteral("w300"), make, onClosed);
}

void openW300HospForCase(QWidget *context, const QString &hospId)
{
    // Nothing is awaited here, so a reference parameter is enough; the lambda copies the id for
    // itself.
    ovPushEditor(context, QStringLiteral("w300"), [hospId] { return w300NewDetail(hospId); });
}

#include "moc_w300_hosp_detail.cpp"

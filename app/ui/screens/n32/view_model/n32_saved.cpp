// What the saves of this run stored, kept by backend, account and
// hospitalization: the entry on the form takes what a save stored after its
// load began (whether the save was started from it, or from an entry left
// meanwhile), and a save builds on what earlier saves of its admission made
// (the note document, the documents still to delete).

#include "ui/screens/n32/view_model/n32_saved.h"

#include "ui/screens/n32/view_model/n32_save_run.h"

#include <algorithm>

namespace {

using N32SavedField = TextController *N32ViewModel::*;
using N32SavedVM = N32ViewModel;
// The fields each store sends, whose stored texts an entry opened
// meanwhile takes. The AMKA names the patient and is not among them.
const N32SavedField kN32PatientFields[] = {
    &N32SavedVM::lastNameController, &N32SavedVM::firstNameController, &N32SavedVM::fatherNameController,
    &N32SavedVM::motherNameController, &N32SavedVM::dobController, &N32SavedVM::phoneController,
    &N32SavedVM::addressController, &N32SavedVM::familyDoctorController};
const N32SavedField kN32HospFields[] = {
    &N32SavedVM::npsController, &N32SavedVM::clinicController, &N32SavedVM::referralDoctorController,
    &N32SavedVM::hospFamilyDoctorController, &N32SavedVM::admissionDoctorController, &N32SavedVM::realReferralController,
    &N32SavedVM::typeOfReferralController, &N32SavedVM::insuranceController, &N32SavedVM::secondaryInsuranceController,
    &N32SavedVM::insurerController, &N32SavedVM::commentsController};
const N32SavedField kN32ERFields[] = {&N32SavedVM::dateController};
const N32SavedField kN32InitialFields[] = {
    &N32SavedVM::attendingDoctorController, &N32SavedVM::communicationDoctorController,
    &N32SavedVM::curatorDoctorController, &N32SavedVM::supervisorDoctorController,
    &N32SavedVM::coAttendingDoctorController};

} // namespace

N32SavedAdmission *N32ViewModel::_savedOf(const SessionKey &session, const std::optional<QString> &hosp) const
{
    return n32SaveHas(hosp) ? _saved->find(session, *hosp) : nullptr;
}

std::optional<QString> N32ViewModel::mednoteLink() const
{
    const N32SavedAdmission *saved = _savedOf(_entryScope.key(), _hospData.hosp);
    return saved ? saved->noteLink : std::nullopt;
}

void N32ViewModel::_keepSaved(const std::shared_ptr<N32SaveRun> &run)
{
    // A new admission has nothing to keep it under before its hospitalization
    // is stored; that store keeps its patient too.
    if (!n32SaveHas(run->hosp.hosp))
        return;
    N32SavedAdmission &saved = _saved->at(run->scope.key(), *run->hosp.hosp);
    if (run->patientStoredAt && n32SaveHas(run->patient.patient))
        saved.patient = {run->patientStoredAt, *run->patient.patient};
    const auto keepTexts = [&](int at, const auto &fields) {
        if (at)
            for (N32SavedField field : fields)
                saved.setText(field, {at, run->textOf(field)});
    };
    keepTexts(run->patientStoredAt, kN32PatientFields);
    keepTexts(run->hospStoredAt, kN32HospFields);
    keepTexts(run->erStoredAt, kN32ERFields);
    keepTexts(run->initialStoredAt, kN32InitialFields);
    for (int i = 0; i < kSlotCount; ++i)
        if (run->slotStoredAt[i])
            saved.images[i] = {run->slotStoredAt[i], run->slotAt(i)};
    // The entry on the form takes it, whether it is the save's own or one
    // opened since.
    if (const auto shown = _wizard->current())
        shown->_takeSaved();
}

void N32ViewModel::_takeSaved()
{
    // Only the entry on the form: an older one's late load must not use up
    // what the newest has yet to take. Its load takes it once it has read
    // everything.
    if (!_wizard->isCurrent(this) || _loadingAdmission)
        return;
    const int seen = _entrySeen;
    _entrySeen = _saved->clock;
    // Only what was stored on the entry's own backend, under its account.
    const N32SavedAdmission *saved = _savedOf(_entryScope.key(), _hospData.hosp);
    if (!saved) {
        _saved->forgetStamped();
        return;
    }
    bool taken = false;
    if (saved->patient.at > seen && !n32SaveHas(_patientData.patient)) {
        _patientData = _patientData.copyWith(n32Patch(&PatientData::Patch::patient, saved->patient.value));
        isNewPatient->setValue(false);
        _patientKnown = true;
        taken = true;
    }
    // A field the user changed since the load keeps their text.
    for (const auto &[field, stored] : saved->texts) {
        if (stored.at <= seen)
            continue;
        const auto loaded = std::find_if(_loadedTexts.begin(), _loadedTexts.end(), [field = field](const auto &t) { return t.first == field; });
        if (loaded == _loadedTexts.end())
            continue;
        TextController *controller = this->*field;
        if (controller->text() == loaded->second)
            controller->setText(stored.value);
        if (controller->text() == stored.value) {
            loaded->second = stored.value;
            for (auto &[settled, text] : _settledTexts)
                if (settled == field)
                    text = stored.value;
        }
        taken = true;
    }
    // A slot names the stored image, so that replacing it deletes that one;
    // an image the user picked here meanwhile stays picked.
    for (int i = 0; i < kSlotCount; ++i) {
        const auto &stored = saved->images[i];
        if (stored.at <= seen)
            continue;
        MedImage::Patch patch;
        patch.medImage = stored.value.medImage;
        patch.googleLink = stored.value.googleLink;
        patch.rawImage = stored.value.rawImage;
        _setSlot(i, slot(i).copyWith(patch));
        taken = true;
    }
    _saved->forgetStamped();
    if (taken)
        Q_EMIT changed();
}

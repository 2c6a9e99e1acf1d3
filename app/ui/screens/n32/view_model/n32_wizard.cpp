/*
 * Hands out entries of the wizard and remembers the latest one through a weak pointer, so that
 * entry can end while the wizard lives on. When the session ends, control goes to the current
 * entry if it is still held. Otherwise the wizard itself empties the lists of undeleted documents
 * and names them in a snackbar.
 */
#include "ui/screens/n32/view_model/n32_wizard.h"

#include "registry.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/image_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "ui/screens/n32/view_model/n32_save_run.h"
#include "ui/screens/n32/view_model/n32_saved.h"
#include "utils/session.h"
#include "utils/snackbar_service.h"

N32Repositories N32Repositories::fromRegistry(Registry &r)
{
    // A braced list is evaluated in order: the lookups run as listed.
    return N32Repositories{r.get<ClinicRepository>(),   r.get<DoctorRepository>(),   r.get<EnumsRepository>(),
                           r.get<ERRepository>(),       r.get<HospRepository>(),     r.get<ImageRepository>(),
                           r.get<InsuranceRepository>(), r.get<InsurerRepository>(), r.get<MedImageRepository>(),
                           r.get<MednoteRepository>(),  r.get<PatientsRepository>(), r.get<StaffRepository>()};
}

N32Wizard::N32Wizard(N32Repositories repositories)
    : _repositories(std::move(repositories)), _saved(std::make_unique<N32SavedAdmissions>())
{
    // Passing this as context drops the connection when the wizard is destroyed, so the lambda
    // can't run on a dead object.
    connect(&Session::instance(), &Session::ended, this, [this] { _sessionEnded(); });
}

// Defined here because the unique_ptr needs the full N32SavedAdmissions type, which the header
// only forward-declares.
N32Wizard::~N32Wizard() = default;

std::shared_ptr<N32ViewModel> N32Wizard::open()
{
    // shared_from_this needs the wizard to be owned by a shared_ptr already; otherwise it throws.
    auto entry = std::make_shared<N32ViewModel>(shared_from_this());
    // Set before onInit, so isCurrent already holds for the entry while it starts.
    _current = entry;
    entry->onInit();
    return entry;
}

bool N32Wizard::isCurrent(const N32ViewModel *entry) const
{
    // Without the null check, a null entry would match an expired current one.
    return entry && current().get() == entry;
}

QStringList N32Wizard::takeNotDeleted()
{
    QStringList givenBack;
    for (auto &[key, saved] : _saved->byHosp) {
        for (const MedImage &m : std::as_const(saved.notDeleted))
            givenBack << m.typeDescription.value_or(QString());
        // Cleared once read, so a second call doesn't hand back the same documents.
        saved.notDeleted.clear();
    }
    return givenBack;
}

void N32Wizard::_sessionEnded()
{
    // The entry on the form tells what it held, with what the saves kept;
    // with none, what the saves kept is handed back all the same.
    if (const auto entry = current()) {
        entry->_sessionEnded();
        return;
    }
    const QStringList givenBack = takeNotDeleted();
    if (!givenBack.isEmpty())
        SnackbarService::showAtEnd(N32ViewModel::kDeletesGivenBackText.arg(givenBack.join(QStringLiteral(", "))));
}

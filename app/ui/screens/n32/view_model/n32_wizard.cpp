#include "ui/screens/n32/view_model/n32_wizard.h"

#include "ui/screens/n32/view_model/n32_save_run.h"
#include "ui/screens/n32/view_model/n32_saved.h"
#include "utils/session.h"
#include "utils/snackbar_service.h"

N32Wizard::N32Wizard(std::shared_ptr<ClinicRepository> clinicRepository, std::shared_ptr<DoctorRepository> doctorRepository,
                     std::shared_ptr<EnumsRepository> enumsRepository, std::shared_ptr<ERRepository> erRepository,
                     std::shared_ptr<HospRepository> hospRepository, std::shared_ptr<ImageRepository> imageRepository,
                     std::shared_ptr<InsuranceRepository> insuranceRepository,
                     std::shared_ptr<InsurerRepository> insurerRepository,
                     std::shared_ptr<MedImageRepository> medImageRepository,
                     std::shared_ptr<MednoteRepository> mednoteRepository,
                     std::shared_ptr<PatientsRepository> patientsRepository,
                     std::shared_ptr<StaffRepository> staffRepository)
    : _repositories{std::move(clinicRepository),   std::move(doctorRepository),  std::move(enumsRepository),
                    std::move(erRepository),       std::move(hospRepository),    std::move(imageRepository),
                    std::move(insuranceRepository), std::move(insurerRepository), std::move(medImageRepository),
                    std::move(mednoteRepository),  std::move(patientsRepository), std::move(staffRepository)},
      _saved(std::make_unique<N32SavedAdmissions>())
{
    connect(&Session::instance(), &Session::ended, this, [this] { _sessionEnded(); });
}

N32Wizard::~N32Wizard() = default;

std::shared_ptr<N32ViewModel> N32Wizard::open()
{
    auto entry = std::make_shared<N32ViewModel>(shared_from_this());
    _current = entry;
    entry->onInit();
    return entry;
}

bool N32Wizard::isCurrent(const N32ViewModel *entry) const
{
    return entry && current().get() == entry;
}

QStringList N32Wizard::takeNotDeleted()
{
    QStringList givenBack;
    for (auto &[key, saved] : _saved->byHosp) {
        for (const MedImage &m : std::as_const(saved.notDeleted))
            givenBack << m.typeDescription.value_or(QString());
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
        SnackbarService::show(N32ViewModel::kDeletesGivenBackText.arg(givenBack.join(QStringLiteral(", "))));
}

/*
 * Wires the application's object graph in one place, in three layers: services without arguments,
 * repositories that each name one service, and view models that name the repositories they need.
 * Nothing here calls a constructor with hand-passed objects; dependencies are stated as types and
 * found through the registry. A new screen therefore usually means a registration in each layer it
 * adds to. The registry is shared by its callers and is filled completely before the first of them
 * receives it.
 */
#include "registry.h"

#include "repositories/city_repository.h"
#include "repositories/clinic_repository.h"
#include "repositories/discharge_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/icd10_repository.h"
#include "repositories/image_repository.h"
#include "repositories/institution_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/mailer_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/note_pdf_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/pricing_detail_repository.h"
#include "repositories/pricing_repository.h"
#include "repositories/print_repository.h"
#include "repositories/room_repository.h"
#include "repositories/specialty_repository.h"
#include "repositories/staff_repository.h"
#include "repositories/w12_repository.h"
#include "ui/screens/n32/view_model/n32_view_model.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/view_model/n908_icd10_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"
#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w12_er/view_model/w12_er_view_model.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_view_model.h"
#include "ui/w300_hosp/view_model/w300_hosp_view_model.h"
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"
#include "ui/xreostika/view_model/xreostika_view_model.h"
#include "utils/session.h"

// The local static is initialised once, on the first call, and concurrent first calls wait for it.
// The lambda fills a local registry and returns it, so a half-filled one is never visible. Code
// that runs during registration must use the reference it was given: calling registry() from there
// would re-enter the initialisation of r, which is undefined behaviour.
Registry &registry()
{
    static Registry r = [] {
        Registry made;
        registerAppObjects(made);
        return made;
    }();
    return r;
}

// Works on whichever registry it is handed, not on the shared one, so a separate registry can be
// filled with the same set. For the same reason the factory of N32Wizard reads its repositories
// from its own argument instead of calling registry(). It is also the one registration here with a
// hand-written factory, because N32Repositories gathers the repositories into one value first.
void registerAppObjects(Registry &r)
{
    // Services, made without arguments.
    r.add<ClinicService>();
    r.add<CityService>();
    r.add<DischargeService>();
    r.add<DoctorService>();
    r.add<EnumsService>();
    r.add<ERService>();
    r.add<HospService>();
    r.add<ICD10Service>();
    r.add<ImageService>();
    r.add<InstitutionService>();
    r.add<InsuranceService>();
    r.add<InsurerService>();
    r.add<MailerService>();
    r.add<MedImageService>();
    r.add<MednoteService>();
    r.add<NotePdfService>();
    r.add<PatientsService>();
    r.add<PricingService>();
    r.add<PricingDetailService>();
    r.add<PrintService>();
    r.add<RoomService>();
    r.add<StaffService>();
    r.add<SpecialtyService>();
    r.add<W12Service>();

    // Repositories, each holding the service of the same name.
    r.addWith<ClinicRepository, ClinicService>();
    // The first type is the one registered, the second the one it is built from. Keep the pairs
    // aligned with the service list above: a repository whose service has no registration there
    // has nothing to be built from.
    r.addWith<CityRepository, CityService>();
    r.addWith<DischargeRepository, DischargeService>();
    r.addWith<DoctorRepository, DoctorService>();
    r.addWith<EnumsRepository, EnumsService>();
    r.addWith<ERRepository, ERService>();
    r.addWith<HospRepository, HospService>();
    r.addWith<ICD10Repository, ICD10Service>();
    r.addWith<ImageRepository, ImageService>();
    r.addWith<InstitutionRepository, InstitutionService>();
    r.addWith<InsuranceRepository, InsuranceService>();
    r.addWith<InsurerRepository, InsurerService>();
    r.addWith<MailerRepository, MailerService>();
    r.addWith<MedImageRepository, MedImageService>();
    r.addWith<MednoteRepository, MednoteService>();
    r.addWith<NotePdfRepository, NotePdfService>();
    r.addWith<PatientsRepository, PatientsService>();
    r.addWith<PricingRepository, PricingService>();
    r.addWith<PricingDetailRepository, PricingDetailService>();
    r.addWith<PrintRepository, PrintService>();
    r.addWith<RoomRepository, RoomService>();
    r.addWith<StaffRepository, StaffService>();
    r.addWith<SpecialtyRepository, SpecialtyService>();
    r.addWith<W12Repository, W12Service>();

    // App-wide view models, each with the repositories its constructor takes.
    r.addWith<N908DischargeViewModel, DischargeRepository, DoctorRepository, EnumsRepository, MedImageRepository,
               PatientsRepository, PrintRepository, RoomRepository, StaffRepository>();
    // The picker's catalogue and the save dialog's outcome are one session's.
    r.addWithPerSession<N908ICD10DialogViewModel, ICD10Repository>(&Session::epoch);
    // epoch is passed as a function and not as a number, so it can be read again after
    // registration; a value taken here would stay that of the start. DischargeRepository itself is
    // registered without a session, and N908DischargeViewModel names it too.
    r.addWithPerSession<N908SaveDialogViewModel, DischargeRepository>(&Session::epoch);
    r.addWith<W11PricingViewModel, ClinicRepository, DoctorRepository, InsuranceRepository, PricingRepository,
               StaffRepository>();
    r.addWith<W111PricingDetailListViewModel, PricingDetailRepository>();
    r.addWith<W201DoctorsViewModel, CityRepository, DoctorRepository, EnumsRepository, InstitutionRepository,
               SpecialtyRepository, StaffRepository>();
    r.addWith<W500PatientsViewModel, CityRepository, DoctorRepository, EnumsRepository, InsuranceRepository,
               InsurerRepository, PatientsRepository>();
    r.addWith<W300HospViewModel, ClinicRepository, DoctorRepository, HospRepository, InsuranceRepository,
               InsurerRepository, StaffRepository>();
    r.addWith<W4MednoteListViewModel, ClinicRepository, EnumsRepository, MednoteRepository, StaffRepository>();
    // Despite the ER in its name, this view model is built on W12Repository. ERRepository is a
    // separate registration over ERService, so the two must not be mixed up when either changes.
    r.addWith<W12ERViewModel, W12Repository>();
    r.addWith<W57MailerLogViewModel, MailerRepository>();
    // The admission wizard, which makes an entry (a view model) per opening.
    r.add<N32Wizard>([](Registry &made) { return std::make_shared<N32Wizard>(N32Repositories::fromRegistry(made)); });
    // Uses HospRepository as W300HospViewModel does, so a change to that repository concerns both
    // view models.
    r.addWith<XreostikaViewModel, HospRepository, NotePdfRepository>();
}

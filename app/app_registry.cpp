#include "registry.h"

#include "repositories/city_repository.h"
#include "repositories/clinic_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/institution_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/mailer_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/note_pdf_repository.h"
#include "repositories/pricing_detail_repository.h"
#include "repositories/pricing_repository.h"
#include "repositories/specialty_repository.h"
#include "repositories/staff_repository.h"
#include "repositories/w12_repository.h"

Registry &registry()
{
    static Registry r = [] {
        Registry made;
        registerAppObjects(made);
        return made;
    }();
    return r;
}

void registerAppObjects(Registry &r)
{
    // Services, made without arguments.
    r.add<ClinicService>();
    r.add<CityService>();
    r.add<DoctorService>();
    r.add<EnumsService>();
    r.add<HospService>();
    r.add<InstitutionService>();
    r.add<InsuranceService>();
    r.add<InsurerService>();
    r.add<MailerService>();
    r.add<MednoteService>();
    r.add<NotePdfService>();
    r.add<PricingService>();
    r.add<PricingDetailService>();
    r.add<StaffService>();
    r.add<SpecialtyService>();
    r.add<W12Service>();

    // Repositories, each holding the service of the same name.
    r.addWith<ClinicRepository, ClinicService>();
    r.addWith<CityRepository, CityService>();
    r.addWith<DoctorRepository, DoctorService>();
    r.addWith<EnumsRepository, EnumsService>();
    r.addWith<HospRepository, HospService>();
    r.addWith<InstitutionRepository, InstitutionService>();
    r.addWith<InsuranceRepository, InsuranceService>();
    r.addWith<InsurerRepository, InsurerService>();
    r.addWith<MailerRepository, MailerService>();
    r.addWith<MednoteRepository, MednoteService>();
    r.addWith<NotePdfRepository, NotePdfService>();
    r.addWith<PricingRepository, PricingService>();
    r.addWith<PricingDetailRepository, PricingDetailService>();
    r.addWith<StaffRepository, StaffService>();
    r.addWith<SpecialtyRepository, SpecialtyService>();
    r.addWith<W12Repository, W12Service>();
}

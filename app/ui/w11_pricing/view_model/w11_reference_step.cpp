/*
 * Fetches the bootstrap and then the clinics, skipping what an earlier run already delivered, and
 * passes each to its taker.
 */
#include "ui/w11_pricing/view_model/w11_reference_step.h"

#include "repositories/clinic_repository.h"
#include "repositories/pricing_repository.h"

// The parameters are taken by value, so the coroutine keeps its own copies and the repositories
// stay alive across the waits.
QCoro::Task<Result<Unit>> W11ReferenceStep::run(std::shared_ptr<PricingRepository> pricing,
                                                std::shared_ptr<ClinicRepository> clinics, QPointer<QObject> owner,
                                                Takers take)
{
    // After each wait the step is touched only while its owner lives.
    if (!_bootstrapHeld) {
        Result<W11Data> data = co_await pricing->getW11Data();
        if (data.isError())
            co_return Result<Unit>(data.error());
        if (!owner)
            co_return Ok<Unit>{};
        take.bootstrap(data.value());
        // Set only after the taker has run, so a failed fetch is repeated next time.
        _bootstrapHeld = true;
    }
    if (!_clinicsHeld) {
        Result<QList<Clinic>> list = co_await clinics->getClinicsForDropdown();
        if (list.isError())
            co_return Result<Unit>(list.error());
        if (!owner)
            co_return Ok<Unit>{};
        take.clinics(list.value());
        _clinicsHeld = true;
    }
    co_return Ok<Unit>{};
}

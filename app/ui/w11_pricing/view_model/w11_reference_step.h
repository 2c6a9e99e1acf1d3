#pragma once

#include "models/clinic/clinic.h"
#include "models/grid/grid_bootstrap.h"
#include "utils/result.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <functional>
#include <memory>

class ClinicRepository;
class PricingRepository;

// The pricing register's reference step, one for its list and its editor:
// the screen's bootstrap, then the clinics, each asked for until it has
// arrived once. The first failure ends the step, and the next run asks again
// for what is still missing. What arrives goes to the owner's takers, and
// only while the owner (whose member the step is) still lives.
class W11ReferenceStep {
public:
    struct Takers {
        std::function<void(const W11Data &)> bootstrap;
        std::function<void(const QList<Clinic> &)> clinics;
    };

    QCoro::Task<Result<Unit>> run(std::shared_ptr<PricingRepository> pricing, std::shared_ptr<ClinicRepository> clinics,
                                  QPointer<QObject> owner, Takers take);

private:
    bool _bootstrapHeld = false;
    bool _clinicsHeld = false;
};

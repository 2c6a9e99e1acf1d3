#pragma once

#include "models/patient/hosp_case.h"
#include "models/patient/patient_list.h"
#include "utils/json.h"
#include "utils/result.h"
#include "utils/session.h"

#include <QList>
#include <qcorotask.h>

// Patients: single patients, the register's pages, the account synchronisation
// and the AMKA check.
class PatientsService {
public:
    // The reply's object; read it with GetPatientResponse::fromJson.
    QCoro::Task<Result<Json>> getPatient(Json &request);
    // The reply's object; read it with SetPatientResponse::fromJson. The body's
    // "Data" gets "PatientIsForeignerId" copied from its "IsForeignerId".
    QCoro::Task<Result<Json>> storePatient(SessionScope session, Json &body);
    QCoro::Task<Result<QList<HospCase>>> getPatientsWithoutDischarge();

    QCoro::Task<Result<PatientList>> getPatientsList(Json &filter);
    QCoro::Task<Result<Unit>> accountSync(SessionScope session);
    // The reply text itself, unparsed.
    QCoro::Task<Result<QString>> callAmkaFn(AmkaFnRequest request);
};

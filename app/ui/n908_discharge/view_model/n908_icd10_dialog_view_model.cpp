/*
 * Fetches the ICD-10 list through the repository and keeps it for the picker, turning both an
 * error reply and an exception into the last error. Listeners hear changed() after either outcome,
 * as long as the view model still exists.
 */
#include "ui/n908_discharge/view_model/n908_icd10_dialog_view_model.h"

#include "repositories/icd10_repository.h"

#include <QPointer>

N908ICD10DialogViewModel::N908ICD10DialogViewModel(std::shared_ptr<ICD10Repository> repository, QObject *parent)
    : QObject(parent), loadICD10List(new Command0<Unit>([this] { return _loadICD10List(); }, this)),
      _repository(std::move(repository))
{
}

N908ICD10DialogViewModel::~N908ICD10DialogViewModel() = default;

QCoro::Task<Result<Unit>> N908ICD10DialogViewModel::_loadICD10List()
{
    // The view model goes with its session once nobody holds it: a late
    // reply then has nobody to fill.
    const QPointer<N908ICD10DialogViewModel> self(this);
    // A placeholder only: each path that reaches the end replaces it.
    Result<Unit> out = Result<Unit>(Error());
    try {
        Result<QList<MDiagnosis>> r = co_await _repository->getICD10List();
        if (!self)
            co_return r.isOk() ? makeOk(Unit{}) : Result<Unit>(r.error());
        if (r.isOk()) {
            _icd10List = r.value();
            _lastError.reset();
            out = makeOk(Unit{});
        } else {
            // The list of an earlier good load stays in place beside the error.
            _lastError = r.error();
            out = Result<Unit>(r.error());
        }
    } catch (...) {
        const Error thrown = Error::fromCurrentException();
        // The exception may come out of the await after the view model is gone, so self is checked
        // here again before a member is touched.
        if (!self)
            co_return Result<Unit>(thrown);
        _lastError = thrown;
        out = Result<Unit>(thrown);
    }
    Q_EMIT changed();
    co_return out;
}

#include "moc_n908_icd10_dialog_view_model.cpp"

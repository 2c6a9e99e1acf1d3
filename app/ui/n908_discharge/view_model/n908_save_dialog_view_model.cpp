#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"

#include "repositories/discharge_repository.h"

#include <QPointer>

N908SaveDialogViewModel::N908SaveDialogViewModel(std::shared_ptr<DischargeRepository> repository, QObject *parent)
    : QObject(parent),
      storeDischarge(new Command1<Unit, Discharge>([this](Discharge d) { return _storeDischarge(std::move(d)); }, this)),
      _repository(std::move(repository))
{
}

N908SaveDialogViewModel::~N908SaveDialogViewModel() = default;

void N908SaveDialogViewModel::reset()
{
    _lastError.reset();
    _lastStored.reset();
    Q_EMIT changed();
}

QCoro::Task<Result<Unit>> N908SaveDialogViewModel::_storeDischarge(Discharge discharge)
{
    // Started by the dialog's press, right after it checked its own session.
    const SessionScope session;
    _lastStored.reset();
    // The view model goes with its session once nobody holds it: the outcome
    // is then the awaiting caller's alone.
    const QPointer<N908SaveDialogViewModel> self(this);
    Result<Unit> out = Result<Unit>(Error());
    try {
        Result<Unit> r = co_await _repository->storeDischarge(session, discharge);
        out = std::move(r);
    } catch (...) {
        out = Result<Unit>(Error::fromCurrentException());
    }
    if (!self)
        co_return out;
    if (out.isOk()) {
        _lastError.reset();
        _lastStored = std::move(discharge);
    } else {
        _lastError = out.error();
    }
    Q_EMIT changed();
    co_return out;
}

#include "moc_n908_save_dialog_view_model.cpp"

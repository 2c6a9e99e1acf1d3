#pragma once

#include "models/discharge/discharge.h"
#include "utils/command.h"

#include <QObject>

#include <memory>
#include <optional>

class DischargeRepository;

// Stores a discharge note for the save dialog; the page resets it before each
// opening. One per session (the registry makes a new one once the backend or
// account changes): a store of the ended session still on its way neither
// holds a new dialog busy nor shows it its outcome.
class N908SaveDialogViewModel : public QObject {
    Q_OBJECT
public:
    explicit N908SaveDialogViewModel(std::shared_ptr<DischargeRepository> repository, QObject *parent = nullptr);
    ~N908SaveDialogViewModel() override;

    Command1<Unit, Discharge> *const storeDischarge;
    const std::optional<Error> &lastError() const { return _lastError; }
    // The note as the last store that succeeded sent it (status and exit
    // time included); none after reset or a failed store. What follows a
    // save builds on it when the stored note cannot be read back.
    const std::optional<Discharge> &lastStored() const { return _lastStored; }
    void reset();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _storeDischarge(Discharge discharge);
    std::shared_ptr<DischargeRepository> _repository;
    std::optional<Error> _lastError;
    std::optional<Discharge> _lastStored;
};

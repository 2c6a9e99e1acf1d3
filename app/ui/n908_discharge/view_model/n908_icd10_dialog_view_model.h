#pragma once

#include "models/mdiagnosis/mdiagnosis.h"
#include "utils/command.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

class ICD10Repository;

// The ICD-10 catalogue for the picker, reloaded at each opening. One per
// session (the registry makes a new one once the backend or account changes):
// a load of the ended session still on its way neither stops the new
// session's own load nor hands the picker its backend's list.
class N908ICD10DialogViewModel : public QObject {
    Q_OBJECT
public:
    explicit N908ICD10DialogViewModel(std::shared_ptr<ICD10Repository> repository, QObject *parent = nullptr);
    ~N908ICD10DialogViewModel() override;

    Command0<Unit> *const loadICD10List;
    const QList<MDiagnosis> &icd10List() const { return _icd10List; }
    const std::optional<Error> &lastError() const { return _lastError; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _loadICD10List();
    std::shared_ptr<ICD10Repository> _repository;
    QList<MDiagnosis> _icd10List;
    std::optional<Error> _lastError;
};

#pragma once

#include "ui/core/widgets/ov_detail_card.h"

#include <qcorotask.h>

#include <memory>
#include <optional>

class W500PatientViewModel;
class W500PatientsViewModel;

namespace w500::detail {
class Toolbar;
}

// The patient card ("W500 Ασθενής"): the toolbar, a banner for what a save
// answered, a note when the patient could not be loaded, and the 30 fields
// of the record (OVTextFormField, ui::OVSelect, ui::OVDatePicker or
// OVDisplayField). It owns its view model.
class W500PatientDetail : public OVDetailCard {
    Q_OBJECT
public:
    explicit W500PatientDetail(std::shared_ptr<W500PatientViewModel> viewModel, QWidget *parent = nullptr);
    ~W500PatientDetail() override;

    std::shared_ptr<W500PatientViewModel> viewModel() const { return _vm; }
    w500::detail::Toolbar *toolbar() const;

    static inline const QString kTitle = QStringLiteral("W500 Ασθενής");

protected:
    void clearRecord() override;
    void startStore() override;
    void reload() override;
    void retryLoad() override;
    std::optional<QString> saveRefusal() const override;
    std::optional<Error> loadError() const override;
    QString loadFailureLead() const override;
    QStringList storeMessages() const override;
    std::optional<QString> storeFailure() const override;
    void refreshState() override;

private:
    std::shared_ptr<W500PatientViewModel> _vm;
};

// Opens a card the way every caller does: a new view model with the registry's
// repositories, its patient id (none for a new patient), its load started,
// and the page pushed over context's page. Returns the page, or null when
// there is no navigator.
W500PatientDetail *openPatientCard(QWidget *context, std::optional<qint64> patientId);

// The register's way: opens the card, and reloads the list once it closes.
QCoro::Task<> openPatientCardAndReload(QWidget *context, std::shared_ptr<W500PatientsViewModel> list,
                                       std::optional<qint64> patientId);

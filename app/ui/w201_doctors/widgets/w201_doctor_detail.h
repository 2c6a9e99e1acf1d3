#pragma once

#include "ui/core/widgets/ov_detail_card.h"

#include <qcorotask.h>

#include <memory>
#include <optional>

class W201DoctorViewModel;
class W201DoctorsViewModel;

namespace w201::detail {
class Toolbar;
}

// The doctor card ("W201 Ιατρός"): the 31 fields of an outside doctor, the
// banner of what a store answered and the note of a failed load, in the
// shape of the patient card. It owns its view model.
class W201DoctorDetail : public OVDetailCard {
    Q_OBJECT
public:
    explicit W201DoctorDetail(std::shared_ptr<W201DoctorViewModel> viewModel, QWidget *parent = nullptr);
    ~W201DoctorDetail() override;

    std::shared_ptr<W201DoctorViewModel> viewModel() const { return _vm; }
    w201::detail::Toolbar *toolbar() const;

    static inline const QString kTitle = QStringLiteral("W201 Ιατρός");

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

private:
    std::shared_ptr<W201DoctorViewModel> _vm;
};

// Opens a doctor card over context's page: a new view model with the
// registry's repositories, its id (none for a new doctor), its load started.
// Returns the page, or null when there is no navigator.
W201DoctorDetail *openDoctorCard(QWidget *context, std::optional<qint64> doctorId);

// The register's way: opens the card, and reloads the list once it closes.
QCoro::Task<> openDoctorCardAndReload(QWidget *context, std::shared_ptr<W201DoctorsViewModel> list,
                                      std::optional<qint64> doctorId);

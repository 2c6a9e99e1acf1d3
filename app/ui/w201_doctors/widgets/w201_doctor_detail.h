#pragma once

#include <QFrame>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class OVDetailCard;
class W201DoctorViewModel;
class W201DoctorsViewModel;

namespace w201::detail {
class Toolbar;
}

// The doctor card ("W201 Ιατρός"): the 31 fields of an outside doctor, the
// banner of what a store answered and the note of a failed load, in the
// shape of the patient card. It owns its view model.
class W201DoctorDetail : public QWidget {
    Q_OBJECT
public:
    explicit W201DoctorDetail(std::shared_ptr<W201DoctorViewModel> viewModel, QWidget *parent = nullptr);
    ~W201DoctorDetail() override;

    std::shared_ptr<W201DoctorViewModel> viewModel() const { return _vm; }
    OVDetailCard *card() const { return _card; }
    w201::detail::Toolbar *toolbar() const { return _toolbar; }

    // "New form", "Save" and "Update", as the toolbar's buttons do.
    void newForm();
    void save();
    void update();

    static inline const QString kTitle = QStringLiteral("W201 Ιατρός");

private:
    void refreshState();
    void showBanner();

    std::shared_ptr<W201DoctorViewModel> _vm;
    w201::detail::Toolbar *_toolbar = nullptr;
    OVDetailCard *_card = nullptr;
    bool _loading = false;
};

// Opens a doctor card over context's page: a new view model with the
// registry's repositories, its id (none for a new doctor), its load started.
// Returns the page, or null when there is no navigator.
W201DoctorDetail *openDoctorCard(QWidget *context, std::optional<qint64> doctorId);

// The register's way: opens the card, and reloads the list once it closes.
QCoro::Task<> openDoctorCardAndReload(QWidget *context, std::shared_ptr<W201DoctorsViewModel> list,
                                      std::optional<qint64> doctorId);

#pragma once

#include "models/detail_field.h"
#include "models/enums/enum.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class OVDetailCard;
class QLabel;
class QPushButton;
class QScrollArea;
class W500PatientViewModel;
class W500PatientsViewModel;

namespace w500::detail {
class Toolbar;
}

// The patient card ("W500 Ασθενής"): the toolbar, a banner for what a save
// answered, a note when the patient could not be loaded, and the 30 fields
// of the record. It owns its view model.
class W500PatientDetail : public QWidget {
    Q_OBJECT
public:
    explicit W500PatientDetail(std::shared_ptr<W500PatientViewModel> viewModel, QWidget *parent = nullptr);
    ~W500PatientDetail() override;

    std::shared_ptr<W500PatientViewModel> viewModel() const { return _vm; }
    const DetailFieldList &fields() const;
    // The editor of a record key (OVTextFormField, ui::OVSelect, ui::OVDatePicker
    // or OVDisplayField).
    QWidget *fieldWidget(const QString &key) const;
    w500::detail::Toolbar *toolbar() const { return _toolbar; }
    QWidget *form() const;
    // The banner of the last save's messages, or null.
    QFrame *banner() const;
    QString bannerText() const;
    // The note of a failed load, or null while there is none.
    QFrame *loadFailure() const;
    // The veil over the form while a load or save runs, or null.
    QWidget *veil() const;

    // "New form", "Save" and "Update", as the toolbar's buttons do.
    void newForm();
    void save();
    void update();

    static inline const QString kTitle = QStringLiteral("W500 Ασθενής");
    static inline const QString kLoadFailedText = QStringLiteral("Τα στοιχεία του ασθενή δεν φορτώθηκαν.");

private:
    void refreshFields();
    void refreshState();
    void clearValidationOnReload();
    void showBanner();
    void hideBanner();

    std::shared_ptr<W500PatientViewModel> _vm;
    w500::detail::Toolbar *_toolbar = nullptr;
    OVDetailCard *_card = nullptr;
    bool _loading = false;
};

// Opens a card the way every caller does: a new view model with the registry's
// repositories, its patient id (none for a new patient), its load started,
// and the page pushed over context's page. Returns the page, or null when
// there is no navigator.
W500PatientDetail *openPatientCard(QWidget *context, std::optional<qint64> patientId);

// The register's way: opens the card, and reloads the list once it closes.
QCoro::Task<> openPatientCardAndReload(QWidget *context, std::shared_ptr<W500PatientsViewModel> list,
                                       std::optional<qint64> patientId);

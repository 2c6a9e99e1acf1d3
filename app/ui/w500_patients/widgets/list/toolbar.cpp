#include "ui/w500_patients/widgets/list/toolbar.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/w500_patients/view_model/w500_patients_view_model.h"
#include "ui/w500_patients/widgets/w500_patient_detail.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w500::list {

namespace {

QCoro::Task<> syncThenReload(std::shared_ptr<W500PatientsViewModel> vm)
{
    co_await vm->accountSync->execute();
    // Whatever the outcome, the list shows what the backend holds now.
    vm->refreshList();
}

} // namespace

Toolbar::Toolbar(std::shared_ptr<W500PatientsViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    auto button = [this, row](const char *icon, const char *text) {
        auto *b = new QPushButton(OVIcons::icon(QString::fromLatin1(icon), OVColors::primary(), 20), QString::fromUtf8(text), this);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        return b;
    };
    _create = button("add", "Δημιουργία ασθενή");
    _update = button("refresh", "Update");
    _sync = button("sync", "Στοιχεία απο ΝΠΣ");
    row->addStretch(1);

    connect(_create, &QPushButton::clicked, this, [this] { openPatientCardAndReload(this, _vm, std::nullopt); });
    connect(_update, &QPushButton::clicked, this, [this] { _vm->refreshList(); });
    connect(_sync, &QPushButton::clicked, this, [this] { syncThenReload(_vm); });
}

} // namespace w500::list

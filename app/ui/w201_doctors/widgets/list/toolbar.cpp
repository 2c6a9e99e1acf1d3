#include "ui/w201_doctors/widgets/list/toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"
#include "ui/w201_doctors/widgets/w201_doctor_detail.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w201::list {

Toolbar::Toolbar(std::shared_ptr<W201DoctorsViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel))
{
    QHBoxLayout *row = ovToolbarRow(this);
    _create = ovAddToolbarButton(row, "add", "Δημιουργία ιατρού");
    _update = ovAddToolbarButton(row, "refresh", "Update");
    row->addStretch(1);
    connect(_create, &QPushButton::clicked, this, [this] { openDoctorCardAndReload(this, _vm, std::nullopt); });
    connect(_update, &QPushButton::clicked, this, [this] { _vm->refreshList(); });
}

} // namespace w201::list

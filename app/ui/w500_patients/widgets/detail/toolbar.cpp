/*
 * Lays out the patient card's three buttons and turns each click into a request signal of the
 * toolbar, so the code connected to it decides what happens.
 */
#include "ui/w500_patients/widgets/detail/toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w500::detail {

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    QHBoxLayout *row = ovToolbarRow(this);
    _newForm = ovAddToolbarButton(row, "note_add", "New form");
    _save = ovAddToolbarButton(row, "save", "Save");
    _update = ovAddToolbarButton(row, "refresh", "Update");
    // The stretch takes the spare width and keeps the buttons together.
    row->addStretch(1);
    connect(_newForm, &QPushButton::clicked, this, &Toolbar::newFormRequested);
    connect(_save, &QPushButton::clicked, this, &Toolbar::saveRequested);
    connect(_update, &QPushButton::clicked, this, &Toolbar::updateRequested);
}

} // namespace w500::detail

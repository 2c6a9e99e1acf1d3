#include "ui/core/widgets/ov_detail_toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"

#include <QHBoxLayout>
#include <QPushButton>

OVDetailToolbar::OVDetailToolbar(QWidget *parent) : QWidget(parent)
{
    QHBoxLayout *row = ovToolbarRow(this);
    _newForm = ovAddToolbarButton(row, "note_add", "New form");
    _save = ovAddToolbarButton(row, "save", "Save");
    _update = ovAddToolbarButton(row, "refresh", "Update");
    row->addStretch(1);
    connect(_newForm, &QPushButton::clicked, this, &OVDetailToolbar::newFormRequested);
    connect(_save, &QPushButton::clicked, this, &OVDetailToolbar::saveRequested);
    connect(_update, &QPushButton::clicked, this, &OVDetailToolbar::updateRequested);
}

#include "moc_ov_detail_toolbar.cpp"

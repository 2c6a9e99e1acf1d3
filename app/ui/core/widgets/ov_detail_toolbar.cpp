/*
 * Builds the card's three buttons and passes clicks on the first one on as newFormRequested() for
 * the page.
 */
#include "ui/core/widgets/ov_detail_toolbar.h"

#include <QPushButton>

OVDetailToolbar::OVDetailToolbar(QWidget *parent) : OVEditorToolbar(parent)
{
    _newForm = addButton("note_add", "New form");
    addSave("Save");
    addReload("Update");
    connect(_newForm, &QPushButton::clicked, this, &OVDetailToolbar::newFormRequested);
}

#include "moc_ov_detail_toolbar.cpp"

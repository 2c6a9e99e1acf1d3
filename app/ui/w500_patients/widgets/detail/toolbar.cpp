#include "ui/w500_patients/widgets/detail/toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w500::detail {

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    auto button = [this, row](const char *icon, const char *text) {
        QPushButton *b = ovToolbarButton(QString::fromLatin1(icon), QString::fromUtf8(text), this);
        row->addWidget(b);
        return b;
    };
    _newForm = button("note_add", "New form");
    _save = button("save", "Save");
    _update = button("refresh", "Update");
    row->addStretch(1);
    connect(_newForm, &QPushButton::clicked, this, &Toolbar::newFormRequested);
    connect(_save, &QPushButton::clicked, this, &Toolbar::saveRequested);
    connect(_update, &QPushButton::clicked, this, &Toolbar::updateRequested);
}

} // namespace w500::detail

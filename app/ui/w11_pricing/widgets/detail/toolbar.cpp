/*
 * Lays out a save and a reload button with a stretch after them and turns their clicks into
 * signals, so the owner decides what each one does.
 */
#include "ui/w11_pricing/widgets/detail/toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace w11::detail {

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    QHBoxLayout *row = ovToolbarRow(this);
    _save = ovAddToolbarButton(row, "save", "Αποθήκευση");
    _reload = ovAddToolbarButton(row, "refresh", "Επαναφόρτωση");
    row->addStretch(1);
    connect(_save, &QPushButton::clicked, this, &Toolbar::saveRequested);
    connect(_reload, &QPushButton::clicked, this, &Toolbar::reloadRequested);
}

} // namespace w11::detail

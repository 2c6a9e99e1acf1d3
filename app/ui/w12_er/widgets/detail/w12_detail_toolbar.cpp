/*
 * Lays out the editor's save and reload buttons in one row, with a stretch after them that takes
 * up the remaining width.
 */
#include "ui/w12_er/widgets/detail/w12_detail_toolbar.h"

#include "ui/core/ui/windows/list/ov_toolbar_button.h"

#include <QHBoxLayout>

namespace w12::detail {

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    QHBoxLayout *row = ovToolbarRow(this);
    _save = ovAddToolbarButton(row, "save", "Αποθήκευση");
    _reload = ovAddToolbarButton(row, "refresh", "Επαναφόρτωση");
    row->addStretch(1);
}

} // namespace w12::detail

#include "moc_w12_detail_toolbar.cpp"

/*
 * Builds a register's row of command buttons. Both ways of adding a button place it through the
 * same helper and differ only in how a press reaches the callback: directly from the click, or
 * through the write guard. The refresh/new toolbar is built on the direct way.
 */
#include "ui/core/ui/windows/list/ov_list_toolbar.h"

#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/core/view_model/list_view_model.h"

#include <QHBoxLayout>
#include <QPushButton>

// The stretch must remain the last item, because placeButton() inserts at count() - 1: with a
// count of 3, the new button takes index 2.
OVListToolbar::OVListToolbar(QWidget *parent) : QWidget(parent), _row(ovToolbarRow(this)) { _row->addStretch(1); }

QPushButton *OVListToolbar::addButton(const char *icon, const char *text, std::function<void()> onClick)
{
    QPushButton *b = placeButton(icon, text);
    connect(b, &QPushButton::clicked, this, std::move(onClick));
    return b;
}

QPushButton *OVListToolbar::addWriteButton(const char *icon, const char *text, std::function<void()> onPress)
{
    QPushButton *b = placeButton(icon, text);
    ovGuardWrite(b, this, std::move(onPress));
    return b;
}

QPushButton *OVListToolbar::placeButton(const char *icon, const char *text)
{
    QPushButton *b = ovToolbarButton(QString::fromLatin1(icon), QString::fromUtf8(text), this);
    // Before the closing stretch, so the row stays packed to the left.
    _row->insertWidget(_row->count() - 1, b);
    return b;
}

OVRefreshNewToolbar::OVRefreshNewToolbar(ListViewModel *viewModel, const char *newIcon, std::function<void()> onNew,
                                         QWidget *parent)
    : OVListToolbar(parent), _vm(viewModel)
{
    _refresh = addButton("refresh", "Ανανέωση", [this] {
        if (_vm)
            _vm->refreshList();
    });
    // An empty onNew is allowed; the button then does nothing.
    _new = addButton(newIcon, "Νέα εγγραφή", [onNew = std::move(onNew)] {
        if (onNew)
            onNew();
    });
}

#include "moc_ov_list_toolbar.cpp"

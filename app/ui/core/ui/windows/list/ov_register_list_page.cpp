/*
 * Builds a register's list page from the parts handed to assemble() and switches it between two
 * layouts: open filters alone, or a capped top block above the grid and footer. setFiltersOpen()
 * does the switching and ends by refreshing the block's height cap and the message strips. The
 * view model's changed signal refreshes the strips alone, and a resize only the cap. The switch
 * uses the toolbar, grid box, footer and strips unchecked, so assemble() has to come first.
 */
#include "ui/core/ui/windows/list/ov_register_list_page.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/windows/list/ov_list_screen_footer.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/view_model/list_view_model.h"

#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <QVBoxLayout>

OVRegisterListPage::OVRegisterListPage(ListViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(8, 8, 8, 4);
    _column->setSpacing(4);
}

void OVRegisterListPage::assemble(OVRegisterListParts parts)
{
    _parts = std::move(parts);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *top = new QVBoxLayout(content);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    _warnings = new OVMessageCard(_parts.warningsTitle, OVColors::tertiaryContainer(), content);
    _info = new OVMessageCard(_parts.infoTitle, OVColors::secondaryContainer(), content);
    top->addWidget(_parts.panel, 1);
    top->addWidget(_parts.toolbar);
    if (_parts.strip)
        top->addWidget(_parts.strip);
    top->addWidget(_warnings);
    top->addWidget(_info);

    _top = new QScrollArea(this);
    _top->setWidgetResizable(true);
    _top->setFrameShape(QFrame::NoFrame);
    _top->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _top->viewport()->setAutoFillBackground(false);
    _top->setWidget(content);

    _footer = new OVListScreenFooter(_vm, this);
    _column->addWidget(_top);
    // With null margins the grid itself serves as the box; otherwise a wrapper supplies the room.
    // Either way, hiding _gridBox hides the grid and leaves no empty margins behind.
    if (_parts.gridMargins.isNull()) {
        _gridBox = _parts.grid;
    } else {
        _gridBox = new QWidget(this);
        auto *box = new QVBoxLayout(_gridBox);
        box->setContentsMargins(_parts.gridMargins);
        box->addWidget(_parts.grid);
    }
    _column->addWidget(_gridBox, 1);
    _column->addWidget(_footer);
    if (_vm)
        connect(_vm, &ListViewModel::changed, this, &OVRegisterListPage::showMessages);
    // Applies the stored state to the new widgets, closed by default, and fills the strips for the
    // first time without waiting for a change signal.
    setFiltersOpen(_filtersOpen);
}

void OVRegisterListPage::setFiltersOpen(bool open)
{
    _filtersOpen = open;
    if (_parts.expandPanel)
        _parts.expandPanel(open);
    _parts.toolbar->setVisible(!open);
    if (_parts.strip)
        _parts.strip->setVisible(!open);
    _gridBox->setVisible(!open);
    _footer->setVisible(!open);
    // Closed, the block is no taller than what it holds and gives way to the
    // grid on a short page (it scrolls then); open, the panel fills the page.
    _top->setSizePolicy(QSizePolicy::Preferred, open ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    // Stretch goes with the size policy: at 0 the closed block leaves spare height to the grid
    // box, whose stretch is 1.
    _column->setStretchFactor(_top, open ? 1 : 0);
    capTopBlock();
    showMessages();
}

void OVRegisterListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    capTopBlock();
}

// A page 501 high caps the closed block at 250. A resize can arrive before assemble() has made the
// block, hence the null check.
void OVRegisterListPage::capTopBlock()
{
    // Closed, the block takes at most half of a short page: the grid keeps
    // the rest however many messages there are.
    if (_top)
        _top->setMaximumHeight(_filtersOpen ? QWIDGETSIZE_MAX : std::max(0, height() / 2));
}

void OVRegisterListPage::showMessages()
{
    // Lines are read before visibility is decided, since an empty strip is hidden even with the
    // filters closed. A missing callback counts as no lines.
    _warnings->setLines(_parts.warnings ? _parts.warnings() : QStringList());
    _info->setLines(_parts.info ? _parts.info() : QStringList());
    // A strip keeps its lines while the open panel hides it.
    _warnings->setVisible(!_filtersOpen && !_warnings->lines().isEmpty());
    _info->setVisible(!_filtersOpen && !_info->lines().isEmpty());
}

#include "moc_ov_register_list_page.cpp"

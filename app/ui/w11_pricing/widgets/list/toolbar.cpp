/*
 * Adds one button whose click handler holds a shared reference to the view model, so the view
 * model lives at least as long as the handler.
 */
#include "ui/w11_pricing/widgets/list/toolbar.h"

#include "ui/w11_pricing/view_model/w11_pricing_view_model.h"

namespace w11::list {

Toolbar::Toolbar(std::shared_ptr<W11PricingViewModel> viewModel, QWidget *parent) : OVListToolbar(parent)
{
    _refresh = addButton("refresh", "Ανανέωση", [vm = std::move(viewModel)] { vm->refreshList(); });
}

} // namespace w11::list

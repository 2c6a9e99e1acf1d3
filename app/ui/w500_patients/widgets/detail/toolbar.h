#pragma once

#include "ui/core/widgets/ov_detail_toolbar.h"

namespace w500::detail {

// The card's toolbar: an empty new-patient form, save, and reload.
class Toolbar : public OVDetailToolbar {
public:
    using OVDetailToolbar::OVDetailToolbar;
};

} // namespace w500::detail

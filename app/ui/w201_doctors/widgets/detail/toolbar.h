#pragma once

#include "ui/core/widgets/ov_detail_toolbar.h"

namespace w201::detail {

// The doctor card's toolbar: "New form", "Save" and "Update".
class Toolbar : public OVDetailToolbar {
public:
    using OVDetailToolbar::OVDetailToolbar;
};

} // namespace w201::detail

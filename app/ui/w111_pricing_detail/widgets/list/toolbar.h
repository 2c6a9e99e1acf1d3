#pragma once

#include "ui/core/ui/windows/list/ov_list_toolbar.h"

namespace w111::list {

// The register's toolbar: "Ανανέωση" reloads the same filter, order and page;
// "Νέα εγγραφή" opens an empty line.
using Toolbar = OVRefreshNewToolbar;

} // namespace w111::list

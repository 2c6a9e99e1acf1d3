#pragma once

#include "ui/core/widgets/ov_scaffold.h"

// A list page: the page frame with the module's title and its body (filters,
// toolbar, records grid and paging footer, top to bottom).
class OVListScreen : public OVScaffold {
    Q_OBJECT
public:
    OVListScreen(const QString &title, QWidget *body, QWidget *parent = nullptr) : OVScaffold(title, body, parent) {}
};

#pragma once

#include "ui/core/ui/windows/list/ov_list_toolbar.h"

#include <memory>

class W300HospViewModel;

namespace w300::list {

class HospGrid;

// "Ανανέωση" reloads; "Δημιουργία νέου χρεωστικού" starts a debit note for
// the grid's current row.
class Toolbar : public OVListToolbar {
    Q_OBJECT
public:
    Toolbar(std::shared_ptr<W300HospViewModel> viewModel, HospGrid *grid, QWidget *parent = nullptr);

    QPushButton *refreshButton() const { return _refresh; }
    QPushButton *debitNoteButton() const { return _debitNote; }

    // Starts the debit-note flow with the current row's NPS code, untrimmed;
    // no current row or an empty code does nothing. True when it started.
    bool startDebitNote();

private:
    HospGrid *_grid;
    QPushButton *_refresh;
    QPushButton *_debitNote;
};

} // namespace w300::list

#pragma once

#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"

#include <memory>

class W300HospDetailViewModel;

namespace w300::detail {

// The editor's toolbar, always enabled: "Αποθήκευση" (the page validates its
// form first: saveRequested), "Επαναφόρτωση" and "Δημιουργία νέου
// χρεωστικού" for the code of the last good load.
class Toolbar : public OVEditorToolbar {
    Q_OBJECT
public:
    explicit Toolbar(std::shared_ptr<W300HospDetailViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *debitNoteButton() const { return _debitNote; }

    // Starts the debit-note flow with the last good load's NPS code, never
    // the field's text; none or an empty code does nothing. True when it started.
    bool startDebitNote();

private:
    std::shared_ptr<W300HospDetailViewModel> _vm;
    QPushButton *_debitNote;
};

} // namespace w300::detail

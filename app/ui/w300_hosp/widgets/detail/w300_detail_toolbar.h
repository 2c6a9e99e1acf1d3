#pragma once

#include <QWidget>

#include <memory>

class QPushButton;
class W300HospDetailViewModel;

namespace w300::detail {

// The editor's toolbar, always enabled: "Αποθήκευση" (the page validates its
// form first: saveRequested), "Επαναφόρτωση" and "Δημιουργία νέου
// χρεωστικού" for the code of the last good load.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(std::shared_ptr<W300HospDetailViewModel> viewModel, QWidget *parent = nullptr);

    QPushButton *saveButton() const { return _save; }
    QPushButton *reloadButton() const { return _reload; }
    QPushButton *debitNoteButton() const { return _debitNote; }

    // Starts the debit-note flow with the last good load's NPS code, never
    // the field's text; none or an empty code does nothing. True when it started.
    bool startDebitNote();

Q_SIGNALS:
    void saveRequested();

private:
    std::shared_ptr<W300HospDetailViewModel> _vm;
    QPushButton *_save;
    QPushButton *_reload;
    QPushButton *_debitNote;
};

} // namespace w300::detail

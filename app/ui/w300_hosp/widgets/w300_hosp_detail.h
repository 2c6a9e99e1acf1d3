#pragma once

#include "ui/core/ui/windows/editor/ov_register_editor_page.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

class W300HospDetailViewModel;

namespace w300::detail {
class Toolbar;
}

// The hospitalization editor ("W300 Περιστατικό νοσηλείας"): the toolbar over
// a scrolling form of four message cards and six sections of fields, with a
// veil while a load or save runs. It owns its view model and never starts a
// load itself (the opener does). Its fields are OVDisplayField,
// OVTextFormField, ui::OVSelect, OVEditorDateField, OVEditorTimeField or
// OVLinkField; its message cards are named by title ("Αποτυχία φόρτωσης", …).
class W300HospDetail : public OVRegisterEditorPage {
    Q_OBJECT
public:
    explicit W300HospDetail(std::shared_ptr<W300HospDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W300HospDetail() override;

    std::shared_ptr<W300HospDetailViewModel> viewModel() const { return _vm; }
    w300::detail::Toolbar *toolbar() const;

    // Validates the form and, when it passes, starts the save.
    void save();
    // Shows every field and card as the view model holds them now.
    void refresh();

    static inline const QString kTitle = QStringLiteral("W300 Περιστατικό νοσηλείας");

private:
    std::shared_ptr<W300HospDetailViewModel> _vm;
};

// A new editor view model over the registry's shared repositories.
std::shared_ptr<W300HospDetailViewModel> newW300HospDetailViewModel();
// The openers' contract: a new view model, its id, its load started and the
// page pushed; onClosed runs once the page has closed (the register's reload).
QCoro::Task<> openW300HospDetail(QWidget *context, QString hospId, std::function<void()> onClosed);
// The case search's way: the same page, nothing on close.
void openW300HospForCase(QWidget *context, const QString &hospId);

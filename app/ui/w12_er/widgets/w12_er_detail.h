#pragma once

#include "ui/core/ui/windows/editor/ov_register_editor_page.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

class W12ERDetailViewModel;
class W12Repository;

namespace w12::detail {
class Toolbar;
}

// The ER-visit editor ("W12 Εξωτερικά ιατρεία"): the toolbar over a scrolling
// form of five message cards and six sections of fields. It owns its view
// model; it never starts a load itself (the opener does). Its fields are
// OVDisplayField, OVTextFormField, ui::OVSelect, ui::OVDatePicker,
// OVEditorTimeField or w12::detail::MultilineTextField; its message cards are
// named by title ("Αποτυχία φόρτωσης", …).
class W12ERDetail : public OVRegisterEditorPage {
    Q_OBJECT
public:
    explicit W12ERDetail(std::shared_ptr<W12ERDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W12ERDetail() override;

    std::shared_ptr<W12ERDetailViewModel> viewModel() const { return _vm; }
    w12::detail::Toolbar *toolbar() const;

    static inline const QString kTitle = QStringLiteral("W12 Εξωτερικά ιατρεία");

private:
    void buildSections();
    void refresh();

    std::shared_ptr<W12ERDetailViewModel> _vm;
};

// The openers' contract: a new view model over the repository, its id (empty
// for a new visit), its load started, and the page pushed; onClosed runs once
// the page has closed (a register's refreshList; empty for other callers).
QCoro::Task<> openW12ERDetail(QWidget *context, std::shared_ptr<W12Repository> repository, QString erId,
                              std::function<void()> onClosed);
// The case search's way: the visit's id as a whole number, nothing on close.
void openW12ERForCase(QWidget *context, qint64 erId);

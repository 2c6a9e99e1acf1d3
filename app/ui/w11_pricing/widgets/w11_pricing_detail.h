#pragma once

#include "ui/core/ui/windows/editor/ov_register_editor_page.h"

#include <qcorotask.h>

#include <memory>

class W11PricingDetailViewModel;
class W11PricingViewModel;

namespace w11::detail {
class Toolbar;
}

// The pricing editor ("W11 Τιμολόγηση"): the toolbar above three message
// cards and the record's four sections. It owns its view model.
class W11PricingDetail : public OVRegisterEditorPage {
    Q_OBJECT
public:
    explicit W11PricingDetail(std::shared_ptr<W11PricingDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W11PricingDetail() override;

    std::shared_ptr<W11PricingDetailViewModel> viewModel() const { return _vm; }
    w11::detail::Toolbar *toolbar() const;
    // The card of a title ("Αποτυχία φόρτωσης", "Αποτυχία ενημέρωσης",
    // "Επιτυχία") while it has something to say, else null.
    QWidget *shownMessageCard(const QString &title) const;

    // What the toolbar's buttons do.
    void save();
    void reload();

    static inline const QString kTitle = QStringLiteral("W11 Τιμολόγηση");

private:
    void refreshCards();
    // A number field judges what the user typed there, never the stored text.
    void refreshNumberFields();

    std::shared_ptr<W11PricingDetailViewModel> _vm;
};

// Opens a list row's pricing in the editor over context's page and reloads
// the list once the editor closes.
QCoro::Task<> openW11PricingAndReload(QWidget *context, std::shared_ptr<W11PricingViewModel> list, QString pricing);

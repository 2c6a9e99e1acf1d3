#pragma once

#include "ui/core/ui/windows/editor/ov_register_editor_page.h"

#include <qcorotask.h>

#include <memory>

class W111PricingDetailDetailViewModel;

namespace w111::detail {
class Toolbar;
}

// The editor of one billing line ("Τιμολόγηση Περιστατικών"): the toolbar,
// the six message cards of the last load and write, and the line's fields in
// four sections. It owns its view model.
class W111PricingDetailScreen : public OVRegisterEditorPage {
    Q_OBJECT
public:
    explicit W111PricingDetailScreen(std::shared_ptr<W111PricingDetailDetailViewModel> viewModel,
                                     QWidget *parent = nullptr);
    ~W111PricingDetailScreen() override;

    std::shared_ptr<W111PricingDetailDetailViewModel> viewModel() const { return _vm; }
    w111::detail::Toolbar *toolbar() const;

    // The toolbar's actions.
    void save();
    QCoro::Task<> confirmDelete();

    static inline const QString kTitle = QStringLiteral("Τιμολόγηση Περιστατικών");

private:
    void refresh();

    std::shared_ptr<W111PricingDetailDetailViewModel> _vm;
};

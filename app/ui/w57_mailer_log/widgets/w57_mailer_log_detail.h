#pragma once

#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"

#include <qcorotask.h>

#include <memory>

class W57MailerLogDetailViewModel;

namespace w57::detail {

// The entry page's toolbar; which buttons show follows the view model's mode,
// and every one is disabled while a command runs.
class Toolbar : public OVEditorToolbar {
public:
    explicit Toolbar(QWidget *parent = nullptr);

    QPushButton *clearButton() const { return _clear; }
    QPushButton *newButton() const { return _new; }

    void follow(const W57MailerLogDetailViewModel &vm);

private:
    QPushButton *_clear, *_new;
};

} // namespace w57::detail

// The page of one mail-log entry ("W57 Αρχείο Mailer"): the outcome messages,
// the 41 fields in six sections (inputs where the mode allows, display fields
// elsewhere) and the toolbar. It owns its view model.
class W57MailerLogDetail : public OVRegisterEditorPage {
    Q_OBJECT
public:
    explicit W57MailerLogDetail(std::shared_ptr<W57MailerLogDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W57MailerLogDetail() override;

    std::shared_ptr<W57MailerLogDetailViewModel> viewModel() const { return _vm; }
    w57::detail::Toolbar *toolbar() const;

    // The toolbar's actions.
    void save();
    QCoro::Task<> confirmDelete();

    static inline const QString kTitle = QStringLiteral("W57 Αρχείο Mailer");

private:
    void buildForm();
    void refresh();

    std::shared_ptr<W57MailerLogDetailViewModel> _vm;
    bool _builtForCreate = false;
};

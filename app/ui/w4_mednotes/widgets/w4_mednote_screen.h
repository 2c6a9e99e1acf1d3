#pragma once

#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"

#include <qcorotask.h>

#include <memory>

class W4MednoteDetailViewModel;

namespace w4::detail {

// The editor's toolbar, wrapping onto further lines: "Αποθήκευση",
// "Επαναφόρτωση", and "Διαγραφή" or "Επαναφορά" for a stored note (follow()).
class Toolbar : public OVEditorToolbar {
public:
    explicit Toolbar(QWidget *parent = nullptr) : OVEditorToolbar(parent)
    {
        addSaveAndReload();
        addDeleteAndRestore("delete");
    }
};

} // namespace w4::detail

// The page of one medical note ("W4 Αρχείο Ενημερωτικών"): the three message
// cards and the note's fields in seven sections, under the toolbar; a veil
// blocks the form while a command runs. It owns its view model.
class W4MednoteScreen : public OVRegisterEditorPage {
    Q_OBJECT
public:
    explicit W4MednoteScreen(std::shared_ptr<W4MednoteDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W4MednoteScreen() override;

    std::shared_ptr<W4MednoteDetailViewModel> viewModel() const { return _vm; }
    w4::detail::Toolbar *toolbar() const;

    void save();
    QCoro::Task<> confirmSoftDelete();
    // Opens a record's link outside the application: "https://" in front when
    // it names no scheme; anything but http or https is refused with a note.
    static void openInSystemBrowser(const QString &link);

    static inline const QString kTitle = QStringLiteral("W4 Αρχείο Ενημερωτικών");

private:
    void buildForm();
    QWidget *makeLink(const QString &link, const QString &label);
    void refresh();
    // The record's links, in field order.
    QStringList links() const;

    std::shared_ptr<W4MednoteDetailViewModel> _vm;
    // What the fields were built for: the case field, what may be edited and
    // the link's control follow them.
    bool _builtForExisting = false;
    QStringList _builtLinks;
};

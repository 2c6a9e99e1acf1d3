#pragma once

#include <QWidget>

class QPushButton;
class W111PricingDetailDetailViewModel;

namespace w111::detail {

// The line editor's toolbar. "Διαγραφή" shows for an existing line that is
// not deleted, "Επαναφορά" for a deleted one; every button is disabled while
// a command runs, and "Αποθήκευση" also while the editor refuses saving.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    QPushButton *saveButton() const { return _save; }
    QPushButton *reloadButton() const { return _reload; }
    QPushButton *deleteButton() const { return _delete; }
    QPushButton *restoreButton() const { return _restore; }

    void follow(const W111PricingDetailDetailViewModel &vm);

private:
    QPushButton *_save, *_reload, *_delete, *_restore;
};

} // namespace w111::detail

#pragma once

#include "models/enums/enum.h"

#include <QHash>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class OVFormVeil;
class OVMessageCard;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class W4MednoteDetailViewModel;

namespace w4::detail {

// The editor's toolbar, wrapping onto further lines: "Αποθήκευση",
// "Επαναφόρτωση", and "Διαγραφή" or "Επαναφορά" for a stored note; every
// button disabled while a command runs.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    QPushButton *saveButton() const { return _save; }
    QPushButton *reloadButton() const { return _reload; }
    QPushButton *deleteButton() const { return _delete; }
    QPushButton *restoreButton() const { return _restore; }

    void follow(const W4MednoteDetailViewModel &vm);

private:
    QPushButton *_save, *_reload, *_delete, *_restore;
};

} // namespace w4::detail

// The page of one medical note ("W4 Αρχείο Ενημερωτικών"): the three message
// cards and the note's fields in seven sections, under the toolbar; a veil
// blocks the form while a command runs. It owns its view model.
class W4MednoteScreen : public QWidget {
    Q_OBJECT
public:
    explicit W4MednoteScreen(std::shared_ptr<W4MednoteDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W4MednoteScreen() override;

    std::shared_ptr<W4MednoteDetailViewModel> viewModel() const { return _vm; }
    w4::detail::Toolbar *toolbar() const { return _toolbar; }
    QWidget *form() const { return _form; }
    QWidget *fieldWidget(const QString &key) const { return _fields.value(key); }
    // "Σφάλματα φόρτωσης", "Σφάλματα αποθήκευσης", "Πληροφορίες αποθήκευσης".
    const QList<OVMessageCard *> &messageCards() const { return _cards; }
    QWidget *veil() const;

    void save();
    QCoro::Task<> confirmSoftDelete();
    // Opens a record's link outside the application: "https://" in front when
    // it names no scheme; anything but http or https is refused with a note.
    static void openInSystemBrowser(const QString &link);

    static inline const QString kTitle = QStringLiteral("W4 Αρχείο Ενημερωτικών");

private:
    void buildForm();
    QWidget *makeField(const QString &key);
    QWidget *makeLink(const QString &key, const QString &label);
    void refresh();
    void refreshValues();

    std::shared_ptr<W4MednoteDetailViewModel> _vm;
    w4::detail::Toolbar *_toolbar;
    QScrollArea *_scroll;
    QWidget *_content;
    QVBoxLayout *_column = nullptr;
    QWidget *_form = nullptr;
    QList<OVMessageCard *> _cards;
    QHash<QString, QWidget *> _fields;
    QHash<QString, QList<Enum>> _selectItems;
    OVFormVeil *_veil = nullptr;
    bool _builtForExisting = false;
};

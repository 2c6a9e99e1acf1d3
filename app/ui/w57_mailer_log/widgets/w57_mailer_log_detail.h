#pragma once

#include "models/enums/enum.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class OVFormVeil;
class OVMessageCard;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class W57MailerLogDetailViewModel;

namespace w57::detail {

// The entry page's toolbar; which buttons show follows the view model's mode,
// and every one is disabled while a command runs.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    QPushButton *saveButton() const { return _save; }
    QPushButton *clearButton() const { return _clear; }
    QPushButton *reloadButton() const { return _reload; }
    QPushButton *newButton() const { return _new; }
    QPushButton *deleteButton() const { return _delete; }
    QPushButton *restoreButton() const { return _restore; }

    void follow(const W57MailerLogDetailViewModel &vm);

private:
    QPushButton *_save, *_clear, *_reload, *_new, *_delete, *_restore;
};

} // namespace w57::detail

// The page of one mail-log entry ("W57 Αρχείο Mailer"): the outcome messages,
// the 41 fields in six sections (inputs where the mode allows, display fields
// elsewhere) and the toolbar. It owns its view model.
class W57MailerLogDetail : public QWidget {
    Q_OBJECT
public:
    explicit W57MailerLogDetail(std::shared_ptr<W57MailerLogDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W57MailerLogDetail() override;

    std::shared_ptr<W57MailerLogDetailViewModel> viewModel() const { return _vm; }
    w57::detail::Toolbar *toolbar() const { return _toolbar; }
    QWidget *form() const { return _form; }
    // The editor or display field of a record key.
    QWidget *fieldWidget(const QString &key) const { return _fields.value(key); }
    // The message cards, in page order.
    const QList<OVMessageCard *> &messageCards() const { return _cards; }
    QWidget *veil() const;

    // The toolbar's actions.
    void save();
    QCoro::Task<> confirmDelete();

    static inline const QString kTitle = QStringLiteral("W57 Αρχείο Mailer");

private:
    void buildForm();
    QWidget *makeField(const QString &key, const QString &label, int kind, const QString &list, bool required);
    void refresh();
    void refreshValues();

    std::shared_ptr<W57MailerLogDetailViewModel> _vm;
    w57::detail::Toolbar *_toolbar;
    QScrollArea *_scroll;
    QWidget *_content;
    QVBoxLayout *_sections = nullptr;
    QWidget *_form = nullptr;
    QList<OVMessageCard *> _cards;
    QHash<QString, QWidget *> _fields;
    QHash<QString, QList<Enum>> _selectItems;
    OVFormVeil *_veil = nullptr;
    bool _builtForCreate = false;
};

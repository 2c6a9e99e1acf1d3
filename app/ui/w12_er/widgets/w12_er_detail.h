#pragma once

#include "models/enums/enum.h"

#include <QHash>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

class OVFormVeil;
class OVMessageCard;
class QScrollArea;
class W12ERDetailViewModel;
class W12Repository;

namespace w12::detail {
class Toolbar;
}

// The ER-visit editor ("W12 Εξωτερικά ιατρεία"): the toolbar over a scrolling
// form of five message cards and six sections of fields. It owns its view
// model; it never starts a load itself (the opener does).
class W12ERDetail : public QWidget {
    Q_OBJECT
public:
    explicit W12ERDetail(std::shared_ptr<W12ERDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W12ERDetail() override;

    std::shared_ptr<W12ERDetailViewModel> viewModel() const { return _vm; }
    w12::detail::Toolbar *toolbar() const { return _toolbar; }
    QWidget *form() const { return _form; }
    QScrollArea *scrollArea() const { return _scroll; }
    // The veil over the form while a load or store runs, or null.
    QWidget *veil() const;
    // The field of a record key (OVDisplayField, OVTextFormField, ui::OVSelect,
    // ui::OVDatePicker, OVEditorTimeField or w12::detail::MultilineTextField).
    QWidget *fieldWidget(const QString &key) const { return _widgets.value(key); }
    // A message card by its title ("Αποτυχία φόρτωσης", …).
    OVMessageCard *messageCard(const QString &title) const { return _cards.value(title); }

    static inline const QString kTitle = QStringLiteral("W12 Εξωτερικά ιατρεία");

    // A stored "yyyy-MM-dd…" shown as "dd/MM/yyyy"; other texts unchanged.
    static QString toUiDate(const QString &text);

private:
    void buildSections(QWidget *form);
    void refresh();

    std::shared_ptr<W12ERDetailViewModel> _vm;
    w12::detail::Toolbar *_toolbar;
    QScrollArea *_scroll;
    QWidget *_form;
    OVFormVeil *_formVeil = nullptr;
    QHash<QString, QWidget *> _widgets;
    QHash<QString, QString> _selectLists;
    int _shownRefRevision = -1;
    QHash<QString, OVMessageCard *> _cards;
};

// The openers' contract: a new view model over the repository, its id (empty
// for a new visit), its load started, and the page pushed; onClosed runs once
// the page has closed (a register's refreshList; empty for other callers).
QCoro::Task<> openW12ERDetail(QWidget *context, std::shared_ptr<W12Repository> repository, QString erId,
                              std::function<void()> onClosed);
// The case search's way: the visit's id as a whole number, nothing on close.
void openW12ERForCase(QWidget *context, qint64 erId);

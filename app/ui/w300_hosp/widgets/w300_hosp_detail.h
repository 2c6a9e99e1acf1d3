#pragma once

#include <QHash>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

class OVFormVeil;
class OVMessageCard;
class QScrollArea;
class W300HospDetailViewModel;
struct W300HospField;

namespace w300::detail {
class Toolbar;
}

// The hospitalization editor ("W300 Περιστατικό νοσηλείας"): the toolbar over
// a scrolling form of four message cards and six sections of fields, with a
// veil while a load or save runs. It owns its view model and never starts a
// load itself (the opener does).
class W300HospDetail : public QWidget {
    Q_OBJECT
public:
    explicit W300HospDetail(std::shared_ptr<W300HospDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W300HospDetail() override;

    std::shared_ptr<W300HospDetailViewModel> viewModel() const { return _vm; }
    w300::detail::Toolbar *toolbar() const { return _toolbar; }
    QWidget *form() const { return _form; }
    QScrollArea *scrollArea() const { return _scroll; }
    // The veil over the form while a load or save runs, or null.
    QWidget *veil() const;
    // The field of a record key (OVDisplayField, OVTextFormField, ui::OVSelect,
    // OVEditorDateField, OVEditorTimeField or OVLinkField).
    QWidget *fieldWidget(const QString &key) const { return _widgets.value(key); }
    // A message card by its title ("Αποτυχία φόρτωσης", …).
    OVMessageCard *messageCard(const QString &title) const { return _cards.value(title); }

    // Validates the form and, when it passes, starts the save.
    void save();
    // Shows every field and card as the view model holds them now.
    void refresh();

    static inline const QString kTitle = QStringLiteral("W300 Περιστατικό νοσηλείας");

private:
    void buildSections(QWidget *form);
    QWidget *makeField(const W300HospField &field);

    std::shared_ptr<W300HospDetailViewModel> _vm;
    w300::detail::Toolbar *_toolbar;
    QScrollArea *_scroll;
    QWidget *_form;
    OVFormVeil *_formVeil = nullptr;
    QHash<QString, QWidget *> _widgets;
    QHash<QString, QString> _selectLists;
    QHash<QString, OVMessageCard *> _cards;
    int _shownRefRevision = -1;
};

// A new editor view model over the registry's shared repositories.
std::shared_ptr<W300HospDetailViewModel> newW300HospDetailViewModel();
// The openers' contract: a new view model, its id, its load started and the
// page pushed; onClosed runs once the page has closed (the register's reload).
QCoro::Task<> openW300HospDetail(QWidget *context, QString hospId, std::function<void()> onClosed);
// The case search's way: the same page, nothing on close.
void openW300HospForCase(QWidget *context, const QString &hospId);

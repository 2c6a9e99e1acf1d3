#pragma once

#include "models/enums/enum.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class OVFormVeil;
class OVMessageCard;
class QScrollArea;
class W11PricingDetailViewModel;
class W11PricingViewModel;

namespace w11::detail {
class Toolbar;
}

// The pricing editor ("W11 Τιμολόγηση"): the toolbar above three message
// cards and the record's four sections. It owns its view model.
class W11PricingDetail : public QWidget {
    Q_OBJECT
public:
    explicit W11PricingDetail(std::shared_ptr<W11PricingDetailViewModel> viewModel, QWidget *parent = nullptr);
    ~W11PricingDetail() override;

    enum class FieldKind { ReadOnly, Text, Select, Date };
    struct FieldSpec {
        const char *label;
        const char *key;
        FieldKind kind;
        const char *list = nullptr;
    };
    struct Section {
        const char *title;
        QList<FieldSpec> fields;
    };
    static const QList<Section> &sections();

    std::shared_ptr<W11PricingDetailViewModel> viewModel() const { return _vm; }
    w11::detail::Toolbar *toolbar() const { return _toolbar; }
    QWidget *form() const { return _form; }
    // The editor of a record key (OVDisplayField, OVTextFormField, ui::OVSelect
    // or ui::OVDatePicker).
    QWidget *fieldWidget(const QString &key) const { return _widgets.value(key); }
    // The card of a title ("Αποτυχία φόρτωσης", "Αποτυχία ενημέρωσης",
    // "Επιτυχία") while it is shown, else null.
    QWidget *messageCard(const QString &title) const;
    // The veil over the form while a load or save runs, else null.
    QWidget *veil() const;

    // What the toolbar's buttons do.
    void save();
    void reload();

    // The record's date as the date field shows it.
    static QString toUiDate(const QString &stored);

    static inline const QString kTitle = QStringLiteral("W11 Τιμολόγηση");

private:
    QWidget *makeField(const FieldSpec &spec);
    void refreshFields();
    void refreshCards();

    std::shared_ptr<W11PricingDetailViewModel> _vm;
    w11::detail::Toolbar *_toolbar = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_form = nullptr;
    // "Αποτυχία φόρτωσης", "Αποτυχία ενημέρωσης", "Επιτυχία".
    QList<OVMessageCard *> _cards;
    OVFormVeil *_veil = nullptr;
    QHash<QString, QWidget *> _widgets;
    QHash<QString, QList<Enum>> _shownItems;
};

// Opens a list row's pricing in the editor over context's page and reloads
// the list once the editor closes.
QCoro::Task<> openW11PricingAndReload(QWidget *context, std::shared_ptr<W11PricingViewModel> list, QString pricing);

#pragma once

#include "models/enums/enum.h"

#include <QHash>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class OVFormVeil;
class OVMessageCard;
class QScrollArea;
class W111PricingDetailDetailViewModel;

namespace w111::detail {
class Toolbar;
}

// The editor of one billing line ("Τιμολόγηση Περιστατικών"): the toolbar,
// the six message cards of the last load and write, and the line's fields in
// four sections. It owns its view model.
class W111PricingDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit W111PricingDetailScreen(std::shared_ptr<W111PricingDetailDetailViewModel> viewModel,
                                     QWidget *parent = nullptr);
    ~W111PricingDetailScreen() override;

    std::shared_ptr<W111PricingDetailDetailViewModel> viewModel() const { return _vm; }
    w111::detail::Toolbar *toolbar() const { return _toolbar; }
    QWidget *form() const { return _form; }
    QWidget *fieldWidget(const QString &key) const { return _fields.value(key); }
    // The message cards, in page order.
    const QList<OVMessageCard *> &messageCards() const { return _cards; }
    QWidget *veil() const;

    // The toolbar's actions.
    void save();
    QCoro::Task<> confirmDelete();

    // A stored date as the field shows it: "yyyy-MM-dd…" as "dd/MM/yyyy",
    // a short text or one without "-" unchanged.
    static QString shownDate(const QString &stored);

    static inline const QString kTitle = QStringLiteral("Τιμολόγηση Περιστατικών");

private:
    QWidget *makeField(const QString &key, const QString &label, int kind, const QString &list);
    void refresh();
    void refreshValues();

    std::shared_ptr<W111PricingDetailDetailViewModel> _vm;
    w111::detail::Toolbar *_toolbar;
    QScrollArea *_scroll;
    QWidget *_form;
    QList<OVMessageCard *> _cards;
    QHash<QString, QWidget *> _fields;
    QHash<QString, QString> _lists;
    QHash<QString, QList<Enum>> _shownItems;
    OVFormVeil *_veil = nullptr;
};

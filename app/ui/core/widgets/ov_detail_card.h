#pragma once

#include "models/detail_field.h"
#include "models/enums/enum.h"
#include "utils/json.h"
#include "utils/result.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CommandBase;
class OVFormVeil;
class QScrollArea;

// Where a detail card's form reads its values and sends its edits.
struct OVDetailCardSource {
    // The record's value for key as text ("" when it has none).
    std::function<QString(const QString &key)> valueText;
    // The choices of a select field's reference list.
    std::function<QList<Enum>(const QString &refDataKey)> items;
    // The choice that a record value stands for, or nothing.
    std::function<std::optional<Enum>(const QString &refDataKey, const QString &text)> itemForValue;
    // An edit: the key and its new value (null for an emptied field).
    std::function<void(const QString &key, const Json &value)> update;
};

// A coloured strip with an icon, a text of one or more lines ("stripText") and
// one button.
QFrame *ovMessageStrip(const QColor &background, const QColor &foreground, const QString &icon, const QString &text,
                       const QString &buttonText, std::function<void()> onButton, QWidget *parent);

// The shape of an older-generation record card ("W500 Ασθενής", "W201 Ιατρός"):
// the page frame with its title, the card's toolbar, a banner for what a save
// answered, a note when the record could not be loaded, and a scrolling form
// built from a DetailFieldList (three columns: a display field for a read-only
// row, a date picker, a select or a text field), with a busy veil over it.
class OVDetailCard : public QWidget {
    Q_OBJECT
public:
    OVDetailCard(const QString &title, const QString &formName, QWidget *toolbar, DetailFieldList fields,
                 OVDetailCardSource source, QWidget *parent = nullptr);

    const DetailFieldList &fields() const { return _fields; }
    // The editor of a record key (OVTextFormField, ui::OVSelect, ui::OVDatePicker
    // or OVDisplayField).
    QWidget *fieldWidget(const QString &key) const { return _widgets.value(key); }
    QWidget *form() const { return _form; }

    // Shows every field's value as the source holds it now.
    void refreshFields();

    // The veil over the form while any of the commands runs.
    void setBusyCommands(const QList<CommandBase *> &commands);
    QWidget *veil() const;

    // The banner of a save's answer, on the primary colour or (for a failure)
    // the error colour, with "Κατάλαβα"; a new one replaces the old.
    void showBanner(const QString &text, bool failure);
    void hideBanner();
    QFrame *banner() const { return _banner; }
    QString bannerText() const;

    // The note of a failed load ("lead" and the failure's text, the upgrade
    // notice for a 412) with "Δοκιμάστε ξανά"; nothing hides it.
    void setLoadFailure(const std::optional<Error> &error, const QString &lead, std::function<void()> retry);
    QFrame *loadFailure() const { return _loadFailure; }

private:
    QWidget *makeField(const std::shared_ptr<DetailField> &field);

    DetailFieldList _fields;
    OVDetailCardSource _source;
    QHash<QString, QWidget *> _widgets;
    QHash<QString, QList<Enum>> _widgetItems;
    QWidget *_messages = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_form = nullptr;
    QPointer<QFrame> _banner;
    QPointer<QFrame> _loadFailure;
    OVFormVeil *_veil = nullptr;
};

#pragma once

#include "models/detail_field.h"
#include "ui/core/ui/windows/editor/ov_register_editor_page.h"
#include "utils/json.h"

#include <functional>
#include <memory>
#include <optional>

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
    // Moves whenever the reference lists are replaced.
    std::function<int()> revision;
    // Whether the record holds edits not yet stored.
    std::function<bool()> edited;
};

// The source of a card's view model: getItems, getItemForValue, updateField
// with a JSON value, refDataRevision and hasUnsavedEdits, its record read by
// recordOf (the record as a JSON map). The card never keeps the view model
// alive.
template <typename VM, typename RecordOf>
OVDetailCardSource ovDetailCardSourceOf(const std::shared_ptr<VM> &viewModel, RecordOf recordOf)
{
    const std::weak_ptr<VM> weak = viewModel;
    OVDetailCardSource source;
    source.valueText = [weak, recordOf](const QString &key) {
        const auto vm = weak.lock();
        return vm ? json::textFormOf(recordOf(*vm), key.toStdString()) : QString();
    };
    source.items = [weak](const QString &list) {
        const auto vm = weak.lock();
        return vm ? vm->getItems(list) : QList<Enum>();
    };
    source.itemForValue = [weak](const QString &list, const QString &text) {
        const auto vm = weak.lock();
        return vm ? vm->getItemForValue(list, text) : std::nullopt;
    };
    source.update = [weak](const QString &key, const Json &value) {
        if (const auto vm = weak.lock())
            vm->updateField(key, value);
    };
    source.revision = [weak] {
        const auto vm = weak.lock();
        return vm ? vm->refDataRevision() : 0;
    };
    source.edited = [weak] {
        const auto vm = weak.lock();
        return vm && vm->hasUnsavedEdits();
    };
    return source;
}

class CommandBase;
class OVDetailToolbar;

// The editor page of an older-generation record ("W500 Ασθενής", "W201
// Ιατρός"): its fields come from a DetailFieldList in one section without a
// heading (a display field for a read-only row, a date picker, a select or a
// text field), and every edit is the field's value as JSON. Its flow over the
// record's load and store commands is the same for every such card; a
// register answers the questions below from its view model.
class OVDetailCard : public OVRegisterEditorPage {
    Q_OBJECT
public:
    OVDetailCard(const QString &title, const QString &formName, OVDetailToolbar *toolbar, DetailFieldList fields,
                 OVDetailCardSource source, QWidget *parent = nullptr);

    const DetailFieldList &fields() const { return _fields; }

    // "New form": the form's validation and the banner go, then the record;
    // refused while a save runs.
    void newForm();
    // "Save": only a form whose every field is valid is stored.
    void save();
    // "Update": the record read again.
    void update() { reload(); }

protected:
    // Wires the toolbar and the two commands; called once by the subclass when
    // its view model is in place. Each change of a command refreshes the
    // state and the fields; a store starting takes down the banner of the one
    // before, and a store ending shows, after the frame being drawn, what it
    // answered (nothing once the record is stored); a load starting forgets
    // what validation said about the values it replaces; the veil covers the
    // form while either runs.
    void follow(CommandBase *load, CommandBase *store);

    virtual void clearRecord() = 0;
    virtual void startStore() = 0;
    virtual void reload() = 0;
    // What the failed load's note retries.
    virtual void retryLoad() { reload(); }
    // Why "Save" is refused now (its tool tip), or nothing.
    virtual std::optional<QString> saveRefusal() const = 0;
    virtual std::optional<Error> loadError() const = 0;
    // The first line of the failed load's note.
    virtual QString loadFailureLead() const = 0;
    // The last store's messages (a banner on the primary colour) or, without
    // any, why it failed (a banner on the error colour).
    virtual QStringList storeMessages() const = 0;
    virtual std::optional<QString> storeFailure() const = 0;
    // The save button, the failed load's note, and what the subclass adds.
    virtual void refreshState();

    OVDetailToolbar *detailToolbar() const { return _toolbar; }

private:
    void showStoreAnswer();

    DetailFieldList _fields;
    OVDetailToolbar *_toolbar;
    CommandBase *_load = nullptr;
    CommandBase *_store = nullptr;
    bool _loading = false;
    bool _storing = false;
};

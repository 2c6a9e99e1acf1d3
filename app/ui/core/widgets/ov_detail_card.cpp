#include "ui/core/widgets/ov_detail_card.h"

#include "ui/core/widgets/ov_detail_toolbar.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "utils/command.h"

#include <QPushButton>
#include <QTimer>

namespace {

OVEditorSource ovDetailCardEditorSource(OVDetailCardSource card)
{
    OVEditorSource source;
    source.value = card.valueText;
    source.items = card.items;
    source.itemForValue = card.itemForValue;
    source.revision = card.revision;
    source.edited = card.edited;
    source.editText = [update = card.update](const QString &key, const QString &text) { update(key, json::fromText(text)); };
    source.editChoice = [update = card.update](const QString &key, const std::optional<Enum> &item) {
        update(key, item && item->value ? *item->value : Json(nullptr));
    };
    return source;
}

OVEditorFieldKind ovDetailCardKind(const DetailField &f)
{
    if (f.readOnly)
        return OVEditorFieldKind::Display;
    switch (f.kind()) {
    case DetailField::Kind::Date:
        return OVEditorFieldKind::Date;
    case DetailField::Kind::Select:
        return OVEditorFieldKind::Select;
    case DetailField::Kind::Text:
        break;
    }
    return OVEditorFieldKind::Text;
}

} // namespace

OVDetailCard::OVDetailCard(const QString &title, const QString &formName, OVDetailToolbar *toolbar,
                           DetailFieldList fields, OVDetailCardSource source, QWidget *parent)
    : OVRegisterEditorPage(title, formName, toolbar, ovDetailCardEditorSource(std::move(source)), parent),
      _fields(std::move(fields)), _toolbar(toolbar)
{
    addSection(QString());
    for (const auto &f : std::as_const(_fields)) {
        OVEditorField field{f->key, f->label, ovDetailCardKind(*f)};
        field.required = f->required;
        if (field.kind == OVEditorFieldKind::Select)
            field.list = std::static_pointer_cast<SelectDetailField>(f)->refDataKey;
        addField(field);
    }
}

void OVDetailCard::follow(CommandBase *load, CommandBase *store)
{
    _load = load;
    _store = store;
    connect(_toolbar, &OVDetailToolbar::newFormRequested, this, &OVDetailCard::newForm);
    connect(_toolbar, &OVEditorToolbar::saveRequested, this, &OVDetailCard::save);
    connect(_toolbar, &OVEditorToolbar::reloadRequested, this, &OVDetailCard::update);
    for (CommandBase *command : {load, store})
        connect(command, &CommandBase::changed, this, [this] {
            const bool loading = _load->running();
            if (loading && !_loading)
                OVForm::clearValidation(form());
            _loading = loading;
            // A save answers for itself: what the one before it said goes as
            // it starts, and what it says itself comes when it ends.
            const bool storing = _store->running();
            if (storing && !_storing)
                hideBanner();
            const bool stored = _storing && !storing;
            _storing = storing;
            refreshState();
            refreshFields();
            // As the page's other messages, the banner follows the frame being drawn.
            if (stored)
                QTimer::singleShot(0, this, &OVDetailCard::showStoreAnswer);
        });
    setBusyCommands({load, store});
    // A refused store is an Ok reply too: the card's messages tell it.
    setWrites({{store, [this] { return !storeFailure() && storeMessages().isEmpty(); }}});
    refreshFields();
    refreshState();
}

void OVDetailCard::refreshState()
{
    _toolbar->setSaveRefusal(saveRefusal());
    _toolbar->newFormButton()->setEnabled(!_store->running());
    const std::optional<Error> error = _load->running() ? std::nullopt : loadError();
    setLoadFailure(error, loadFailureLead(), [this] { retryLoad(); });
}

void OVDetailCard::showStoreAnswer()
{
    // A store of unknown outcome is said by the page's own notice.
    if (_store->running() || (_store->failure() && _store->failure()->outcomeUnknown()))
        return;
    const QStringList messages = storeMessages();
    if (!messages.isEmpty())
        showBanner(messages.join(QLatin1Char('\n')), false);
    else if (const std::optional<QString> failure = storeFailure())
        showBanner(*failure, true);
    else // stored: no failure of an earlier save stands over the record
        hideBanner();
}

void OVDetailCard::newForm()
{
    // The save's reply belongs to the form it was sent from, and the user
    // reads what it answered before the form goes.
    if (_store && _store->running())
        return;
    OVForm::clearValidation(form());
    hideBanner();
    clearRecord();
}

void OVDetailCard::save()
{
    if (OVForm::validate(form()))
        startStore();
}

#include "moc_ov_detail_card.cpp"

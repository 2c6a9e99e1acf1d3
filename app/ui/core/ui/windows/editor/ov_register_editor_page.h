#pragma once

#include "models/enums/enum.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/command.h"
#include "utils/json.h"
#include "utils/result.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class OVFormVeil;
class OVMessageCard;
class OVWriteGuard;
class QFrame;
class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// A coloured strip with an icon, a text of one or more lines ("stripText": its
// head, with the whole on request) and one button (none for an empty
// buttonText).
QFrame *ovMessageStrip(const QColor &background, const QColor &foreground, const QString &icon, const QString &text,
                       const QString &buttonText, std::function<void()> onButton, QWidget *parent);

// The kinds of field the editor page builds itself.
enum class OVEditorFieldKind {
    Display,    // OVDisplayField: shown, never edited
    DisplayChoice, // OVDisplayField over a reference list's code: its description
    Text,       // OVTextFormField
    Date,       // ui::OVDatePicker over the record's text as it is
    IsoDate,    // ui::OVDatePicker over a stored "yyyy-MM-dd…": shown and picked
                // as "dd/MM/yyyy", edited as "yyyy-MM-dd"
    EditorDate, // OVEditorDateField (typed or picked, up to lastDate)
    Time,       // OVEditorTimeField
    Select,     // ui::OVSelect over a reference list
    Link,       // OVLinkField, opened outside the application
};

// What a message card holds, and so its colour: the theme's error-container,
// tertiary-container or secondary-container colour.
enum class OVMessageKind { Errors, Warnings, Info };

struct OVEditorField {
    OVEditorField(QString key, QString label, OVEditorFieldKind kind = OVEditorFieldKind::Text, QString list = QString(),
                  bool required = false)
        : key(std::move(key)), label(std::move(label)), kind(kind), list(std::move(list)), required(required)
    {
    }

    QString key;
    QString label;
    OVEditorFieldKind kind = OVEditorFieldKind::Text;
    // A select's reference list.
    QString list;
    bool required = false;
    QDate lastDate{2100, 1, 1};
};

// A row of a register's table of fields; a section's title on its first row.
struct OVEditorRow {
    const char *section;
    const char *label;
    const char *key;
    OVEditorFieldKind kind;
    const char *list = nullptr;
};

// Where an editor page reads its values and sends its edits.
struct OVEditorSource {
    // The record's value for key as text ("" when it has none).
    std::function<QString(const QString &key)> value;
    // The choices of a reference list.
    std::function<QList<Enum>(const QString &list)> items;
    // The choice a record value stands for, or nothing.
    std::function<std::optional<Enum>(const QString &list, const QString &text)> itemForValue;
    // Changes whenever the reference lists are replaced: the drop-downs get
    // their items only then, not on every keystroke. Without it they get them
    // on every refresh.
    std::function<int()> revision;
    // A text, date or time field's edit.
    std::function<void(const QString &key, const QString &text)> editText;
    // A select's choice (nothing when cleared).
    std::function<void(const QString &key, const std::optional<Enum> &item)> editChoice;
    // Whether the record holds edits not yet stored: the toolbar's reload asks
    // before it drops them.
    std::function<bool()> edited;
};

// A write of an editor page: its command, whether its last run ended well,
// and what it does to the record (for the words of an unknown outcome).
struct OVPageWrite {
    QPointer<CommandBase> command;
    std::function<bool()> succeeded;
    OVWriteAct act = OVWriteAct::Save;
};

// A write that ended well when its result is Ok and clean() agrees (for a
// screen whose Ok can still carry the backend's refusal).
template <typename T>
OVPageWrite ovPageWrite(Command<T> *command, std::function<bool()> clean = {}, OVWriteAct act = OVWriteAct::Save)
{
    const QPointer<Command<T>> c(command);
    return {command, [c, clean] { return c && c->result() && c->result()->isOk() && (!clean || clean()); }, act};
}

// A register's editor page: the scaffold with its title, the toolbar, the
// strips of a save's answer and of a failed load, and a scrolling form of
// message cards followed by sections (a heading in the title style over a
// grid of three columns). A veil covers the form, never the toolbar, while a
// command runs. The page shows the source's values on refreshFields(); a
// register adds its cards, sections and fields in order, then refreshes.
class OVRegisterEditorPage : public QWidget {
    Q_OBJECT
public:
    OVRegisterEditorPage(const QString &title, const QString &formName, QWidget *toolbar, OVEditorSource source,
                         QWidget *parent = nullptr);
    ~OVRegisterEditorPage() override;

    static constexpr int kColumns = 3;

    QWidget *toolbarWidget() const { return _toolbar; }
    QWidget *form() const { return _form; }
    QScrollArea *scrollArea() const { return _scroll; }

    // A card of messages at the top of the form, after the cards added before.
    OVMessageCard *addMessageCard(const QString &title, const QColor &background);
    OVMessageCard *addMessageCard(const QString &title, OVMessageKind kind);
    // The cards' lines, in the order the cards were added; a card with none
    // is hidden.
    void showMessages(const QList<QStringList> &lines);
    // A message card by its title, or null.
    OVMessageCard *messageCard(const QString &title) const { return _cards.value(title); }
    const QList<OVMessageCard *> &messageCards() const { return _cardList; }

    // Starts a section; an empty heading gives a grid without one. The heading
    // is a direct child of form().
    QLabel *addSection(const QString &heading, const QString &headingName = QString());
    // Starts the section a table row opens (its heading named headingName)
    // and gives the row's field, for the register to adjust and add.
    OVEditorField openRow(const OVEditorRow &row, const QString &headingName);
    // A field of a built-in kind, named "field_<key>", in the current section;
    // a span over several columns starts on a new row.
    QWidget *addField(const OVEditorField &field, int span = 1);
    // Takes every section, heading and field out of the form (the message
    // cards stay), for a register whose fields follow the record's mode.
    void clearSections();
    // A widget of the register's own, shown by show(value) on every refresh.
    void addCustomField(const QString &key, QWidget *widget, std::function<void(const QString &value)> show, int span = 1);
    // The field of a record key, or null.
    QWidget *fieldWidget(const QString &key) const { return _widgets.value(key); }
    // The keys of the fields, in order.
    const QStringList &fieldKeys() const { return _keys; }

    // Shows every field's value as the source holds it now; drop-downs get new
    // items only when the source's revision has moved.
    void refreshFields();

    // The veil over the form while any of the commands runs; the toolbar's
    // save button waits for them too (disabled, its presses dropped).
    void setBusyCommands(const QList<CommandBase *> &commands);
    // The veil while shown, else null.
    QWidget *veil() const;

    // The page's writes. A close of the page (←) while one runs waits for
    // it: the page goes once it has ended well, and otherwise stays with what
    // failed and what was typed; its opener refreshes the page below only
    // after the writes have answered.
    //
    // One press, one write: once a write has ended well, a press of the save
    // button while every field shows what it showed then sends nothing and
    // says so (OVWriteGuard::storesNothingNew); a failed write, and a load or
    // a new entry of the page's busy commands, end that.
    //
    // A write whose outcome is unknown is said by the page itself, once, in
    // the banner (neither a failure's colour nor a success's); no message
    // card, whatever its heading, shows that text.
    void setWrites(const QList<OVPageWrite> &writes);
    QList<QPointer<CommandBase>> writeCommands() const;

    // The banner of a save's answer, on the primary colour or (for a failure)
    // the error colour, with "Κατάλαβα"; a new one replaces the old.
    void showBanner(const QString &text, bool failure);
    // The banner of a write that may have been done: the tertiary colours.
    void showOutcomeUnknown(const QString &text);
    bool bannerTellsUnknownOutcome() const { return _banner && _bannerUnknown; }
    void hideBanner();
    QFrame *banner() const { return _banner; }
    QString bannerText() const;

    // Why saving is refused, on the page for as long as it is (the save
    // button's tip says it too): shown while no command runs, unless the note
    // of a failed load, the banner or a message card says it already. Null
    // while none shows.
    QFrame *saveNote() const { return _saveNote; }

    // The note of a failed load ("lead" and the failure's text, the upgrade
    // notice for a 412) with "Δοκιμάστε ξανά"; an error of none removes it.
    void setLoadFailure(const std::optional<Error> &error, const QString &lead, std::function<void()> retry);
    QFrame *loadFailure() const { return _loadFailure; }

    // Asks "Επιβεβαίωση διαγραφής" over the page; deleteRecord runs only on
    // "Ναι", and only while the page still stands.
    QCoro::Task<> confirmDeleteThen(std::function<void()> deleteRecord);

    // "dd/MM/yyyy" for a stored "yyyy-MM-dd…"; other texts as they are.
    static QString toUiDate(const QString &text);

    // What every field shows now, for the save button's one-press rule.
    QByteArray fieldState() const;

private:
    bool holdClose();
    void leaveIfWritten();
    void followWrite(CommandBase *command);
    void followBusyCommand(CommandBase *command);
    OVWriteGuard *saveGuard() const;
    void showSaveNote();
    void showSaveNoteLater();
    QWidget *makeField(const OVEditorField &field);
    void place(const QString &key, QWidget *widget, int span);
    void insertInForm(QWidget *widget, int at);

    OVEditorSource _source;
    QWidget *_toolbar;
    QWidget *_messages;
    QScrollArea *_scroll;
    QWidget *_form;
    QVBoxLayout *_column;
    QGridLayout *_grid = nullptr;
    int _gridIndex = 0;
    QStringList _keys;
    QHash<QString, QWidget *> _widgets;
    QHash<QString, std::function<void(const QString &)>> _shows;
    QHash<QString, QString> _selectLists;
    std::optional<int> _shownRevision;
    QHash<QString, OVMessageCard *> _cards;
    QList<OVMessageCard *> _cardList;
    QPointer<QFrame> _banner;
    bool _bannerUnknown = false;
    // The writes that were running at their last change.
    QSet<const CommandBase *> _runningWrites;
    QPointer<QFrame> _loadFailure;
    QPointer<QFrame> _saveNote;
    OVFormVeil *_veil = nullptr;
    QList<OVPageWrite> _writes;
    // The writes a held close waits for.
    QList<OVPageWrite> _leaveAfter;
};

// The source of a view model with the editors' usual operations (getValue,
// getItems, getItemForValue, updateField, hasUnsavedEdits, and
// refDataRevision when it counts its lists). The page never keeps the view
// model alive.
template <typename VM>
OVEditorSource ovEditorSourceOf(const std::shared_ptr<VM> &viewModel)
{
    const std::weak_ptr<VM> weak = viewModel;
    OVEditorSource s;
    s.value = [weak](const QString &key) {
        const auto vm = weak.lock();
        return vm ? vm->getValue(key) : QString();
    };
    s.items = [weak](const QString &list) {
        const auto vm = weak.lock();
        return vm ? vm->getItems(list) : QList<Enum>();
    };
    s.itemForValue = [weak](const QString &list, const QString &text) {
        const auto vm = weak.lock();
        return vm ? vm->getItemForValue(list, text) : std::nullopt;
    };
    if constexpr (requires(const VM &v) { v.refDataRevision(); }) {
        s.revision = [weak] {
            const auto vm = weak.lock();
            return vm ? vm->refDataRevision() : 0;
        };
    }
    s.editText = [weak](const QString &key, const QString &text) {
        const auto vm = weak.lock();
        if (!vm)
            return;
        if constexpr (requires(VM &v, QString t) { v.updateField(QString(), t); })
            vm->updateField(key, text);
        else
            vm->updateField(key, json::fromText(text));
    };
    s.editChoice = [weak](const QString &key, const std::optional<Enum> &item) {
        const auto vm = weak.lock();
        if (!vm)
            return;
        if constexpr (requires(VM &v, std::optional<QString> o) { v.updateField(QString(), o); })
            vm->updateField(key, item ? std::optional<QString>(item->valueText()) : std::nullopt);
        else if constexpr (requires(VM &v, QString t) { v.updateField(QString(), t); })
            vm->updateField(key, item ? item->valueText() : QString());
        else // a record of JSON values: the item's own value, null when cleared
            vm->updateField(key, item && item->value ? *item->value : Json(nullptr));
    };
    s.edited = [weak] {
        const auto vm = weak.lock();
        return vm && vm->hasUnsavedEdits();
    };
    return s;
}

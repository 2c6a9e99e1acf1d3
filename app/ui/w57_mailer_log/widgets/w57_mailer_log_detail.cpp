/*
 * Builds the page of one mail-log entry from a static table of fields and keeps it in step with
 * its view model. The constructor adds the message cards, ties the toolbar to the view model's
 * commands, then builds the form and refreshes it. Edits in the date and body widgets go to the
 * view model through updateField; change signals from the view model and its commands lead back to
 * refresh. That method rebuilds the form if the create mode has flipped, then renews the fields,
 * the messages and the toolbar.
 */
#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"

#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_fields.h"
#include "utils/command.h"

#include <QLayout>
#include <QPushButton>

namespace {

// The kit draws text, select and display fields; the dates and the body are
// the mail log's own.
enum W57Kind { w57Text, w57Select, w57Display, w57Date, w57DateTime, w57Area };

// Where the page itself asks for a value; the view model's required keys are
// asked for as well.
enum W57Need { w57Optional, w57Always, w57InCreate };

// One line of the form. A null section continues the section above it; labels hold Greek text and
// are read as UTF-8, keys and list names as Latin-1.
struct W57FieldRow {
    const char *section; // set on a section's first row
    const char *label;
    // The same key names the field on the page and in isEditable, isRequired and updateField, so
    // its spelling must match the view model's.
    const char *key;
    W57Kind kind;
    // The choice list's name on select rows, null on the others.
    const char *list;
    // Read just for rows drawn as inputs; buildForm leaves a display row before it looks at this.
    W57Need need;
};

// buildForm walks the rows from top to bottom, so their order is the order in which fields are
// added. A new section starts at a row with a section title, and moving that row moves the start
// of the section.
const W57FieldRow kW57Fields[] = {
    {"Ταυτότητα", "Mailer", "mailer", w57Text, nullptr, w57Optional},
    {nullptr, "Θέμα", "subject", w57Text, nullptr, w57Optional},
    {nullptr, "Όνομα εμφάνισης", "displayName", w57Text, nullptr, w57Optional},
    {nullptr, "Πίνακας Mailer", "mailerTable", w57Text, nullptr, w57Optional},
    {nullptr, "Όνομα spreadsheet", "spreadsheetName", w57Text, nullptr, w57Optional},
    {nullptr, "Mailer PK", "mailerPk", w57Text, nullptr, w57Optional},
    {nullptr, "Συνάρτηση κλήσης", "functionCalledBy", w57Text, nullptr, w57Optional},
    {"Διευθύνσεις", "Από", "fromAddress", w57Text, nullptr, w57Always},
    {nullptr, "Προς", "toAddress", w57Text, nullptr, w57Optional},
    {nullptr, "Κοινοποίηση", "cc", w57Text, nullptr, w57Optional},
    {nullptr, "Κρυφή κοινοποίηση", "bcc", w57Text, nullptr, w57Optional},
    {nullptr, "Μπλοκαρισμένο", "blocked", w57Select, "YesNo", w57Optional},
    {nullptr, "Χωρίς απάντηση", "noReply", w57Select, "YesNo", w57Optional},
    {nullptr, "Περιγραφή χωρίς απάντηση", "noReplyDescription", w57Text, nullptr, w57Optional},
    {nullptr, "Όνομα απάντησης προς", "replyToName", w57Text, nullptr, w57Optional},
    {nullptr, "Απάντηση προς", "replyTo", w57Text, nullptr, w57Optional},
    {"Mailer Ρυθμίσεις", "Χρήστης κλήσης", "staffCalledBy", w57Select, "Staff", w57Optional},
    {nullptr, "Όνομα χρήστη κλήσης", "staffCalledByName", w57Text, nullptr, w57Optional},
    {nullptr, "Χειριστής ID", "operator", w57Display, nullptr, w57Optional},
    {nullptr, "Χειριστής", "operatorName", w57Display, nullptr, w57Optional},
    {nullptr, "Τύπος Mailer", "mailerType", w57Select, "MailerType", w57InCreate},
    {nullptr, "Περιγραφή τύπου Mailer", "mailerTypeDescription", w57Text, nullptr, w57Optional},
    {nullptr, "Daemon", "daemon", w57Select, "YesNo", w57InCreate},
    {nullptr, "Ημερομηνία αποστολής", "sendDate", w57Date, nullptr, w57Optional},
    {nullptr, "Ημερομηνία και ώρα αποστολής", "sendDateTime", w57DateTime, nullptr, w57InCreate},
    {nullptr, "Επιτυχία αποστολής", "sendSuccess", w57Select, "MailerSendSuccess", w57Optional},
    {nullptr, "Περιγραφή επιτυχίας αποστολής", "sendSuccessDescription", w57Text, nullptr, w57Optional},
    {"Περιεχόμενο", "Σώμα", "body", w57Area, nullptr, w57Optional},
    {nullptr, "Συνολικά bytes σώματος", "bodyFullBytes", w57Display, nullptr, w57Optional},
    {nullptr, "Επιστρεφόμενα bytes σώματος", "bodyReturnedBytes", w57Display, nullptr, w57Optional},
    {nullptr, "Το σώμα είναι πλήρες", "bodyIsComplete", w57Display, nullptr, w57Optional},
    {nullptr, "Το payload είναι πλήρες", "payloadIsComplete", w57Display, nullptr, w57Optional},
    {nullptr, "Σύνδεσμος συνημμένου", "attachmentLink", w57Text, nullptr, w57Optional},
    {"Κατάσταση και Συντήρηση", "Κείμενο σφάλματος", "errorText", w57Text, nullptr, w57Optional},
    {nullptr, "Μετρητής επανάληψης", "retryCounter", w57Text, nullptr, w57Optional},
    {nullptr, "Όριο επανάληψης", "retryLimit", w57Text, nullptr, w57Optional},
    {nullptr, "Πλήθος αποστολών", "sentTimes", w57Text, nullptr, w57InCreate},
    {nullptr, "Σχόλια", "comments", w57Text, nullptr, w57Optional},
    {nullptr, "Διαγραμμένο", "deleted", w57Select, "Deleted", w57Optional},
    {"Μεταδεδομένα", "Δημιουργία", "created", w57Display, nullptr, w57Optional},
    {nullptr, "Τροποποίηση", "modified", w57Display, nullptr, w57Optional},
};

} // namespace

namespace w57::detail {

Toolbar::Toolbar(QWidget *parent) : OVEditorToolbar(parent)
{
    addSave();
    _clear = addButton("refresh", "Εκκαθάριση");
    addReload();
    _new = addButton("add", "Νέα εγγραφή");
    addDeleteAndRestore("delete_outline");
}

// Runs at the end of every refresh, so the buttons reflect the mode, deletion, busy and lock state
// of that moment.
void Toolbar::follow(const W57MailerLogDetailViewModel &vm)
{
    const bool create = vm.createMode();
    // Clear and reload take turns: a new entry offers the first, an existing one the second.
    _clear->setVisible(create);
    reloadButton()->setVisible(!create);
    // A create the backend may hold without this page knowing its id: only a
    // new entry may be saved.
    OVEditorToolbar::follow({!create, vm.isDeleted(), vm.isBusy(), vm.saveLockText()});
}

} // namespace w57::detail

// The base class is initialised before the members, so ovEditorSourceOf still sees a filled
// viewModel; the move into _vm comes afterwards.
W57MailerLogDetail::W57MailerLogDetail(std::shared_ptr<W57MailerLogDetailViewModel> viewModel, QWidget *parent)
    : OVRegisterEditorPage(kTitle, QStringLiteral("w57DetailContent"), new w57::detail::Toolbar,
                           ovEditorSourceOf(viewModel), parent),
      _vm(std::move(viewModel))
{
    using M = OVMessageKind;
    // The six cards are matched by position with the six lists refresh hands to showMessages: load
    // errors, warnings, info, then the same three for saving. Change the order in both places or
    // texts land under the wrong title.
    for (const auto &[title, kind] : {std::pair{"Αποτυχία φόρτωσης", M::Errors}, std::pair{"Προειδοποιήσεις", M::Warnings},
                                      std::pair{"Πληροφορίες", M::Info}, std::pair{"Αποτυχία αποθήκευσης", M::Errors},
                                      std::pair{"Προειδοποιήσεις αποθήκευσης", M::Warnings},
                                      std::pair{"Πληροφορίες αποθήκευσης", M::Info}})
        addMessageCard(QString::fromUtf8(title), kind);

    connect(toolbar(), &OVEditorToolbar::saveRequested, this, &W57MailerLogDetail::save);
    connect(toolbar()->clearButton(), &QPushButton::clicked, this, [this] { _vm->initializeCreate->execute(); });
    // The command takes no id; the entry to load is the view model's own mailerId.
    connect(toolbar(), &OVEditorToolbar::reloadRequested, this, [this] { _vm->loadMailer->execute(); });
    connect(toolbar()->newButton(), &QPushButton::clicked, this, [this] { _vm->initializeCreate->execute(); });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited.
    connect(toolbar(), &OVEditorToolbar::deleteRequested, this, [this] { confirmDelete(); });
    connect(toolbar(), &OVEditorToolbar::restoreRequested, this, [this] { _vm->restoreMailer->execute(); });

    // One list serves both the busy state and the refresh connections below, so a new command
    // belongs here to get both.
    const QList<CommandBase *> commands{_vm->initializeCreate, _vm->loadMailer, _vm->saveMailer, _vm->softDeleteMailer,
                                        _vm->restoreMailer};
    setBusyCommands(commands);
    setWrites({ovPageWrite(_vm->saveMailer), ovPageWrite(_vm->softDeleteMailer, {}, OVWriteAct::Delete),
               ovPageWrite(_vm->restoreMailer, {}, OVWriteAct::Restore)});
    connect(_vm.get(), &W57MailerLogDetailViewModel::changed, this, &W57MailerLogDetail::refresh);
    for (CommandBase *command : commands)
        connect(command, &CommandBase::changed, this, &W57MailerLogDetail::refresh);
    // The form must be built explicitly first. _builtForCreate starts as false, so refresh alone
    // would see no change of mode for an existing entry and leave the page without fields.
    buildForm();
    refresh();
}

W57MailerLogDetail::~W57MailerLogDetail() = default;

w57::detail::Toolbar *W57MailerLogDetail::toolbar() const
{
    // The cast is unchecked; it holds because the constructor gives the base page a
    // w57::detail::Toolbar.
    return static_cast<w57::detail::Toolbar *>(toolbarWidget());
}

// Turns each table row into a display field, a kit input, or one of the mail log's own date and
// body widgets. It sets no values, so refreshFields has to follow, as it does in refresh.
void W57MailerLogDetail::buildForm()
{
    // Which fields are inputs follows the mode: a new mode builds them anew.
    clearSections();
    // Stored before the rows are walked, because the required test below reads it and refresh
    // later compares it with the current mode.
    _builtForCreate = _vm->createMode();
    // The edit handlers hold the view model weakly: they do not prolong its life, and an edit
    // reported after it is gone is dropped.
    const std::weak_ptr<W57MailerLogDetailViewModel> weak = _vm;
    for (const W57FieldRow &row : kW57Fields) {
        if (row.section)
            addSection(QString::fromUtf8(row.section), QStringLiteral("w57Section"));
        const QString key = QString::fromLatin1(row.key);
        const QString label = QString::fromUtf8(row.label);
        // This test comes before the kinds are told apart, so a date that cannot be edited becomes
        // a plain display field, not a W57DateField. A locked "deleted" row becomes a
        // DisplayChoice on the "Deleted" list.
        if (row.kind == w57Display || !_vm->isEditable(key)) {
            // A choice the entry can no longer change still reads as its description.
            if (row.kind == w57Select)
                addField({key, label, OVEditorFieldKind::DisplayChoice, QString::fromLatin1(row.list)});
            else
                addField({key, label, OVEditorFieldKind::Display, QString()});
            continue;
        }
        // Any one of three grounds is enough. "sentTimes" is w57InCreate: required in a new entry,
        // but in an existing one only if the view model asks for it. "fromAddress" is required
        // whenever it is an input.
        const bool required =
            row.need == w57Always || (row.need == w57InCreate && _builtForCreate) || _vm->isRequired(key);
        // Both captures are copies, since key is local to one turn of the loop and the handler
        // runs much later.
        auto send = [weak, key](const QString &text) {
            if (const auto vm = weak.lock())
                vm->updateField(key, json::fromText(text));
        };
        if (row.kind == w57Date || row.kind == w57DateTime) {
            auto *date = new W57DateField(row.kind == w57Date ? W57DateField::Kind::Date : W57DateField::Kind::DateTime,
                                          label, required);
            connect(date, &W57DateField::changed, this, send);
            // A refresh hands the field its value again even when nothing changed, so an equal
            // value is skipped.
            addCustomField(key, date, [date](const QString &value) {
                if (date->value() != value)
                    date->setValue(value);
            });
        } else if (row.kind == w57Area) {
            // The body takes a row of its own.
            auto *area = new W57BodyArea(label, QString());
            connect(area, &W57BodyArea::changed, this, send);
            addCustomField(key, area, [area](const QString &value) { area->setValue(value); }, kColumns);
        } else {
            // Text rows have a null list, passed on as an empty name. No handler is connected
            // here, unlike for the two custom widgets.
            addField({key, label, row.kind == w57Select ? OVEditorFieldKind::Select : OVEditorFieldKind::Text,
                      QString::fromLatin1(row.list ? row.list : ""), required});
        }
    }
    // Lays the new fields out now instead of waiting for the event loop.
    form()->layout()->activate();
}

void W57MailerLogDetail::refresh()
{
    // The mode is checked before the values are filled in, because a rebuild replaces the fields
    // and the new ones start empty.
    if (_vm->createMode() != _builtForCreate)
        buildForm();
    refreshFields();
    const std::optional<Error> &error = _vm->loadError();
    const QString failure = error ? OVError::userText(*error) : QString();
    // Without a load error the first list is empty, not a list holding one empty text.
    showMessages({failure.isEmpty() ? QStringList() : QStringList{failure}, _vm->loadWarnings(), _vm->loadInfo(),
                  _vm->saveErrors(), _vm->saveWarnings(), _vm->saveInfo()});
    toolbar()->follow(*_vm);
    // follow may have shown or hidden buttons; the row is laid out again at once.
    toolbar()->layout()->activate();
}

void W57MailerLogDetail::save()
{
    // A form that fails validation stops here, and the save command is not started.
    if (!OVForm::validate(form()))
        return;
    _vm->saveMailer->execute();
}

QCoro::Task<> W57MailerLogDetail::confirmDelete()
{
    // The callback owns a share of the view model, so it stays alive while the question is open,
    // even if the page goes first.
    return confirmDeleteThen([vm = _vm] { vm->softDeleteMailer->execute(); });
}

#include "moc_w57_mailer_log_detail.cpp"

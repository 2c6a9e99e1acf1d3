#include "ui/w57_mailer_log/widgets/w57_mailer_log_detail.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/ui/ov_section_heading.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/windows/list/ov_flow_layout.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/w57_mailer_log/widgets/w57_fields.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

enum W57Kind { w57Text, w57Select, w57Display, w57Date, w57DateTime, w57Area };

// Where the page itself asks for a value; the view model's required keys are
// asked for as well.
enum W57Need { w57Optional, w57Always, w57InCreate };

struct W57FieldRow {
    const char *section; // set on a section's first row
    const char *label;
    const char *key;
    W57Kind kind;
    const char *list;
    W57Need need;
};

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

QLabel *w57SectionHeading(const char *text)
{
    auto *heading = ovSectionHeading(QString::fromUtf8(text));
    heading->setObjectName(QStringLiteral("w57Section"));
    return heading;
}

} // namespace

namespace w57::detail {

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    OVFlowLayout *row = ovToolbarFlow(this);
    _save = ovAddToolbarButton(row, "save", "Αποθήκευση");
    _clear = ovAddToolbarButton(row, "refresh", "Εκκαθάριση");
    _reload = ovAddToolbarButton(row, "refresh", "Επαναφόρτωση");
    _new = ovAddToolbarButton(row, "add", "Νέα εγγραφή");
    _delete = ovAddToolbarButton(row, "delete_outline", "Διαγραφή");
    _restore = ovAddToolbarButton(row, "restore", "Επαναφορά");
}

void Toolbar::follow(const W57MailerLogDetailViewModel &vm)
{
    const bool create = vm.createMode();
    _clear->setVisible(create);
    _reload->setVisible(!create);
    _delete->setVisible(!create && !vm.isDeleted());
    _restore->setVisible(!create && vm.isDeleted());
    const bool busy = vm.isBusy();
    for (QPushButton *b : {_save, _clear, _reload, _new, _delete, _restore})
        b->setEnabled(!busy);
    // A create accepted without an id: only a new entry may be saved.
    if (vm.isSaveLocked()) {
        _save->setEnabled(false);
        _save->setToolTip(W57MailerLogDetailViewModel::kNoIdText);
    } else {
        _save->setToolTip(QString());
    }
}

} // namespace w57::detail

W57MailerLogDetail::W57MailerLogDetail(std::shared_ptr<W57MailerLogDetailViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel)), _toolbar(new w57::detail::Toolbar)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_toolbar);
    _scroll = new QScrollArea(body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("w57DetailContent"));
    _sections = new QVBoxLayout(_content);
    _sections->setContentsMargins(16, 8, 16, 16);
    const QColor errorColour = OVColors::errorContainer();
    const std::pair<const char *, QColor> cards[] = {
        {"Αποτυχία φόρτωσης", errorColour},
        {"Προειδοποιήσεις", OVColors::tertiaryContainer()},
        {"Πληροφορίες", OVColors::secondaryContainer()},
        {"Αποτυχία αποθήκευσης", errorColour},
        {"Προειδοποιήσεις αποθήκευσης", OVColors::tertiaryContainer()},
        {"Πληροφορίες αποθήκευσης", OVColors::secondaryContainer()},
    };
    for (const auto &[title, colour] : cards) {
        auto *card = new OVMessageCard(QString::fromUtf8(title), colour, _content);
        _cards << card;
        _sections->addWidget(card);
    }
    _scroll->setWidget(_content);
    _scroll->viewport()->setAutoFillBackground(false);
    _content->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);
    outer->addWidget(new OVScaffold(kTitle, body));

    connect(_toolbar->saveButton(), &QPushButton::clicked, this, &W57MailerLogDetail::save);
    connect(_toolbar->clearButton(), &QPushButton::clicked, this, [this] { _vm->initializeCreate->execute(); });
    connect(_toolbar->reloadButton(), &QPushButton::clicked, this, [this] { _vm->loadMailer->execute(); });
    connect(_toolbar->newButton(), &QPushButton::clicked, this, [this] { _vm->initializeCreate->execute(); });
    connect(_toolbar->deleteButton(), &QPushButton::clicked, this, [this] { confirmDelete(); });
    connect(_toolbar->restoreButton(), &QPushButton::clicked, this, [this] { _vm->restoreMailer->execute(); });

    const QList<CommandBase *> commands{_vm->initializeCreate, _vm->loadMailer, _vm->saveMailer, _vm->softDeleteMailer,
                                        _vm->restoreMailer};
    _veil = new OVFormVeil(_scroll, commands);
    connect(_vm.get(), &W57MailerLogDetailViewModel::changed, this, &W57MailerLogDetail::refresh);
    for (CommandBase *command : commands)
        connect(command, &CommandBase::changed, this, &W57MailerLogDetail::refresh);
    buildForm();
    refresh();
}

W57MailerLogDetail::~W57MailerLogDetail() = default;

QWidget *W57MailerLogDetail::veil() const { return _veil->veil(); }

QWidget *W57MailerLogDetail::makeField(const QString &key, const QString &label, int kind, const QString &list,
                                       bool required)
{
    const std::weak_ptr<W57MailerLogDetailViewModel> weak = _vm;
    auto send = [weak, key](const Json &value) {
        if (const auto vm = weak.lock())
            vm->updateField(key, value);
    };
    const QString value = _vm->getValue(key);
    if (kind == w57Display || !_vm->isEditable(key))
        return new OVDisplayField(label, value);
    required = required || _vm->isRequired(key);
    if (kind == w57Select) {
        _selectItems.insert(key, _vm->getItems(list));
        auto *select = new ui::OVSelect(label, _vm->getItems(list), _vm->getItemForValue(list, value), required);
        connect(select, &ui::OVSelect::changed, this, [send](const std::optional<Enum> &item) {
            send(item && item->value ? *item->value : Json(nullptr));
        });
        return select;
    }
    if (kind == w57Date || kind == w57DateTime) {
        auto *date = new W57DateField(kind == w57Date ? W57DateField::Kind::Date : W57DateField::Kind::DateTime, label, required);
        date->setValue(value);
        connect(date, &W57DateField::changed, this, [send](const QString &text) { send(json::fromText(text)); });
        return date;
    }
    if (kind == w57Area) {
        auto *area = new W57BodyArea(label, value);
        connect(area, &W57BodyArea::changed, this, [send](const QString &text) { send(json::fromText(text)); });
        return area;
    }
    auto *text = new OVTextFormField(label, value, required);
    connect(text, &OVTextFormField::changed, this, [send](const QString &t) { send(json::fromText(t)); });
    return text;
}

void W57MailerLogDetail::buildForm()
{
    // Which fields are inputs follows the mode: a new mode builds them anew.
    if (_form) {
        // Out of the layout at once: the new fields take its place in this frame.
        _sections->removeWidget(_form);
        _form->hide();
        _form->deleteLater();
    }
    _fields.clear();
    _selectItems.clear();
    _builtForCreate = _vm->createMode();
    _form = new QWidget(_content);
    _form->setObjectName(QStringLiteral("w57MailerForm"));
    auto *col = new QVBoxLayout(_form);
    col->setContentsMargins(0, 0, 0, 0);
    QGridLayout *grid = nullptr;
    int at = 0;
    for (const W57FieldRow &row : kW57Fields) {
        if (row.section) {
            col->addWidget(w57SectionHeading(row.section));
            auto *box = new QWidget(_form);
            grid = new QGridLayout(box);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(24);
            for (int c = 0; c < 3; ++c)
                grid->setColumnStretch(c, 1);
            col->addWidget(box);
            at = 0;
        }
        const QString key = QString::fromLatin1(row.key);
        QWidget *w = makeField(key, QString::fromUtf8(row.label), row.kind, QString::fromLatin1(row.list ? row.list : ""),
                               row.need == w57Always || (row.need == w57InCreate && _vm->createMode()));
        w->setObjectName(QStringLiteral("field_") + key);
        // A field keeps its height: the content scrolls rather than squeezing it.
        w->setSizePolicy(w->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        _fields.insert(key, w);
        if (row.kind == w57Area && qobject_cast<W57BodyArea *>(w)) {
            // The body takes a row of its own.
            if (at % 3)
                at += 3 - at % 3;
            grid->addWidget(w, at / 3, 0, 1, 3);
            at += 3;
        } else {
            grid->addWidget(w, at / 3, at % 3, Qt::AlignTop);
            ++at;
        }
    }
    col->addStretch(1);
    _sections->addWidget(_form);
    _form->show();
    _content->layout()->activate();
}

void W57MailerLogDetail::refreshValues()
{
    for (const W57FieldRow &row : kW57Fields) {
        const QString key = QString::fromLatin1(row.key);
        QWidget *w = _fields.value(key);
        const QString value = _vm->getValue(key);
        if (auto *display = qobject_cast<OVDisplayField *>(w)) {
            display->setValue(value);
        } else if (auto *text = qobject_cast<OVTextFormField *>(w)) {
            // Only a value that differs from what the field holds replaces it.
            if (text->text().trimmed() != value)
                text->setValue(value);
        } else if (auto *select = qobject_cast<ui::OVSelect *>(w)) {
            const QString list = QString::fromLatin1(row.list);
            const QList<Enum> items = _vm->getItems(list);
            if (_selectItems.value(key) != items) {
                _selectItems.insert(key, items);
                select->setItems(items);
            }
            const std::optional<Enum> chosen = _vm->getItemForValue(list, value);
            if (select->selectedItem() != chosen)
                select->setSelectedItem(chosen);
        } else if (auto *date = qobject_cast<W57DateField *>(w)) {
            if (date->value() != value)
                date->setValue(value);
        } else if (auto *area = qobject_cast<W57BodyArea *>(w)) {
            area->setValue(value);
        }
    }
}

void W57MailerLogDetail::refresh()
{
    if (_vm->createMode() != _builtForCreate)
        buildForm();
    refreshValues();
    const std::optional<Error> &error = _vm->lastError();
    const QString failure = error ? OVError::userText(*error) : QString();
    _cards[0]->setLines(failure.isEmpty() ? QStringList() : QStringList{failure});
    _cards[1]->setLines(_vm->loadWarnings());
    _cards[2]->setLines(_vm->loadInfo());
    _cards[3]->setLines(_vm->saveErrors());
    _cards[4]->setLines(_vm->saveWarnings());
    _cards[5]->setLines(_vm->saveInfo());
    _toolbar->follow(*_vm);
    _toolbar->layout()->activate();
    if (_veil)
        _veil->refresh();
}

void W57MailerLogDetail::save()
{
    if (!OVForm::validate(_form))
        return;
    _vm->saveMailer->execute();
}

QCoro::Task<> W57MailerLogDetail::confirmDelete()
{
    const QPointer<W57MailerLogDetail> self(this);
    const std::shared_ptr<W57MailerLogDetailViewModel> vm = _vm;
    const bool yes = co_await OVConfirmDialog::ask(self.data(), QStringLiteral("Επιβεβαίωση διαγραφής"),
                                                   QStringLiteral("Θέλετε σίγουρα να διαγράψετε την εγγραφή;"));
    if (yes && self)
        vm->softDeleteMailer->execute();
}

#include "moc_w57_mailer_log_detail.cpp"

#include "ui/w4_mednotes/widgets/w4_mednote_screen.h"
#include "ui/core/ui/ov_plain_text.h"

#include "ui/core/ui/ov_section_heading.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/windows/list/ov_flow_layout.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using W4Control = W4MednoteDetailViewModel::Control;

// The section a key opens.
QString w4ScreenSectionAt(const QString &key)
{
    static const QHash<QString, QString> sections{
        {"mednote", "Ταυτότητα"},       {"mednoteStatus", "Ενημερωτικό"},  {"mednoteStatusDescription", "Περιγραφές"},
        {"mednoteWriter", "Ρόλοι"},     {"hospAdmitionDate", "Περιστατικό"}, {"mednoteFiling", "Χρόνοι"},
        {"mednoteCreationStaff", "Σύστημα"},
    };
    return sections.value(key);
}

QLabel *w4ScreenHeading(const QString &text)
{
    auto *heading = ovSectionHeading(text);
    heading->setObjectName(QStringLiteral("w4Section"));
    return heading;
}

// A control the mode does not let the user change: dimmed, and out of reach of
// pointer and keyboard.
void w4ScreenReadOnly(QWidget *w)
{
    auto *dim = new QGraphicsOpacityEffect(w);
    dim->setOpacity(0.7);
    w->setGraphicsEffect(dim);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    for (QWidget *child : w->findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setFocusPolicy(Qt::NoFocus);
    }
}

// "dd/MM/yyyy" for a stored "yyyy-MM-dd…", other texts as they are.
QString w4ScreenUiDate(const QString &value)
{
    if (value.size() >= 10 && value.contains(QLatin1Char('-')))
        return Utils::toUIDate(value.left(10));
    return value;
}

} // namespace

namespace w4::detail {

Toolbar::Toolbar(QWidget *parent) : QWidget(parent)
{
    auto *flow = new OVFlowLayout(this);
    flow->setContentsMargins(8, 4, 8, 4);
    _save = ovToolbarButton(QStringLiteral("save"), QStringLiteral("Αποθήκευση"), this);
    _reload = ovToolbarButton(QStringLiteral("refresh"), QStringLiteral("Επαναφόρτωση"), this);
    _delete = ovToolbarButton(QStringLiteral("delete_outline"), QStringLiteral("Διαγραφή"), this);
    _restore = ovToolbarButton(QStringLiteral("restore"), QStringLiteral("Επαναφορά"), this);
    for (QPushButton *b : {_save, _reload, _delete, _restore})
        flow->addWidget(b);
}

void Toolbar::follow(const W4MednoteDetailViewModel &vm)
{
    const bool existing = vm.isExistingRecord();
    _delete->setVisible(existing && !vm.isDeleted());
    _restore->setVisible(existing && vm.isDeleted());
    const bool busy = vm.isBusy();
    for (QPushButton *b : {_save, _reload, _delete, _restore})
        b->setEnabled(!busy);
    if (vm.isSaveLocked()) {
        _save->setEnabled(false);
        _save->setToolTip(W4MednoteDetailViewModel::kNoIdText);
    } else {
        _save->setToolTip(QString());
    }
}

} // namespace w4::detail

W4MednoteScreen::W4MednoteScreen(std::shared_ptr<W4MednoteDetailViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _vm(std::move(viewModel)), _toolbar(new w4::detail::Toolbar)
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
    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(16, 8, 16, 16);
    const std::pair<QString, QColor> cards[] = {
        {QStringLiteral("Σφάλματα φόρτωσης"), OVColors::errorContainer()},
        {QStringLiteral("Σφάλματα αποθήκευσης"), OVColors::errorContainer()},
        {QStringLiteral("Πληροφορίες αποθήκευσης"), OVColors::secondaryContainer()},
    };
    for (const auto &[title, colour] : cards) {
        auto *card = new OVMessageCard(title, colour, _content);
        _cards << card;
        _column->addWidget(card);
    }
    _scroll->setWidget(_content);
    _scroll->viewport()->setAutoFillBackground(false);
    _content->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);
    outer->addWidget(new OVScaffold(kTitle, body));

    connect(_toolbar->saveButton(), &QPushButton::clicked, this, &W4MednoteScreen::save);
    connect(_toolbar->reloadButton(), &QPushButton::clicked, this, [this] { _vm->loadMednote->execute(); });
    connect(_toolbar->deleteButton(), &QPushButton::clicked, this, [this] { confirmSoftDelete(); });
    connect(_toolbar->restoreButton(), &QPushButton::clicked, this, [this] { _vm->restoreMednote->execute(); });

    const QList<CommandBase *> commands{_vm->loadMednote, _vm->saveMednote, _vm->softDeleteMednote, _vm->restoreMednote};
    _veil = new OVFormVeil(_scroll, commands);
    connect(_vm.get(), &W4MednoteDetailViewModel::changed, this, &W4MednoteScreen::refresh);
    for (CommandBase *command : commands)
        connect(command, &CommandBase::changed, this, &W4MednoteScreen::refresh);
    buildForm();
    refresh();
}

W4MednoteScreen::~W4MednoteScreen() = default;

QWidget *W4MednoteScreen::veil() const { return _veil->veil(); }

void W4MednoteScreen::openInSystemBrowser(const QString &link)
{
    const QString address = link.contains(QStringLiteral("://")) ? link : QStringLiteral("https://") + link;
    // Only web links leave the application: a file, a share or another
    // scheme stored in a record never reaches the shell.
    if (!Utils::isWebLink(address)) {
        SnackbarService::show(Utils::kLinkRefusedText);
        return;
    }
    Utils::openLink(address);
}

QWidget *W4MednoteScreen::makeLink(const QString &key, const QString &label)
{
    const QString link = _vm->getValue(key).trimmed();
    if (link.isEmpty())
        return new OVDisplayField(label, QString());
    auto *button = new QPushButton(OVIcons::icon(QStringLiteral("open_in_new"), OVColors::primary(), 18), QString());
    button->setFlat(true);
    button->setToolTip(ovplain::toolTip(link));
    button->setText(button->fontMetrics().elidedText(link, Qt::ElideRight, 320));
    connect(button, &QPushButton::clicked, this, [link] { openInSystemBrowser(link); });
    return button;
}

QWidget *W4MednoteScreen::makeField(const QString &key)
{
    const W4MednoteDetailViewModel::Field *f = W4MednoteDetailViewModel::field(key);
    const std::weak_ptr<W4MednoteDetailViewModel> weak = _vm;
    auto send = [weak, key](const QString &value) {
        if (const auto vm = weak.lock())
            vm->updateField(key, value);
    };
    const QString value = _vm->getValue(key);
    const bool editable = _vm->isFieldEditable(key);
    QWidget *w = nullptr;
    W4Control control = f->control;
    if (control == W4Control::Case) {
        if (_vm->isExistingRecord())
            return new OVDisplayField(f->label, value);
        control = W4Control::Select;
    }
    switch (control) {
    case W4Control::Select: {
        const bool required = f->control == W4Control::Case && editable;
        _selectItems.insert(key, _vm->getItems(f->list));
        auto *select = new ui::OVSelect(f->label, _vm->getItems(f->list), _vm->getItemForValue(f->list, value), required);
        if (editable)
            connect(select, &ui::OVSelect::changed, this, [send, select](const std::optional<Enum> &item) {
                send(item ? item->valueText() : QString());
                // A text a save put under the field goes once a choice answers it.
                if (!select->errorText().isEmpty())
                    select->validate();
            });
        w = select;
        break;
    }
    case W4Control::Text: {
        auto *text = new OVTextFormField(f->label, value);
        connect(text, &OVTextFormField::changed, this, send);
        w = text;
        break;
    }
    case W4Control::Date: {
        auto *date = new ui::OVDatePicker(f->label, w4ScreenUiDate(value));
        connect(date, &ui::OVDatePicker::changed, this, [send](const QString &text) {
            try {
                send(Utils::formatStringDate(text));
            } catch (...) {
                // The picker writes "dd/MM/yyyy"; anything else changes nothing.
            }
        });
        w = date;
        break;
    }
    case W4Control::Link:
        return makeLink(key, f->label);
    default:
        return new OVDisplayField(f->label, value);
    }
    if (!editable)
        w4ScreenReadOnly(w);
    return w;
}

void W4MednoteScreen::buildForm()
{
    // The case field and what may be edited follow the mode: a new mode builds
    // the fields anew.
    if (_form) {
        _column->removeWidget(_form);
        _form->hide();
        _form->deleteLater();
    }
    _fields.clear();
    _selectItems.clear();
    _builtForExisting = _vm->isExistingRecord();
    _form = new QWidget(_content);
    _form->setObjectName(QStringLiteral("w4MednoteForm"));
    auto *col = new QVBoxLayout(_form);
    col->setContentsMargins(0, 0, 0, 0);
    QGridLayout *grid = nullptr;
    int at = 0;
    for (const W4MednoteDetailViewModel::Field &f : W4MednoteDetailViewModel::fields()) {
        if (f.control == W4Control::Hidden)
            continue;
        if (const QString section = w4ScreenSectionAt(f.key); !section.isEmpty()) {
            col->addWidget(w4ScreenHeading(section));
            auto *box = new QWidget(_form);
            grid = new QGridLayout(box);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(24);
            for (int c = 0; c < 3; ++c)
                grid->setColumnStretch(c, 1);
            col->addWidget(box);
            at = 0;
        }
        QWidget *w = makeField(f.key);
        w->setObjectName(QStringLiteral("field_") + f.key);
        w->setSizePolicy(w->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        _fields.insert(f.key, w);
        grid->addWidget(w, at / 3, at % 3, Qt::AlignTop);
        ++at;
    }
    col->addStretch(1);
    _column->addWidget(_form);
    _form->show();
    _content->layout()->activate();
}

void W4MednoteScreen::refreshValues()
{
    for (const W4MednoteDetailViewModel::Field &f : W4MednoteDetailViewModel::fields()) {
        QWidget *w = _fields.value(f.key);
        const QString value = _vm->getValue(f.key);
        if (auto *display = qobject_cast<OVDisplayField *>(w)) {
            display->setValue(value);
        } else if (auto *text = qobject_cast<OVTextFormField *>(w)) {
            if (text->text() != value)
                text->setValue(value);
        } else if (auto *select = qobject_cast<ui::OVSelect *>(w)) {
            const QList<Enum> items = _vm->getItems(f.list);
            if (_selectItems.value(f.key) != items) {
                _selectItems.insert(f.key, items);
                select->setItems(items);
            }
            const std::optional<Enum> chosen = _vm->getItemForValue(f.list, value);
            if (select->selectedItem() != chosen)
                select->setSelectedItem(chosen);
        } else if (auto *date = qobject_cast<ui::OVDatePicker *>(w)) {
            const QString shown = w4ScreenUiDate(value);
            if (date->value() != shown)
                date->setValue(shown);
        } else if (f.control == W4Control::Link && w) {
            auto *button = qobject_cast<QPushButton *>(w);
            const QString link = value.trimmed();
            // A link that appears, goes or changes takes a new control.
            if (bool(button) != !link.isEmpty() || (button && button->toolTip() != link)) {
                QWidget *replacement = makeLink(f.key, f.label);
                replacement->setObjectName(w->objectName());
                if (auto *grid = qobject_cast<QGridLayout *>(w->parentWidget()->layout())) {
                    int row = 0, column = 0, rs = 0, cs = 0;
                    grid->getItemPosition(grid->indexOf(w), &row, &column, &rs, &cs);
                    grid->addWidget(replacement, row, column, Qt::AlignTop);
                }
                w->hide();
                w->deleteLater();
                _fields.insert(f.key, replacement);
            }
        }
    }
}

void W4MednoteScreen::refresh()
{
    if (_vm->isExistingRecord() != _builtForExisting)
        buildForm();
    refreshValues();
    _cards[0]->setLines(_vm->loadErrors());
    _cards[1]->setLines(_vm->writeErrors());
    _cards[2]->setLines(_vm->writeInfo());
    _toolbar->follow(*_vm);
    _toolbar->updateGeometry();
    if (_veil)
        _veil->refresh();
}

void W4MednoteScreen::save()
{
    if (_vm->isSaveLocked() || !OVForm::validate(_form))
        return;
    _vm->saveMednote->execute();
}

QCoro::Task<> W4MednoteScreen::confirmSoftDelete()
{
    const QPointer<W4MednoteScreen> self(this);
    const std::shared_ptr<W4MednoteDetailViewModel> vm = _vm;
    const bool yes = co_await OVConfirmDialog::ask(self.data(), QStringLiteral("Επιβεβαίωση διαγραφής"),
                                                   QStringLiteral("Θέλετε σίγουρα να διαγράψετε την εγγραφή;"));
    if (yes && self)
        vm->softDeleteMednote->execute();
}

#include "moc_w4_mednote_screen.cpp"

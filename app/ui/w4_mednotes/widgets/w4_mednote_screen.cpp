/*
 * Shows one medical note as a form generated from the detail view model's field table, with
 * toolbar, message cards and commands wired around it. Any change of the view model or of a
 * command leads to refresh, which updates the fields in place or first rebuilds the form when its
 * structure no longer fits. The toolbar's requests go the other way and execute the view model's
 * commands, with validation before a save and a confirmation before a delete.
 */
#include "ui/w4_mednotes/widgets/w4_mednote_screen.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_plain_text.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "utils/command.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPushButton>

namespace {

using W4Control = W4MednoteDetailViewModel::Control;

// The section a key opens.
QString w4ScreenSectionAt(const QString &key)
{
    // Only the first field of each section is listed. Other keys give an empty string, and their
    // fields join the section opened last, so the order of the field table decides where they
    // appear.
    static const QHash<QString, QString> sections{
        {"mednote", "Ταυτότητα"},       {"mednoteStatus", "Ενημερωτικό"},  {"mednoteStatusDescription", "Περιγραφές"},
        {"mednoteWriter", "Ρόλοι"},     {"hospAdmitionDate", "Περιστατικό"}, {"mednoteFiling", "Χρόνοι"},
        {"mednoteCreationStaff", "Σύστημα"},
    };
    return sections.value(key);
}

// A control the mode does not let the user change: dimmed, and out of reach of
// pointer and keyboard.
void w4ScreenReadOnly(QWidget *w)
{
    // The effect belongs to the widget it is set on, so it needs no cleanup here.
    auto *dim = new QGraphicsOpacityEffect(w);
    dim->setOpacity(0.7);
    w->setGraphicsEffect(dim);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
    // A focus policy is not inherited, so an inner editor could still be reached with the Tab key
    // unless it is set on each descendant. Only children that exist at this moment are covered, so
    // this runs after the field is complete.
    for (QWidget *child : w->findChildren<QWidget *>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setFocusPolicy(Qt::NoFocus);
    }
}

// The page's kind of field for a control, in the mode the form is built for.
OVEditorFieldKind w4ScreenKind(W4Control control, bool existing)
{
    switch (control) {
    case W4Control::Case:
        // The case of a stored note is shown, never chosen again.
        return existing ? OVEditorFieldKind::Display : OVEditorFieldKind::Select;
    case W4Control::Select:
        return OVEditorFieldKind::Select;
    case W4Control::Text:
        return OVEditorFieldKind::Text;
    case W4Control::Date:
        return OVEditorFieldKind::IsoDate;
    // Hidden and link controls would end up here too, but buildForm deals with both before it asks
    // for a kind.
    default:
        return OVEditorFieldKind::Display;
    }
}

} // namespace

W4MednoteScreen::W4MednoteScreen(std::shared_ptr<W4MednoteDetailViewModel> viewModel, QWidget *parent)
    : OVRegisterEditorPage(kTitle, QStringLiteral("w4MednoteForm"), new w4::detail::Toolbar, ovEditorSourceOf(viewModel),
                           parent),
      _vm(std::move(viewModel))
{
    // The order of the three cards is the order in which refresh passes its messages: load errors,
    // write errors, write info.
    addMessageCard(QStringLiteral("Σφάλματα φόρτωσης"), OVMessageKind::Errors);
    addMessageCard(QStringLiteral("Σφάλματα αποθήκευσης"), OVMessageKind::Errors);
    addMessageCard(QStringLiteral("Πληροφορίες αποθήκευσης"), OVMessageKind::Info);

    connect(toolbar(), &OVEditorToolbar::saveRequested, this, &W4MednoteScreen::save);
    connect(toolbar(), &OVEditorToolbar::reloadRequested, this, [this] { _vm->loadMednote->execute(); });
    connect(toolbar(), &OVEditorToolbar::deleteRequested, this, [this] { confirmSoftDelete(); });
    connect(toolbar(), &OVEditorToolbar::restoreRequested, this, [this] { _vm->restoreMednote->execute(); });

    const QList<CommandBase *> commands{_vm->loadMednote, _vm->saveMednote, _vm->softDeleteMednote, _vm->restoreMednote};
    setBusyCommands(commands);
    // Loading counts as busy but is not a write, so it is in the list above and not in this one.
    setWrites({ovPageWrite(_vm->saveMednote), ovPageWrite(_vm->softDeleteMednote, {}, OVWriteAct::Delete),
               ovPageWrite(_vm->restoreMednote, {}, OVWriteAct::Restore)});
    connect(_vm.get(), &W4MednoteDetailViewModel::changed, this, &W4MednoteScreen::refresh);
    for (CommandBase *command : commands)
        connect(command, &CommandBase::changed, this, &W4MednoteScreen::refresh);
    // refresh compares the view model with the mode and links that buildForm records, so the form
    // has to be built first.
    buildForm();
    refresh();
}

W4MednoteScreen::~W4MednoteScreen() = default;

// The cast holds because the constructor gives the base class a w4::detail::Toolbar; it must
// change together with that argument.
w4::detail::Toolbar *W4MednoteScreen::toolbar() const { return static_cast<w4::detail::Toolbar *>(toolbarWidget()); }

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

QWidget *W4MednoteScreen::makeLink(const QString &link, const QString &label)
{
    // An empty link becomes an empty display field, so the form keeps its line and label without a
    // button.
    if (link.isEmpty())
        return new OVDisplayField(label, QString());
    auto *button = new QPushButton(OVIcons::icon(QStringLiteral("open_in_new"), OVColors::primary(), 18), QString());
    button->setFlat(true);
    button->setToolTip(ovplain::toolTip(link));
    // The text is cut to 320 pixels in the button's own font; the tooltip carries the whole link.
    button->setText(button->fontMetrics().elidedText(link, Qt::ElideRight, 320));
    // The link is captured by value, so the button keeps opening the one it was built with. This
    // is why refresh rebuilds the form when a link changes.
    connect(button, &QPushButton::clicked, this, [link] { openInSystemBrowser(link); });
    return button;
}

void W4MednoteScreen::buildForm()
{
    clearSections();
    // The mode and links are recorded for refresh, which compares them with the current ones to
    // decide on the next rebuild.
    _builtForExisting = _vm->isExistingRecord();
    _builtLinks = links();
    for (const W4MednoteDetailViewModel::Field &f : W4MednoteDetailViewModel::fields()) {
        // Hidden fields are skipped before the section lookup, so a hidden field cannot open a
        // section. The key that opens one must belong to a visible field.
        if (f.control == W4Control::Hidden)
            continue;
        if (const QString section = w4ScreenSectionAt(f.key); !section.isEmpty())
            addSection(section, QStringLiteral("w4Section"));
        if (f.control == W4Control::Link) {
            // A new link builds the form anew: the control shows what it was made with.
            addCustomField(f.key, makeLink(_vm->getValue(f.key).trimmed(), f.label), [](const QString &) {});
            continue;
        }
        const OVEditorFieldKind kind = w4ScreenKind(f.control, _builtForExisting);
        // Editability is read once per build: a field is locked below when the form is made, and
        // refreshing its value does not change that.
        const bool editable = _vm->isFieldEditable(f.key);
        QWidget *w = addField({f.key, f.label, kind, f.list, f.control == W4Control::Case && editable});
        if (auto *select = qobject_cast<ui::OVSelect *>(w))
            connect(select, &ui::OVSelect::changed, this, [select] {
                // A text a save put under the field goes once a choice answers it.
                if (!select->errorText().isEmpty())
                    select->validate();
            });
        // Display fields take no input, so only kinds that could be edited need the lock.
        if (kind != OVEditorFieldKind::Display && !editable)
            w4ScreenReadOnly(w);
    }
    // Applies the new layout at once instead of waiting for the event loop.
    form()->layout()->activate();
}

// One entry per link field in table order, empty ones included, so filling in a link changes the
// list. The text is trimmed as it is for makeLink, so a difference in outer spaces causes no
// rebuild.
QStringList W4MednoteScreen::links() const
{
    QStringList out;
    for (const W4MednoteDetailViewModel::Field &f : W4MednoteDetailViewModel::fields())
        if (f.control == W4Control::Link)
            out << _vm->getValue(f.key).trimmed();
    return out;
}

void W4MednoteScreen::refresh()
{
    // A rebuild replaces every field widget, so it happens only when the structure differs. When a
    // new note becomes an existing record, for example, its case turns from a select into a
    // display field.
    if (_vm->isExistingRecord() != _builtForExisting || links() != _builtLinks)
        buildForm();
    refreshFields();
    showMessages({_vm->loadErrors(), _vm->writeErrors(), _vm->writeInfo()});
    toolbar()->follow(ovRecordStateOf(*_vm));
    toolbar()->updateGeometry();
}

void W4MednoteScreen::save()
{
    // The lock is tested first, so a locked save does not run the validation either.
    if (_vm->isSaveLocked() || !OVForm::validate(form()))
        return;
    _vm->saveMednote->execute();
}

QCoro::Task<> W4MednoteScreen::confirmSoftDelete()
{
    // The lambda holds its own share of the view model, which keeps it alive until the question
    // has been answered.
    return confirmDeleteThen([vm = _vm] { vm->softDeleteMednote->execute(); });
}

#include "moc_w4_mednote_screen.cpp"

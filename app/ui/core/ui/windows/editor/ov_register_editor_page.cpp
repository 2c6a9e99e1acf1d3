#include "ui/core/ui/windows/editor/ov_register_editor_page.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_form_veil.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_message_card.h"
#include "ui/core/ui/ov_section_heading.h"
#include "ui/core/ui/ov_select.h"
#include "ui/core/ui/ov_shown_text.h"
#include "ui/core/ui/ov_text_form_field.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_editor_date_field.h"
#include "ui/core/widgets/ov_editor_time_field.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_link_field.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "utils/utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Opens a record's link; a page closed meanwhile is not touched again.
QCoro::Task<> ovEditorOpenLink(QPointer<QWidget> page, QString link)
{
    if (!page)
        co_return;
    co_await Utils::openRecordLink(page.data(), link);
}

} // namespace

QFrame *ovMessageStrip(const QColor &background, const QColor &foreground, const QString &icon, const QString &text,
                       const QString &buttonText, std::function<void()> onButton, QWidget *parent)
{
    auto *strip = new QFrame(parent);
    strip->setAutoFillBackground(true);
    QPalette p = strip->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, foreground);
    p.setColor(QPalette::ButtonText, foreground);
    strip->setPalette(p);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(OVIcons::label(icon, foreground, 24, strip), 0, Qt::AlignTop);
    auto *label = new QLabel(strip);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("stripText"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label, 1);
    // A refusal's messages may be a whole reply: the strip shows their head.
    // Made after the strip's own button, which stays its first.
    const auto addWhole = [&] {
        auto *whole = new OVWholeTextButton(strip);
        whole->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; }").arg(foreground.name()));
        ovShowText(label, text, whole);
        row->insertWidget(row->indexOf(label) + 1, whole, 0, Qt::AlignVCenter);
    };
    if (buttonText.isEmpty()) {
        addWhole();
        return strip;
    }
    auto *button = new QPushButton(buttonText, strip);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; padding: 6px 12px; }").arg(foreground.name()));
    QObject::connect(button, &QPushButton::clicked, strip, std::move(onButton));
    row->addWidget(button, 0, Qt::AlignVCenter);
    addWhole();
    return strip;
}

OVRegisterEditorPage::OVRegisterEditorPage(const QString &title, const QString &formName, QWidget *toolbar,
                                           OVEditorSource source, QWidget *parent)
    : QWidget(parent), _source(std::move(source)), _toolbar(toolbar)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_toolbar);
    _messages = new QWidget(body);
    auto *messages = new QVBoxLayout(_messages);
    messages->setContentsMargins(8, 0, 8, 0);
    messages->setSpacing(4);
    col->addWidget(_messages);

    _scroll = new QScrollArea(body);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _form = new QWidget;
    _form->setObjectName(formName);
    _column = new QVBoxLayout(_form);
    _column->setContentsMargins(16, 8, 16, 16);
    _column->setSpacing(6);
    _column->addStretch(1);
    _scroll->setWidget(_form);
    // The form lies on the page's card: neither it nor the scroll area paints
    // the window colour over the card's.
    _scroll->viewport()->setAutoFillBackground(false);
    _form->setAutoFillBackground(false);
    col->addWidget(_scroll, 1);
    outer->addWidget(new OVScaffold(title, body));
    Navigator::setCloseHold(this, [this] { return holdClose(); });
    if (auto *editorToolbar = qobject_cast<OVEditorToolbar *>(_toolbar)) {
        connect(editorToolbar, &OVEditorToolbar::saveStateChanged, this, &OVRegisterEditorPage::showSaveNoteLater);
        editorToolbar->setUnsavedEdits(_source.edited);
    }
    if (OVWriteGuard *guard = saveGuard())
        guard->setState([this] { return fieldState(); });
}

OVRegisterEditorPage::~OVRegisterEditorPage() = default;

// A layout shows a new child of a shown page only on a later turn of the
// event loop; a form built anew on a shown page is there at once.
void OVRegisterEditorPage::insertInForm(QWidget *widget, int at)
{
    _column->insertWidget(at, widget);
    if (_form->isVisible())
        widget->show();
}

OVMessageCard *OVRegisterEditorPage::addMessageCard(const QString &title, const QColor &background)
{
    auto *card = new OVMessageCard(title, background, _form);
    // Said by the page's own notice, under no heading of a card.
    card->setWithheld(OVError::outcomeUnknownTexts());
    insertInForm(card, int(_cardList.size()));
    _cards.insert(card->title(), card);
    _cardList << card;
    return card;
}

OVMessageCard *OVRegisterEditorPage::addMessageCard(const QString &title, OVMessageKind kind)
{
    switch (kind) {
    case OVMessageKind::Errors:
        return addMessageCard(title, OVColors::errorContainer());
    case OVMessageKind::Warnings:
        return addMessageCard(title, OVColors::tertiaryContainer());
    case OVMessageKind::Info:
        break;
    }
    return addMessageCard(title, OVColors::secondaryContainer());
}

void OVRegisterEditorPage::showMessages(const QList<QStringList> &lines)
{
    for (qsizetype i = 0; i < lines.size() && i < _cardList.size(); ++i)
        _cardList[i]->setLines(lines[i]);
}

void OVRegisterEditorPage::clearSections()
{
    // Out of the layout at once: the new fields take the old ones' place in
    // this frame, not after the old ones have gone on a later turn.
    while (_column->count() > _cardList.size() + 1) {
        QLayoutItem *item = _column->takeAt(int(_cardList.size()));
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _grid = nullptr;
    _gridIndex = 0;
    _keys.clear();
    _widgets.clear();
    _shows.clear();
    _selectLists.clear();
    // New drop-downs have no items yet, whatever the revision.
    _shownRevision.reset();
}

QLabel *OVRegisterEditorPage::addSection(const QString &heading, const QString &headingName)
{
    const int end = _column->count() - 1; // before the closing stretch
    QLabel *label = nullptr;
    int at = end;
    if (!heading.isEmpty()) {
        label = ovSectionHeading(heading, _form);
        if (!headingName.isEmpty())
            label->setObjectName(headingName);
        insertInForm(label, at++);
    }
    auto *section = new QWidget(_form);
    _grid = new QGridLayout(section);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setHorizontalSpacing(24);
    _grid->setVerticalSpacing(4);
    for (int c = 0; c < kColumns; ++c)
        _grid->setColumnStretch(c, 1);
    insertInForm(section, at);
    _gridIndex = 0;
    return label;
}

OVEditorField OVRegisterEditorPage::openRow(const OVEditorRow &row, const QString &headingName)
{
    if (row.section)
        addSection(QString::fromUtf8(row.section), headingName);
    return {QString::fromLatin1(row.key), QString::fromUtf8(row.label), row.kind,
            QString::fromLatin1(row.list ? row.list : "")};
}

void OVRegisterEditorPage::place(const QString &key, QWidget *widget, int span)
{
    if (!_grid)
        addSection(QString());
    widget->setObjectName(QStringLiteral("field_") + key);
    // A field keeps its height: the form scrolls rather than squeezing it.
    widget->setSizePolicy(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    _keys << key;
    _widgets.insert(key, widget);
    span = std::clamp(span, 1, kColumns);
    if (span > 1 && _gridIndex % kColumns)
        _gridIndex += kColumns - _gridIndex % kColumns;
    _grid->addWidget(widget, _gridIndex / kColumns, _gridIndex % kColumns, 1, span, Qt::AlignTop);
    if (_form->isVisible())
        widget->show();
    _gridIndex += span;
}

QWidget *OVRegisterEditorPage::addField(const OVEditorField &field, int span)
{
    QWidget *w = makeField(field);
    place(field.key, w, span);
    return w;
}

void OVRegisterEditorPage::addCustomField(const QString &key, QWidget *widget, std::function<void(const QString &)> show,
                                          int span)
{
    _shows.insert(key, std::move(show));
    place(key, widget, span);
}

QWidget *OVRegisterEditorPage::makeField(const OVEditorField &f)
{
    const QString key = f.key;
    auto editText = [this, key](const QString &text) {
        if (_source.editText)
            _source.editText(key, text);
    };
    switch (f.kind) {
    case OVEditorFieldKind::Display: {
        auto *display = new OVDisplayField(f.label, QString());
        _shows.insert(key, [display](const QString &v) { display->setValue(v); });
        return display;
    }
    case OVEditorFieldKind::DisplayChoice: {
        auto *display = new OVDisplayField(f.label, QString());
        // A code the list does not hold is shown as it is.
        _shows.insert(key, [this, display, list = f.list](const QString &v) {
            const std::optional<Enum> item = _source.itemForValue ? _source.itemForValue(list, v) : std::nullopt;
            display->setValue(item && item->description ? *item->description : v);
        });
        return display;
    }
    case OVEditorFieldKind::Text:
        break;
    case OVEditorFieldKind::Date:
    case OVEditorFieldKind::IsoDate: {
        const bool iso = f.kind == OVEditorFieldKind::IsoDate;
        auto *picker = new ui::OVDatePicker(f.label, QString(), f.required);
        connect(picker, &ui::OVDatePicker::changed, this, [editText, iso](const QString &t) {
            if (!iso) {
                editText(t);
                return;
            }
            // The picker reports "dd/MM/yyyy"; the record keeps "yyyy-MM-dd".
            try {
                editText(Utils::formatStringDate(t));
            } catch (const OVFailure &) {
            }
        });
        _shows.insert(key, [picker, iso](const QString &v) {
            const QString shown = iso ? toUiDate(v) : v;
            if (picker->value() != shown)
                picker->setValue(shown);
        });
        return picker;
    }
    case OVEditorFieldKind::EditorDate: {
        auto *date = new OVEditorDateField(f.label, f.lastDate);
        connect(date, &OVEditorDateField::picked, this, editText);
        _shows.insert(key, [date](const QString &v) { date->setValue(v); });
        return date;
    }
    case OVEditorFieldKind::Time: {
        auto *time = new OVEditorTimeField(f.label);
        connect(time, &OVEditorTimeField::picked, this, editText);
        _shows.insert(key, [time](const QString &v) { time->setValue(v); });
        return time;
    }
    case OVEditorFieldKind::Select: {
        auto *select = new ui::OVSelect(f.label, {}, std::nullopt, f.required);
        connect(select, &ui::OVSelect::changed, this, [this, key](const std::optional<Enum> &item) {
            if (_source.editChoice)
                _source.editChoice(key, item);
        });
        _selectLists.insert(key, f.list);
        return select;
    }
    case OVEditorFieldKind::Link: {
        auto *link = new OVLinkField(f.label);
        connect(link, &OVLinkField::openRequested, this, [this](const QString &l) { ovEditorOpenLink(this, l); });
        _shows.insert(key, [link](const QString &v) { link->setValue(v); });
        return link;
    }
    }
    // Made with the record's value: a form built anew shows it at once, not a
    // turn of the event loop later.
    auto *text = new OVTextFormField(f.label, _source.value ? _source.value(key) : QString(), f.required);
    connect(text, &OVTextFormField::changed, this, editText);
    _shows.insert(key, [text](const QString &v) { text->setValue(v); });
    return text;
}

void OVRegisterEditorPage::refreshFields()
{
    const int revision = _source.revision ? _source.revision() : 0;
    const bool newItems = !_source.revision || _shownRevision != revision;
    _shownRevision = revision;
    for (const QString &key : std::as_const(_keys)) {
        const QString value = _source.value ? _source.value(key) : QString();
        const auto show = _shows.constFind(key);
        if (show != _shows.cend()) {
            (*show)(value);
            continue;
        }
        auto *select = qobject_cast<ui::OVSelect *>(_widgets.value(key));
        if (!select)
            continue;
        const QString list = _selectLists.value(key);
        if (newItems)
            select->setItems(_source.items ? _source.items(list) : QList<Enum>());
        select->setSelectedItem(_source.itemForValue ? _source.itemForValue(list, value) : std::nullopt);
    }
}

QCoro::Task<> OVRegisterEditorPage::confirmDeleteThen(std::function<void()> deleteRecord)
{
    const QPointer<QWidget> self(this);
    const QString title = QStringLiteral("Επιβεβαίωση διαγραφής");
    const QString text = QStringLiteral("Θέλετε σίγουρα να διαγράψετε την εγγραφή;");
    const bool yes = co_await OVConfirmDialog::ask(self, title, text);
    if (yes && self)
        deleteRecord();
}

QString OVRegisterEditorPage::toUiDate(const QString &text)
{
    if (text.size() < 10 || !text.contains(QLatin1Char('-')))
        return text;
    return Utils::toUIDate(text.left(10));
}

QWidget *OVRegisterEditorPage::veil() const { return _veil ? _veil->veil() : nullptr; }

void OVRegisterEditorPage::setBusyCommands(const QList<CommandBase *> &commands)
{
    delete _veil;
    _veil = new OVFormVeil(_scroll, commands);
    if (auto *toolbar = qobject_cast<OVEditorToolbar *>(_toolbar))
        toolbar->setBusyCommands(commands);
    for (CommandBase *c : commands)
        connect(c, &CommandBase::changed, this, [this, c] { followBusyCommand(c); });
}

void OVRegisterEditorPage::setWrites(const QList<OVPageWrite> &writes)
{
    for (const OVPageWrite &w : std::as_const(_writes))
        if (w.command)
            disconnect(w.command, &CommandBase::changed, this, nullptr);
    _writes = writes;
    _leaveAfter.clear();
    _runningWrites.clear();
    for (const OVPageWrite &w : writes) {
        connect(w.command, &CommandBase::changed, this, &OVRegisterEditorPage::leaveIfWritten);
        connect(w.command, &CommandBase::changed, this, [this, c = w.command.data()] { followWrite(c); });
        if (w.command->running())
            _runningWrites.insert(w.command);
    }
}

OVWriteGuard *OVRegisterEditorPage::saveGuard() const
{
    const auto *toolbar = qobject_cast<OVEditorToolbar *>(_toolbar);
    return toolbar ? toolbar->saveGuard() : nullptr;
}

QByteArray OVRegisterEditorPage::fieldState() const
{
    QByteArray state;
    for (const QString &key : _keys) {
        state += key.toUtf8() + '\0';
        state += (_source.value ? _source.value(key) : QString()).toUtf8() + '\0';
    }
    return state;
}

void OVRegisterEditorPage::followWrite(CommandBase *command)
{
    const auto write = std::find_if(_writes.cbegin(), _writes.cend(), [command](const OVPageWrite &w) { return w.command == command; });
    if (write == _writes.cend())
        return;
    if (command->running()) {
        if (!_runningWrites.contains(command) && bannerTellsUnknownOutcome())
            hideBanner();
        _runningWrites.insert(command);
        return;
    }
    // A result cleared is no end of a run.
    if (!_runningWrites.remove(command))
        return;
    OVWriteGuard *guard = saveGuard();
    if (write->succeeded()) {
        // What the fields show now is what the backend holds, when this write
        // sent them: a delete or a restore sends the id alone, and an edit
        // still on screen is as unsaved after it as before.
        if (guard && write->act == OVWriteAct::Save)
            guard->stored();
        return;
    }
    if (guard)
        guard->forgetStored();
    if (const Error *failure = command->failure(); failure && failure->outcomeUnknown())
        showOutcomeUnknown(OVError::userText(*failure, write->act));
    // Why it failed is said in the cards at the top of the form: a user who
    // scrolled down to a field and pressed Save reads it there.
    for (OVMessageCard *card : std::as_const(_cardList))
        if (!card->lines().isEmpty()) {
            _scroll->ensureWidgetVisible(card);
            break;
        }
}

void OVRegisterEditorPage::followBusyCommand(CommandBase *command)
{
    const bool write = std::any_of(_writes.cbegin(), _writes.cend(), [command](const OVPageWrite &w) { return w.command == command; });
    if (write || !command->running())
        return;
    // A load or a new entry replaces what the fields show: what a save
    // stored before it is no longer what they show, nor what the notice of
    // an unknown outcome spoke of.
    if (OVWriteGuard *guard = saveGuard())
        guard->forgetStored();
    if (bannerTellsUnknownOutcome())
        hideBanner();
}

QList<QPointer<CommandBase>> OVRegisterEditorPage::writeCommands() const
{
    QList<QPointer<CommandBase>> out;
    for (const OVPageWrite &w : _writes)
        out << w.command;
    return out;
}

bool OVRegisterEditorPage::holdClose()
{
    QList<OVPageWrite> running;
    for (const OVPageWrite &w : std::as_const(_writes))
        if (w.command && w.command->running())
            running << w;
    if (running.isEmpty())
        return false;
    _leaveAfter = running;
    return true;
}

void OVRegisterEditorPage::leaveIfWritten()
{
    if (_leaveAfter.isEmpty())
        return;
    bool succeeded = true;
    for (const OVPageWrite &w : std::as_const(_leaveAfter)) {
        if (w.command && w.command->running())
            return;
        succeeded = succeeded && w.succeeded();
    }
    _leaveAfter.clear();
    // A failure keeps the page: what failed is said on it, and the typed
    // values stay for another try.
    if (succeeded)
        if (Navigator *nav = Navigator::of(this))
            nav->close(this);
}

QString OVRegisterEditorPage::bannerText() const
{
    if (!_banner)
        return QString();
    auto *label = _banner->findChild<QLabel *>(QStringLiteral("stripText"));
    return label ? label->text() : QString();
}

void OVRegisterEditorPage::showBanner(const QString &text, bool failure)
{
    hideBanner();
    _banner = ovMessageStrip(failure ? OVColors::error() : OVColors::primary(), Qt::white, QStringLiteral("warning"), text,
                             QStringLiteral("Κατάλαβα"), [this] { hideBanner(); }, _messages);
    static_cast<QVBoxLayout *>(_messages->layout())->insertWidget(0, _banner);
    showSaveNote();
}

void OVRegisterEditorPage::showOutcomeUnknown(const QString &text)
{
    hideBanner();
    _banner = ovMessageStrip(OVColors::tertiaryContainer(), OVColors::onSurface(), QStringLiteral("help_outline"), text,
                             QStringLiteral("Κατάλαβα"), [this] { hideBanner(); }, _messages);
    _banner->setObjectName(QStringLiteral("outcomeUnknown"));
    _bannerUnknown = true;
    static_cast<QVBoxLayout *>(_messages->layout())->insertWidget(0, _banner);
    // A new child of a shown page shows on a later turn of the event loop otherwise.
    _banner->show();
    showSaveNote();
}

void OVRegisterEditorPage::hideBanner()
{
    if (!_banner)
        return;
    _banner->hide();
    _banner->deleteLater();
    _banner = nullptr;
    _bannerUnknown = false;
    showSaveNote();
}

// After the current event: the page's cards and notes follow the same change
// that moved the save button, and may say the reason themselves.
void OVRegisterEditorPage::showSaveNoteLater()
{
    QMetaObject::invokeMethod(this, &OVRegisterEditorPage::showSaveNote, Qt::QueuedConnection);
}

void OVRegisterEditorPage::showSaveNote()
{
    const auto *toolbar = qobject_cast<OVEditorToolbar *>(_toolbar);
    const bool loadFailed = _loadFailure && !_loadFailure->isHidden();
    QString why;
    if (toolbar && toolbar->saveRefusal() && !toolbar->isBusy() && !loadFailed)
        why = *toolbar->saveRefusal();
    // Said once: a banner or a card that says it already is enough.
    const bool said = (_banner && bannerText().split(QLatin1Char('\n')).contains(why)) ||
                      std::any_of(_cardList.cbegin(), _cardList.cend(),
                                  [&why](const OVMessageCard *card) { return card->lines().contains(why); });
    if (said)
        why.clear();
    if (_saveNote && _saveNote->findChild<QLabel *>(QStringLiteral("stripText"))->text() == why)
        return;
    delete _saveNote;
    if (why.isEmpty())
        return;
    _saveNote = ovMessageStrip(OVColors::errorContainer(), OVColors::onErrorContainer(), QStringLiteral("block"), why,
                               QString(), {}, _messages);
    _saveNote->setObjectName(QStringLiteral("saveNote"));
    _messages->layout()->addWidget(_saveNote);
    // A new child of a shown page shows on a later turn of the event loop otherwise.
    _saveNote->show();
}

void OVRegisterEditorPage::setLoadFailure(const std::optional<Error> &error, const QString &lead,
                                          std::function<void()> retry)
{
    if (error && !_loadFailure) {
        const QString why = OVError::isUpgradeRequired(*error) ? Utils::kUpgradeText : OVError::userText(*error);
        _loadFailure = ovMessageStrip(OVColors::error(), OVColors::onError(), QStringLiteral("error_outline"),
                                      lead + QLatin1Char('\n') + why, QStringLiteral("Δοκιμάστε ξανά"), std::move(retry),
                                      _messages);
        _messages->layout()->addWidget(_loadFailure);
        // A layout shows a new child of a shown page only on a later turn of
        // the event loop; the note belongs to this one.
        _loadFailure->show();
    } else if (!error && _loadFailure) {
        _loadFailure->hide();
        _loadFailure->deleteLater();
    }
    showSaveNoteLater();
}

#include "moc_ov_register_editor_page.cpp"

/*
 * Shows filters as a one-row grid with an editor per filter, and carries their values between the
 * view model and the cells. A change of the reference data state runs rebuild, which shows a
 * loading indicator, an error with a retry, or a fresh row from buildRow. buildRow copies the
 * stored filter into the shared Filter objects and the editors; from then on user edits go through
 * setValue into those objects, and the view model gets them when apply runs. The date cell takes
 * typed or picked days, marks a text it can't accept, and keeps it for apply to refuse.
 */
#include "ui/core/ui/windows/list/ov_list_screen_filters.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/windows/list/ov_toolbar_button.h"
#include "ui/core/themes/ov_theme.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_text.h"
#include "ui/core/view_model/list_view_model.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"
#include "utils/date_reader.h"
#include "utils/utils.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// ---- OVFilterDateCell ------------------------------------------------------------

OVFilterDateCell::OVFilterDateCell(std::shared_ptr<DateFilter> filter, QWidget *parent)
    : QWidget(parent), _filter(std::move(filter)), _edit(new QLineEdit(this)), _button(new QToolButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(0);
    _edit->setFrame(false);
    _edit->setPlaceholderText(format());
    _edit->setMaxLength(10);
    row->addWidget(_edit, 1);
    _button->setAutoRaise(true);
    _button->setIcon(OVIcons::icon(QStringLiteral("calendar_today"), OVColors::primary(), 20));
    _button->setToolTip(QStringLiteral("Ημερολόγιο"));
    _button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(_button);
    // textEdited fires for typing but not for setText, so a value loaded by code is neither marked
    // nor reported.
    connect(_edit, &QLineEdit::textEdited, this, &OVFilterDateCell::onTyped);
    connect(_button, &QToolButton::clicked, this, [this] { pick(); });
}

QString OVFilterDateCell::format() const { return _filter ? _filter->dateFormat : QStringLiteral("dd/MM/yyyy"); }

QDate OVFilterDateCell::lastDate() const { return _filter ? _filter->lastDate.date() : Clock::now().date(); }

QString OVFilterDateCell::text() const { return _edit->text(); }

// Clears the mark without judging the new text; refusal reads the text itself, so apply still
// checks a date that was loaded by code.
void OVFilterDateCell::setText(const QString &text)
{
    _edit->setText(text);
    setMarked(QString());
}

QString OVFilterDateCell::refusal() const
{
    return DateReader::readTypedDay(_edit->text(), QDate(), lastDate()).refusal;
}

// Reports an empty text whenever no day can be read, so an unfinished date drops the filter's
// earlier value while the cell keeps what was typed. That is why apply asks refusal before it
// sends anything.
void OVFilterDateCell::onTyped()
{
    const DateReader::TypedDay typed = DateReader::readTypedDay(_edit->text(), QDate(), lastDate());
    setMarked(typed.refusal);
    // The typed text stays as typed; the day goes in the filter's pattern.
    Q_EMIT edited(typed.day ? typed.day->toString(format()) : QString());
}

void OVFilterDateCell::setMarked(const QString &refusal)
{
    // Set before the early return, because the reason may change while the mark stays. The return
    // then spares a new style sheet at each keystroke.
    setToolTip(refusal);
    const bool marked = !refusal.isEmpty();
    if (_marked == marked)
        return;
    _marked = marked;
    // Red text on a light red ground over a red line, as a field in error.
    const QColor red = OVColors::error();
    _edit->setStyleSheet(marked ? QStringLiteral("QLineEdit { color: %1; background: rgba(%2, %3, %4, 24); border: none;"
                                                 " border-bottom: 2px solid %1; }")
                                      .arg(red.name())
                                      .arg(red.red())
                                      .arg(red.green())
                                      .arg(red.blue())
                                : QString());
}

// Opens on the typed day, else on the filter's default, else on the last day, and moves a later
// start back to the last day: with a last day of 10 June and a default of 15 June it opens on 10
// June. The cell may be gone when the calendar returns, so self is checked before setText, which
// also clears the mark; the signal then passes the pick on in the filter's pattern.
QCoro::Task<> OVFilterDateCell::pick()
{
    QPointer<OVFilterDateCell> self(this);
    const QString pattern = format();
    const QDate last = lastDate();
    QDate initial = DateReader::readTypedDay(_edit->text()).day.value_or(QDate());
    if (!initial.isValid())
        initial = _filter ? _filter->defaultValue.date() : last;
    if (initial > last)
        initial = last;
    const std::optional<QDate> picked = co_await OVPickers::pickDate(this, initial, QDate(1900, 1, 1), last);
    if (!self || !picked)
        co_return;
    const QString text = picked->toString(pattern);
    setText(text);
    Q_EMIT edited(text);
}

// ---- OVListScreenFilters ---------------------------------------------------------

OVListScreenFilters::OVListScreenFilters(ListViewModel *viewModel, FilterList filters, QWidget *parent)
    : QWidget(parent), _vm(viewModel), _filters(std::move(filters)), _grid(new QTableWidget(this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 8, 0);
    auto *title = new ui::OVText(QStringLiteral("Φίλτρα"));
    QFont tf = title->font();
    tf.setWeight(QFont::Medium);
    title->setFont(tf);
    header->addWidget(title);
    // Beside the heading, so a word costs the strip no height: a short page
    // keeps its toolbar in view.
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("ovFiltersMessage"));
    _message->setTextFormat(Qt::PlainText);
    // An ignored width hint lets a long message be cut instead of widening the strip.
    _message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _message->setContentsMargins(16, 0, 8, 0);
    _message->setStyleSheet(QStringLiteral("color: %1;").arg(OVColors::error().name()));
    header->addWidget(_message, 1);
    _apply = ovToolbarButton(QStringLiteral("filter_alt"), QStringLiteral("Εφαρμογή φίλτρων"), this);
    _reset = ovToolbarButton(QStringLiteral("delete"), QStringLiteral("Διαγραφή φίλτρων"), this);
    header->addWidget(_apply);
    header->addWidget(_reset);
    col->addLayout(header);

    _grid->setFixedHeight(kBoxHeight);
    // The columns must exist before the labels are set, as labels beyond the column count are
    // dropped.
    _grid->setColumnCount(int(_filters.size()));
    QStringList labels;
    for (const auto &f : std::as_const(_filters))
        labels << f->label;
    _grid->setHorizontalHeaderLabels(labels);
    _grid->verticalHeader()->hide();
    _grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _grid->verticalHeader()->setDefaultSectionSize(kBoxHeight - 44);
    QHeaderView *h = _grid->horizontalHeader();
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setContextMenuPolicy(Qt::NoContextMenu);
    h->setFixedHeight(40);
    QFont hf = h->font();
    hf.setWeight(QFont::Medium);
    h->setFont(hf);
    for (int c = 0; c < _filters.size(); ++c)
        h->resizeSection(c, int(std::ceil(Utils::calculateColumnWidth(_filters[c]->label))));
    _grid->setSelectionMode(QAbstractItemView::NoSelection);
    _grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _grid->setContextMenuPolicy(Qt::NoContextMenu);
    _grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid->setStyleSheet(QStringLiteral(
        "QTableWidget { border: 1px solid #C3C7CF; gridline-color: #E0E3EA; background: %1; }"
        "QHeaderView::section { background: %1; border: none; border-bottom: 1px solid #C3C7CF;"
        " border-right: 1px solid #E0E3EA; padding: 6px 8px; color: %2; }")
                             .arg(OVColors::surface().name(), OVColors::onSurface().name()));
    _overlay = new OVViewportOverlay(_grid->viewport());
    col->addWidget(_grid);

    connect(_apply, &QPushButton::clicked, this, &OVListScreenFilters::apply);
    connect(_reset, &QPushButton::clicked, this, &OVListScreenFilters::reset);
    if (_vm)
        connect(_vm, &ListViewModel::refDataStateChanged, this, &OVListScreenFilters::rebuild);
    rebuild();
}

// Loading and error empty the grid, which removes the editors, so cellEditor gives null then. The
// idle state builds them anew from the stored filter, so edits not yet applied are lost at a state
// change. A missing view model counts as idle and leaves a row without editors.
void OVListScreenFilters::rebuild()
{
    const RefDataState state = _vm ? _vm->refDataState() : RefDataState::idle;
    switch (state) {
    case RefDataState::loading:
        _grid->setRowCount(0);
        _overlay->set(new OVLoadingIndicator);
        break;
    case RefDataState::error: {
        _grid->setRowCount(0);
        // The retry may run after the view model is gone, so it holds a guarded pointer and does
        // nothing then.
        QPointer<ListViewModel> vm = _vm;
        auto retry = [vm] {
            if (vm)
                vm->refreshList();
        };
        _overlay->set(_vm && _vm->lastError() ? new OVError(*_vm->lastError(), retry) : new OVError(QString(), retry));
        break;
    }
    case RefDataState::idle:
        _overlay->set(nullptr);
        buildRow();
        break;
    }
}

namespace {

// The stored value of a filter key in the map under "Filter", as text; nothing
// when absent or null.
std::optional<QString> storedValue(const Json &filterMap, const QString &key)
{
    const Json *inner = json::find(filterMap, "Filter");
    if (!inner)
        return std::nullopt;
    const Json *v = json::find(*inner, key.toStdString());
    if (!v)
        return std::nullopt;
    return json::textForm(*v);
}

} // namespace

void OVListScreenFilters::buildRow()
{
    // Going through zero rows removes the old cell widgets, with their connections, before new
    // ones are made.
    _grid->setRowCount(0);
    _grid->setRowCount(1);
    if (!_vm)
        return;
    for (const auto &f : std::as_const(_filters))
        if (f->kind() == Filter::Kind::Select) {
            auto sf = std::static_pointer_cast<SelectFilter>(f);
            // The items must be fetched before the editors below are made, which fill their
            // drop-downs from them.
            sf->items = _vm->getRefDataItems(sf->refDataKey);
        }

    const std::shared_ptr<Json> map = _vm->filter();
    // Sets two things per filter: shown, the text for the editor, and f->value, what apply hands
    // over. The key tests come before the kind tests, so those two filters are handled their own
    // way whatever their kind. An absent and an empty stored value both mean no filter.
    for (int c = 0; c < _filters.size(); ++c) {
        const auto &f = _filters[c];
        const std::optional<QString> stored = map ? storedValue(*map, f->key) : std::nullopt;
        QString shown;
        if (!stored || stored->isEmpty()) {
            f->value = std::nullopt;
        } else if (f->key == u"NameLike") {
            // The module appends "%" for a starts-with match; the user never typed it.
            shown = stored->left(stored->size() - 1);
            // Here the value is the shown text: a stored "Παπ%" puts "Παπ" in both, while the
            // branches below keep the stored form as the value.
            f->value = shown;
        } else if (f->key == u"IncludeDeleted") {
            shown = _vm->getRefDataDescription(QStringLiteral("IncludeDeleted"), *stored);
            f->value = stored;
        } else if (f->kind() == Filter::Kind::Select) {
            shown = _vm->getRefDataDescription(std::static_pointer_cast<SelectFilter>(f)->refDataKey, *stored);
            // The cell shows the description but the value stays the stored one; once the user
            // chooses an entry, setValue puts that entry's text there instead.
            f->value = stored;
        } else if (f->kind() == Filter::Kind::Date && stored->contains(QLatin1Char('-'))) {
            // "2024-03-05T00:00:00" is cut to "2024-03-05" for display, while the value keeps the
            // full text. A stored date without "-" falls to the last branch and is shown as it is.
            shown = Utils::toUIDate(stored->left(10));
            f->value = stored;
        } else {
            shown = *stored;
            f->value = stored;
        }

        QWidget *editor = nullptr;
        switch (f->kind()) {
        case Filter::Kind::Select: {
            auto *dd = new OVDropdown;
            QList<OVDropdownEntry> entries;
            const auto sf = std::static_pointer_cast<SelectFilter>(f);
            for (const QString &item : sf->items.value_or(QStringList()))
                entries.append(OVDropdownEntry{item, item.toLower(), {}});
            dd->setEntries(entries);
            if (!shown.isEmpty()) {
                int found = -1;
                for (int i = 0; i < entries.size() && found < 0; ++i)
                    if (entries[i].text == shown)
                        found = i;
                // A stored value whose description is not in the list is still shown, as a custom
                // selection, so an active filter doesn't look unset.
                if (found >= 0)
                    dd->setSelectedIndex(found);
                else
                    dd->setCustomSelection(shown);
            }
            // A negative index is passed on as an empty text, which setValue turns into no filter.
            connect(dd, &OVDropdown::chosen, this, [this, c, dd](int index) {
                setValue(c, index >= 0 ? dd->entries().value(index).text : QString());
            });
            editor = dd;
            break;
        }
        case Filter::Kind::Date: {
            auto *cell = new OVFilterDateCell(std::static_pointer_cast<DateFilter>(f));
            cell->setText(shown);
            connect(cell, &OVFilterDateCell::edited, this, [this, c](const QString &t) { setValue(c, t); });
            editor = cell;
            break;
        }
        case Filter::Kind::Text:
        case Filter::Kind::DateTime: {
            auto *edit = new QLineEdit;
            edit->setFrame(false);
            edit->setText(shown);
            edit->setTextMargins(4, 0, 4, 0);
            connect(edit, &QLineEdit::textEdited, this, [this, c](const QString &t) { setValue(c, t); });
            editor = edit;
            break;
        }
        }
        editor->setAccessibleName(f->label);
        // The table takes ownership; the editors were made without a parent.
        _grid->setCellWidget(0, c, editor);
    }
}

void OVListScreenFilters::setValue(int column, const QString &text)
{
    say(QString());
    if (column < 0 || column >= _filters.size())
        return;
    // A cleared cell means "no filter", not an empty text.
    _filters[column]->value = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QWidget *OVListScreenFilters::cellEditor(int column) const
{
    return _grid->rowCount() > 0 ? _grid->cellWidget(0, column) : nullptr;
}

QString OVListScreenFilters::cellText(int column) const
{
    QWidget *w = cellEditor(column);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *d = qobject_cast<OVDropdown *>(w))
        return d->selectedText();
    if (auto *dc = qobject_cast<OVFilterDateCell *>(w))
        return dc->text();
    return QString();
}

// Stops at the first date cell that refuses its text, names the column, puts the focus there and
// sends nothing. Other editors fail the cast and cellEditor is null without a row, so those
// columns pass unchecked.
void OVListScreenFilters::apply()
{
    // A date the cell cannot read is never dropped from the filter unsaid.
    for (int c = 0; c < _filters.size(); ++c) {
        auto *cell = qobject_cast<OVFilterDateCell *>(cellEditor(c));
        if (const QString why = cell ? cell->refusal() : QString(); !why.isEmpty()) {
            say(QStringLiteral("%1: %2").arg(_filters[c]->label, why));
            cell->lineEdit()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    say(QString());
    if (_vm)
        _vm->applyFilter(_filters);
}

void OVListScreenFilters::say(const QString &text)
{
    _message->setText(text);
    // A narrow window cuts the line; the whole is in its tip.
    _message->setToolTip(text);
}

// Clears the values and the editors itself, so a date cell that refused its text is emptied too.
// The view model's filter is reset before the list is refreshed, so the refresh starts from the
// reset filter; without a view model just the strip is cleared.
void OVListScreenFilters::reset()
{
    say(QString());
    for (const auto &f : std::as_const(_filters))
        f->value = std::nullopt;
    for (int c = 0; c < _filters.size(); ++c) {
        QWidget *w = cellEditor(c);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *d = qobject_cast<OVDropdown *>(w))
            d->setSelectedIndex(-1);
        else if (auto *dc = qobject_cast<OVFilterDateCell *>(w))
            dc->setText(QString());
    }
    if (!_vm)
        return;
    _vm->resetFilter();
    _vm->refreshList();
}

#include "moc_ov_list_screen_filters.cpp"

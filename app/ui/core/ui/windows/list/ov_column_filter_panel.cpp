/*
 * Shows one line per filter row, with a text or date cell and, for Select rows, a dropdown beside
 * it. The rows are shared objects: user input writes into their value, and applying hands the same
 * list to the view model. In the other direction, the view model's stored filter map is read back
 * into rows, cells and selections whenever the panel opens, is reset, or gets new filters or
 * another view model. A dropdown choice is held apart from the cell text, and the two are merged
 * just before applying.
 */
#include "ui/core/ui/windows/list/ov_column_filter_panel.h"

#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/view_model/list_view_model.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "utils/utils.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The stored value of a key in the filter map's "Filter", "" when absent or null.
QString columnPanelStoredValue(const std::shared_ptr<Json> &filter, const QString &key)
{
    if (!filter)
        return QString();
    const Json *inner = json::find(*filter, "Filter");
    if (!inner)
        return QString();
    return json::textFormOf(*inner, key.toStdString());
}

// Trims first, so " abc " gives "abc" and a text of spaces alone counts as no filter value.
std::optional<QString> columnPanelNonBlank(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

OVColumnFilterPanel::OVColumnFilterPanel(ListViewModel *viewModel, FilterList filters, OVColumnFilterPanelOptions options,
                                         QWidget *parent)
    : QWidget(parent), _vm(viewModel), _filters(std::move(filters)), _options(std::move(options)),
      _frame(new OVFilterPanelFrame(_options.elementKey, this))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(_frame);
    connect(_frame, &OVFilterPanelFrame::toggleRequested, this, &OVColumnFilterPanel::toggle);
    connect(_frame, &OVFilterPanelFrame::applyRequested, this, &OVColumnFilterPanel::apply);
    connect(_frame, &OVFilterPanelFrame::resetRequested, this, &OVColumnFilterPanel::reset);
    // The lines must exist before setViewModel, which ends in syncControllers and fills the cells
    // created here.
    buildLines();
    setViewModel(viewModel);
    setInitiallyExpanded(_options.initiallyExpanded);
}

OVColumnFilterPanel::~OVColumnFilterPanel() = default;

void OVColumnFilterPanel::setInitiallyExpanded(bool expanded)
{
    // A panel that starts open fills the page's space; one opened above the
    // grid keeps its lines short.
    _frame->setFill(expanded);
    setExpanded(expanded, false);
}

// Values already set in the given rows do not survive: syncControllers overwrites each one with
// what the view model has stored for its key, or with nothing.
void OVColumnFilterPanel::setFilters(FilterList filters)
{
    _filters = std::move(filters);
    buildLines();
    syncControllers();
}

void OVColumnFilterPanel::setViewModel(ListViewModel *viewModel)
{
    // Drops the link to the previous view model, whose changes would otherwise keep refilling the
    // dropdowns. A change refreshes only the dropdown items, so text being typed stays untouched.
    disconnect(_vmChanged);
    _vm = viewModel;
    if (_vm)
        _vmChanged = connect(_vm, &ListViewModel::changed, this, &OVColumnFilterPanel::refreshItems);
    syncControllers();
}

void OVColumnFilterPanel::setExpanded(bool expanded, bool notify)
{
    _expanded = expanded;
    _frame->setExpanded(expanded);
    if (notify && _options.onExpandedChanged)
        _options.onExpandedChanged(expanded);
}

void OVColumnFilterPanel::buildLines()
{
    _frame->clearLines();
    // The maps are emptied together with the lines so that no lookup returns a cell of the earlier
    // rows. They are indexed by key, so two rows with the same key would share the later one's
    // cell.
    _texts.clear();
    _dates.clear();
    _dropdowns.clear();
    _selections.clear();
    for (const auto &row : std::as_const(_filters)) {
        QWidget *textCell = nullptr;
        OVDropdown *dropdown = nullptr;
        if (row->kind() == Filter::Kind::Date) {
            auto *cell = new OVPanelDateCell;
            // The lambda holds its own shared pointer to the row, so the row outlives a
            // replacement of _filters while this connection exists.
            connect(cell, &OVPanelDateCell::edited, this, [row](const QString &text) { row->value = columnPanelNonBlank(text); });
            connect(cell, &OVPanelDateCell::returnPressed, this, &OVColumnFilterPanel::apply);
            _dates.insert(row->key, cell);
            textCell = cell;
        } else {
            auto *edit = new QLineEdit;
            edit->setClearButtonEnabled(false);
            // textEdited fires for user input but not for setText, so filling the cell in
            // syncControllers does not run onTextEdited and clear the selection just loaded.
            connect(edit, &QLineEdit::textEdited, this, [this, row](const QString &text) { onTextEdited(row, text); });
            connect(edit, &QLineEdit::returnPressed, this, &OVColumnFilterPanel::apply);
            _texts.insert(row->key, edit);
            textCell = edit;
        }
        if (row->kind() == Filter::Kind::Select) {
            dropdown = new OVDropdown;
            connect(dropdown, &OVDropdown::chosen, this, [this, row](int index) { onChosen(row, index); });
            _dropdowns.insert(row->key, dropdown);
        }
        textCell->setObjectName(_options.elementKey + QStringLiteral("_filter_text_") + row->key);
        _frame->addLine(row->label, textCell, dropdown);
    }
}

// Blank text empties the row's value but leaves a selection standing, which commitPendingInputs
// can then fall back on.
void OVColumnFilterPanel::onTextEdited(const std::shared_ptr<Filter> &row, const QString &text)
{
    row->value = columnPanelNonBlank(text);
    if (row->kind() == Filter::Kind::Select && row->value) {
        // Typed text replaces a choice made before it.
        _selections.insert(row->key, std::nullopt);
        if (OVDropdown *dd = _dropdowns.value(row->key))
            dd->setSelectedIndex(-1);
    }
}

// Keeps the entry's text rather than its index. An index out of range, such as -1, clears both the
// selection and the row's value.
void OVColumnFilterPanel::onChosen(const std::shared_ptr<Filter> &row, int index)
{
    OVDropdown *dd = _dropdowns.value(row->key);
    const std::optional<QString> chosen =
        dd && index >= 0 && index < dd->entries().size() ? std::optional<QString>(dd->entries()[index].text) : std::nullopt;
    _selections.insert(row->key, chosen);
    row->value = chosen;
}

// Gives a description only when the reference list offers it as an item; otherwise the caller
// shows the stored value as text. The kind is tested first because the cast below is valid only
// for Select rows.
std::optional<QString> OVColumnFilterPanel::selectedDescription(const Filter &row, const QString &value)
{
    if (row.kind() != Filter::Kind::Select || value.isEmpty() || !_vm)
        return std::nullopt;
    const QString refKey = static_cast<const SelectFilter &>(row).refDataKey;
    const QString d = _vm->getRefDataDescription(refKey, value);
    if (d.isEmpty() || !_vm->getRefDataItems(refKey).contains(d))
        return std::nullopt;
    return d;
}

// A selected value leaves the cell empty, since the dropdown shows it. For a server date key,
// "2024-03-05T00:00:00" is cut to "2024-03-05" before conversion; for a like field, "%abc%"
// becomes "abc".
QString OVColumnFilterPanel::displayValue(const Filter &row, const QString &value, bool hasSelection) const
{
    if (value.isEmpty() || hasSelection)
        return QString();
    if (_options.serverDateKeys.contains(row.key) && value.contains(QLatin1Char('-')) && value.size() >= 10)
        return Utils::toUIDate(value.left(10));
    if (_options.supportsLikeField && _options.supportsLikeField(row.key)) {
        QString bare = value;
        return bare.remove(QLatin1Char('%'));
    }
    return value;
}

void OVColumnFilterPanel::syncControllers()
{
    const std::shared_ptr<Json> filter = _vm ? _vm->filter() : nullptr;
    for (const auto &row : std::as_const(_filters)) {
        const QString v = columnPanelStoredValue(filter, row->key);
        // The row keeps the stored form, while the cell may show a converted one;
        // commitPendingInputs later replaces the former with the latter.
        row->value = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
        const std::optional<QString> selection = selectedDescription(*row, v);
        _selections.insert(row->key, selection);
        const QString shown = displayValue(*row, v, selection.has_value());
        // Setting an unchanged text would still move the cursor and clear the undo history.
        if (QLineEdit *edit = _texts.value(row->key); edit && edit->text() != shown)
            edit->setText(shown);
        if (OVPanelDateCell *cell = _dates.value(row->key))
            cell->setText(shown);
    }
    refreshItems();
}

void OVColumnFilterPanel::refreshItems()
{
    if (!_vm)
        return;
    for (const auto &row : std::as_const(_filters)) {
        OVDropdown *dd = _dropdowns.value(row->key);
        if (!dd)
            continue;
        // The cast holds because buildLines registers dropdowns for Select rows only.
        const QString refKey = std::static_pointer_cast<SelectFilter>(row)->refDataKey;
        OVFilterPanelFrame::fillDropdown(dd, _vm->getRefDataItems(refKey), _selections.value(row->key).value_or(QString()));
    }
}

// Cell text comes first, and the selection counts only when that text is blank. With an empty cell
// and "Open" selected, the value becomes "Open"; with neither, it becomes empty.
void OVColumnFilterPanel::commitPendingInputs()
{
    for (const auto &row : std::as_const(_filters)) {
        QString text;
        if (QLineEdit *edit = _texts.value(row->key))
            text = edit->text();
        else if (OVPanelDateCell *cell = _dates.value(row->key))
            text = cell->text();
        std::optional<QString> value = columnPanelNonBlank(text);
        if (!value) {
            const std::optional<QString> selection = _selections.value(row->key);
            if (selection && !selection->isEmpty())
                value = selection;
        }
        row->value = value;
    }
}

void OVColumnFilterPanel::toggle()
{
    const bool opening = !_expanded;
    // Input left unapplied when the panel was closed is replaced here by the view model's stored
    // values.
    if (opening)
        syncControllers();
    setExpanded(opening, true);
}

void OVColumnFilterPanel::apply()
{
    // Must precede applyFilter, which receives the rows and so needs their values up to date.
    commitPendingInputs();
    if (_vm)
        _vm->applyFilter(_filters);
    setExpanded(false, true);
}

void OVColumnFilterPanel::reset()
{
    if (!_vm)
        return;
    _vm->resetFilter();
    // Has to follow resetFilter, because it reads the view model's filter as it stands at this
    // moment. The panel stays open or closed as it was.
    syncControllers();
    _vm->refreshList();
}

#include "moc_ov_column_filter_panel.cpp"

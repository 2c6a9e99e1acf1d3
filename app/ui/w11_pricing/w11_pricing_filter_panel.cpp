/*
 * Shows a register's filter rows as lines of text, date and drop-down cells and writes the user's
 * input back into the rows. syncControllers carries the view model's stored filter into rows and
 * cells; commitPendingInputs carries the cells into the rows just before apply hands them over.
 * _selections remembers by row key the description chosen in a drop-down, which is shown there and
 * not in the text cell. The cells must exist before they are synced, so buildLines comes first
 * whenever the rows change.
 */
#include "ui/w11_pricing/w11_pricing_filter_panel.h"

#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/view_model/list_view_model.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "utils/utils.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The stored value of a key in the filter map's "Filter", "" when absent or null.
QString w11PanelStoredValue(const std::shared_ptr<Json> &filter, const QString &key)
{
    if (!filter)
        return QString();
    const Json *inner = json::find(*filter, "Filter");
    if (!inner)
        return QString();
    return json::textFormOf(*inner, key.toStdString());
}

// Blank input becomes no value at all, so a row holding only spaces counts as unset.
std::optional<QString> w11PanelNonBlank(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

W11PricingFilterPanel::W11PricingFilterPanel(ListViewModel *viewModel, FilterList filters, LikeTest supportsLikeField,
                                             bool initiallyExpanded, ExpandedChanged onExpandedChanged, QWidget *parent)
    : QWidget(parent), _vm(viewModel), _filters(std::move(filters)), _supportsLike(std::move(supportsLikeField)),
      _onExpandedChanged(std::move(onExpandedChanged)), _frame(new OVFilterPanelFrame(QStringLiteral("w11"), this))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(_frame);
    connect(_frame, &OVFilterPanelFrame::toggleRequested, this, &W11PricingFilterPanel::toggle);
    connect(_frame, &OVFilterPanelFrame::applyRequested, this, &W11PricingFilterPanel::apply);
    connect(_frame, &OVFilterPanelFrame::resetRequested, this, &W11PricingFilterPanel::reset);
    // The lines are built before the view model is set, because setViewModel fills the cells. The
    // initial expansion is set without notifying, so the callback does not run during
    // construction.
    buildLines();
    setViewModel(viewModel);
    setInitiallyExpanded(initiallyExpanded);
}

W11PricingFilterPanel::~W11PricingFilterPanel() = default;

void W11PricingFilterPanel::setInitiallyExpanded(bool expanded)
{
    // A panel that starts open fills the page's space; one opened above the
    // grid keeps its lines short.
    _frame->setFill(expanded);
    setExpanded(expanded, false);
}

void W11PricingFilterPanel::setFilters(FilterList filters)
{
    _filters = std::move(filters);
    buildLines();
    // The new cells start empty, so the stored filter has to be written into them again.
    syncControllers();
}

void W11PricingFilterPanel::setViewModel(ListViewModel *viewModel)
{
    // Without this the former view model would go on refreshing the drop-downs of a panel that now
    // shows another one. On the first call there is no connection yet and nothing happens.
    disconnect(_vmChanged);
    _vm = viewModel;
    if (_vm)
        _vmChanged = connect(_vm, &ListViewModel::changed, this, &W11PricingFilterPanel::refreshItems);
    syncControllers();
}

void W11PricingFilterPanel::setExpanded(bool expanded, bool notify)
{
    _expanded = expanded;
    _frame->setExpanded(expanded);
    if (notify && _onExpandedChanged)
        _onExpandedChanged(expanded);
}

void W11PricingFilterPanel::buildLines()
{
    _frame->clearLines();
    // The maps point at the cells of the former rows, so they are emptied along with the lines.
    _texts.clear();
    _dates.clear();
    _dropdowns.clear();
    _selections.clear();
    for (const auto &row : std::as_const(_filters)) {
        QWidget *textCell = nullptr;
        OVDropdown *dropdown = nullptr;
        if (row->kind() == Filter::Kind::Date) {
            auto *cell = new OVPanelDateCell;
            // The lambda holds its own shared pointer to the row, so the row stays valid even
            // after _filters is replaced.
            connect(cell, &OVPanelDateCell::edited, this, [row](const QString &text) { row->value = w11PanelNonBlank(text); });
            connect(cell, &OVPanelDateCell::returnPressed, this, &W11PricingFilterPanel::apply);
            _dates.insert(row->key, cell);
            textCell = cell;
        } else {
            auto *edit = new QLineEdit;
            edit->setClearButtonEnabled(false);
            // textEdited is emitted for the user's edits only, not for setText, so syncControllers
            // can fill the cell without dropping the selection.
            connect(edit, &QLineEdit::textEdited, this, [this, row](const QString &text) { onTextEdited(row, text); });
            connect(edit, &QLineEdit::returnPressed, this, &W11PricingFilterPanel::apply);
            _texts.insert(row->key, edit);
            textCell = edit;
        }
        if (row->kind() == Filter::Kind::Select) {
            dropdown = new OVDropdown;
            connect(dropdown, &OVDropdown::chosen, this, [this, row](int index) { onChosen(row, index); });
            _dropdowns.insert(row->key, dropdown);
        }
        textCell->setObjectName(QStringLiteral("w11_filter_text_") + row->key);
        _frame->addLine(row->label, textCell, dropdown);
    }
}

void W11PricingFilterPanel::onTextEdited(const std::shared_ptr<Filter> &row, const QString &text)
{
    row->value = w11PanelNonBlank(text);
    if (row->kind() == Filter::Kind::Select && row->value) {
        // Typed text replaces a choice made before it.
        _selections.insert(row->key, std::nullopt);
        if (OVDropdown *dd = _dropdowns.value(row->key))
            dd->setSelectedIndex(-1);
    }
}

// An index outside the entries, such as -1, clears both the remembered choice and the row's value.
void W11PricingFilterPanel::onChosen(const std::shared_ptr<Filter> &row, int index)
{
    OVDropdown *dd = _dropdowns.value(row->key);
    const std::optional<QString> chosen =
        dd && index >= 0 && index < dd->entries().size() ? std::optional<QString>(dd->entries()[index].text) : std::nullopt;
    _selections.insert(row->key, chosen);
    row->value = chosen;
}

// Finds the description to select for a stored value, which may be a code or already a
// description. A result the drop-down does not offer gives nothing, and the value then appears as
// text. The kind is tested first because the cast below is valid only for select rows.
std::optional<QString> W11PricingFilterPanel::selectedDescription(const Filter &row, const QString &value)
{
    if (row.kind() != Filter::Kind::Select || value.isEmpty() || !_vm)
        return std::nullopt;
    const QString refKey = static_cast<const SelectFilter &>(row).refDataKey;
    const QString d = _vm->getRefDataDescription(refKey, value);
    if (d.isEmpty() || !_vm->getRefDataItems(refKey).contains(d))
        return std::nullopt;
    return d;
}

QString W11PricingFilterPanel::displayValue(const Filter &row, const QString &value, bool hasSelection) const
{
    // A selected value is already visible in the drop-down, so the text cell stays empty.
    if (value.isEmpty() || hasSelection)
        return QString();
    // Only the first ten characters count: "2024-03-05 10:30" is shown as the date 2024-03-05 in
    // the display format, without its time.
    if ((row.key == u"PricingDateFrom" || row.key == u"PricingDateTo") && value.contains(QLatin1Char('-')) &&
        value.size() >= 10)
        return Utils::toUIDate(value.left(10));
    if (_supportsLike && _supportsLike(row.key)) {
        QString bare = value;
        return bare.remove(QLatin1Char('%'));
    }
    return value;
}

void W11PricingFilterPanel::syncControllers()
{
    const std::shared_ptr<Json> filter = _vm ? _vm->filter() : nullptr;
    for (const auto &row : std::as_const(_filters)) {
        const QString v = w11PanelStoredValue(filter, row->key);
        // The row takes the value as stored, while the cell may show a shorter form: a LIKE value
        // "%Ann%" stays so in the row and reads "Ann" in the cell.
        row->value = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
        const std::optional<QString> selection = selectedDescription(*row, v);
        _selections.insert(row->key, selection);
        const QString shown = displayValue(*row, v, selection.has_value());
        // setText moves the cursor and clears the undo history even for an equal text, so an
        // unchanged cell is left alone.
        if (QLineEdit *edit = _texts.value(row->key); edit && edit->text() != shown)
            edit->setText(shown);
        if (OVPanelDateCell *cell = _dates.value(row->key))
            cell->setText(shown);
    }
    // Comes last because the drop-downs are filled with the selections recorded in the loop.
    refreshItems();
}

// Runs on each change of the view model, for instance when reference lists arrive. It touches only
// the drop-downs, so text being typed is kept.
void W11PricingFilterPanel::refreshItems()
{
    if (!_vm)
        return;
    for (const auto &row : std::as_const(_filters)) {
        OVDropdown *dd = _dropdowns.value(row->key);
        if (!dd)
            continue;
        // Only select rows get an entry in _dropdowns, so the cast is valid for every row that
        // reaches this line.
        const QString refKey = std::static_pointer_cast<SelectFilter>(row)->refDataKey;
        OVFilterPanelFrame::fillDropdown(dd, _vm->getRefDataItems(refKey), _selections.value(row->key).value_or(QString()));
    }
}

void W11PricingFilterPanel::commitPendingInputs()
{
    for (const auto &row : std::as_const(_filters)) {
        QString text;
        if (QLineEdit *edit = _texts.value(row->key))
            text = edit->text();
        else if (OVPanelDateCell *cell = _dates.value(row->key))
            text = cell->text();
        std::optional<QString> value = w11PanelNonBlank(text);
        // Text in the cell comes first and the remembered choice counts only when the cell is
        // blank: an empty cell with "A" selected gives "A".
        if (!value) {
            const std::optional<QString> selection = _selections.value(row->key);
            if (selection && !selection->isEmpty())
                value = selection;
        }
        row->value = value;
    }
}

void W11PricingFilterPanel::toggle()
{
    const bool opening = !_expanded;
    // Opening reads the stored filter again, so edits that were never applied are replaced by what
    // is in force.
    if (opening)
        syncControllers();
    setExpanded(opening, true);
}

void W11PricingFilterPanel::apply()
{
    // Must come before applyFilter, which reads the rows and not the cells. The panel closes
    // afterwards even when there is no view model.
    commitPendingInputs();
    if (_vm)
        _vm->applyFilter(_filters);
    setExpanded(false, true);
}

void W11PricingFilterPanel::reset()
{
    if (!_vm)
        return;
    // The order matters: the filter is reset, the cells then show the reset values, and the list
    // is loaded with them. Unlike apply, this leaves the panel open.
    _vm->resetFilter();
    syncControllers();
    _vm->refreshList();
}

#include "moc_w11_pricing_filter_panel.cpp"

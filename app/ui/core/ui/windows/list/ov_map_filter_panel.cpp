/*
 * Edits a source's filter as lines that pair a text or date cell with a drop-down. Values come in
 * through syncCells(), which fills the cells from the source, and go out through buildValues(),
 * which apply() hands back as one Json object. Within a line, text and choice exclude each other,
 * and text wins when both are present. The choices map holds the chosen descriptions, not codes,
 * and outlives any refill of the drop-downs. Edits stay in the panel until applied, and opening it
 * again reads the source afresh.
 */
#include "ui/core/ui/windows/list/ov_map_filter_panel.h"

#include "ui/core/ui/windows/list/ov_filter_panel_frame.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "utils/utils.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Empty room where a line has no cell: it takes the height of the line's
// other cell, so every line is as high as the column panel's.
QWidget *mapPanelEmptyCell() { return new QWidget; }

} // namespace

// Text that already holds a percent sign is kept as the user's own pattern: "abc" becomes "%abc%",
// while "abc%" stays as it is.
QString OVMapFilterSource::asLikeValue(const QString &text)
{
    return text.contains(QLatin1Char('%')) ? text : QStringLiteral("%") + text + QStringLiteral("%");
}

// The options parameter is moved from first, so everything after reads _options, which must
// therefore be declared before the frame. The lines are built before the source is set, because
// setSource() fills their cells. The initial state is set without notifying, as nobody toggled it.
OVMapFilterPanel::OVMapFilterPanel(OVMapFilterSource *source, OVMapFilterPanelOptions options, QWidget *parent)
    : QWidget(parent), _options(std::move(options)), _frame(new OVFilterPanelFrame(_options.elementKey, this))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(_frame);
    _frame->setLabelWidth(_options.labelWidth);
    _frame->setMaxLinesHeight(_options.maxLinesHeight);
    _frame->setFill(_options.fill);
    connect(_frame, &OVFilterPanelFrame::toggleRequested, this, &OVMapFilterPanel::toggle);
    connect(_frame, &OVFilterPanelFrame::applyRequested, this, &OVMapFilterPanel::apply);
    connect(_frame, &OVFilterPanelFrame::resetRequested, this, &OVMapFilterPanel::reset);
    buildLines();
    setSource(source);
    setExpanded(_options.initiallyExpanded, false);
}

OVMapFilterPanel::~OVMapFilterPanel() { disconnect(_sourceChanged); }

// Repeating the same value changes nothing, so a panel the user has since opened or closed keeps
// its state.
void OVMapFilterPanel::setInitiallyExpanded(bool expanded)
{
    if (expanded == _options.initiallyExpanded)
        return;
    _options.initiallyExpanded = expanded;
    setExpanded(expanded, false);
}

void OVMapFilterPanel::setSource(OVMapFilterSource *source)
{
    // The former source is disconnected first, so its changes no longer refill these drop-downs.
    disconnect(_sourceChanged);
    _source = source;
    _sourceObject = source ? source->filterSourceObject() : nullptr;
    if (hasSource())
        _sourceChanged = _source->connectFilterChanged(this, [this] { refreshDropdowns(); });
    syncCells();
}

// Only callers that pass notify report the change: toggle() and apply() do, the setup paths do
// not.
void OVMapFilterPanel::setExpanded(bool expanded, bool notify)
{
    _expanded = expanded;
    _frame->setExpanded(expanded);
    if (notify && _options.onExpandedChanged)
        _options.onExpandedChanged(expanded);
}

void OVMapFilterPanel::buildLines()
{
    for (const OVMapFilterRow &row : std::as_const(_options.rows)) {
        QWidget *textCell = makeTextCell(row);
        QWidget *dropdownCell = row.hasDropdown() ? makeDropdown(row) : mapPanelEmptyCell();
        _frame->addLine(row.label, textCell, dropdownCell);
    }
}

// Registers the cell under the row's key in either the date map or the text map, never both. That
// is why cellText() and setCellText() can simply try one after the other.
QWidget *OVMapFilterPanel::makeTextCell(const OVMapFilterRow &row)
{
    if (!row.hasText())
        return mapPanelEmptyCell();
    const QString name = _options.elementKey + QStringLiteral("_filter_text_") + row.key;
    if (row.isDate()) {
        auto *cell = new OVPanelDateCell;
        cell->setObjectName(name);
        connect(cell, &OVPanelDateCell::returnPressed, this, &OVMapFilterPanel::apply);
        _dates.insert(row.key, cell);
        return cell;
    }
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    connect(edit, &QLineEdit::textChanged, this, [this, row](const QString &text) { onTyped(row, text); });
    connect(edit, &QLineEdit::returnPressed, this, &OVMapFilterPanel::apply);
    _texts.insert(row.key, edit);
    return edit;
}

OVDropdown *OVMapFilterPanel::makeDropdown(const OVMapFilterRow &row)
{
    auto *dd = new OVDropdown;
    dd->setObjectName(_options.elementKey + QStringLiteral("_filter_dropdown_") + row.key);
    connect(dd, &OVDropdown::chosen, this, [this, row](int index) { onChosen(row, index); });
    _dropdowns.insert(row.key, dd);
    return dd;
}

QString OVMapFilterPanel::cellText(const QString &rowKey) const
{
    if (const QLineEdit *edit = _texts.value(rowKey))
        return edit->text();
    if (const OVPanelDateCell *cell = _dates.value(rowKey))
        return cell->text();
    return QString();
}

void OVMapFilterPanel::setCellText(const OVMapFilterRow &row, const QString &text)
{
    // An equal text is not set again, which keeps the cursor and the undo history.
    if (QLineEdit *edit = _texts.value(row.key); edit && edit->text() != text)
        edit->setText(text);
    if (OVPanelDateCell *cell = _dates.value(row.key))
        cell->setText(text);
}

void OVMapFilterPanel::onTyped(const OVMapFilterRow &row, const QString &text)
{
    // Typed text replaces a choice made before it.
    if (!row.hasDropdown() || text.trimmed().isEmpty())
        return;
    _choices.insert(row.key, std::nullopt);
    if (OVDropdown *dd = _dropdowns.value(row.key))
        dd->setSelectedIndex(-1);
}

// An index outside the entries is stored as no choice. An entry with empty text is stored too, but
// leaves the typed text alone and counts as no choice in buildValues().
void OVMapFilterPanel::onChosen(const OVMapFilterRow &row, int index)
{
    const OVDropdown *dd = _dropdowns.value(row.key);
    std::optional<QString> chosen;
    if (dd && index >= 0 && index < dd->entries().size())
        chosen = dd->entries()[index].text;
    // Set after clearing the text: clearing it would drop the choice.
    if (chosen && !chosen->isEmpty())
        setCellText(row, QString());
    _choices.insert(row.key, chosen);
}

// Overwrites every cell with the source's filter, dropping edits not yet applied. Without a source
// the texts are emptied.
void OVMapFilterPanel::syncCells()
{
    _choices.clear();
    for (const OVMapFilterRow &row : std::as_const(_options.rows)) {
        // The same test as in buildValues(), so a field is treated as a pattern both when shown
        // and when written.
        const bool like = row.likeMatch && _options.likeKeys.contains(row.textField);
        const QString text = row.hasText() && hasSource() ? _source->displayFilterText(row.textField, row.isDate(), like)
                                                          : QString();
        setCellText(row, text);
        std::optional<QString> choice;
        if (row.hasDropdown() && hasSource()) {
            const QString code = _source->getFilterValue(row.dropdownField);
            const QString description = code.isEmpty() ? QString() : _source->getRefDataDescription(row.lookupKey, code);
            // A code that has no description counts as no choice.
            if (!description.isEmpty())
                choice = description;
        }
        // Must follow setCellText(): setting a text there runs onTyped(), which clears the row's
        // choice.
        _choices.insert(row.key, choice);
    }
    refreshDropdowns();
}

// Also runs when the source reports a change. It refills the entries and selects again by
// description, leaving the text cells alone so that typing in progress survives.
void OVMapFilterPanel::refreshDropdowns()
{
    if (!hasSource())
        return;
    for (const OVMapFilterRow &row : std::as_const(_options.rows)) {
        OVDropdown *dd = _dropdowns.value(row.key);
        if (!dd)
            continue;
        OVFilterPanelFrame::fillDropdown(dd, _source->getRefDataItems(row.lookupKey),
                                         _choices.value(row.key).value_or(QString()));
    }
}

// Tries the typed date first. When the conversion throws, the stored filter value is returned, or
// the text itself if nothing is stored.
QString OVMapFilterPanel::dateValue(const OVMapFilterRow &row, const QString &text) const
{
    try {
        return Utils::formatStringDate(text);
    } catch (...) {
        // Only a stored filter gives a date cell another form: it goes back
        // as the filter held it.
        const QString stored = hasSource() ? _source->getFilterValue(row.textField) : QString();
        return stored.isEmpty() ? text : stored;
    }
}

// Writes every field of every row, with null for those that hold nothing, so old values are
// cleared as well. A line with text "abc" and a drop-down gives the text field "abc", or "%abc%"
// from the default wrapping if it is a pattern field, and the drop-down field null. With only a
// choice it is the reverse, the description being turned back into its code.
Json OVMapFilterPanel::buildValues() const
{
    Json values = Json::object();
    for (const OVMapFilterRow &row : std::as_const(_options.rows)) {
        const QString text = cellText(row.key).trimmed();
        const std::string textKey = row.textField.toStdString();
        const std::string dropdownKey = row.dropdownField.toStdString();
        const std::optional<QString> choice = _choices.value(row.key);
        if (row.hasText() && !text.isEmpty()) {
            QString value = text;
            if (row.isDate())
                value = dateValue(row, text);
            else if (row.likeMatch && _options.likeKeys.contains(row.textField))
                value = hasSource() ? _source->asLikeValue(text) : text;
            values[textKey] = value.toStdString();
            if (row.hasDropdown())
                values[dropdownKey] = nullptr;
        } else if (row.hasDropdown() && choice && !choice->isEmpty()) {
            const std::optional<QString> code =
                hasSource() ? _source->codeOfDescription(row.lookupKey, *choice) : std::nullopt;
            // A description without a code is written as an empty string, not null.
            values[dropdownKey] = code.value_or(QString()).toStdString();
            if (row.hasText())
                values[textKey] = nullptr;
        } else {
            if (row.hasText())
                values[textKey] = nullptr;
            if (row.hasDropdown())
                values[dropdownKey] = nullptr;
        }
    }
    return values;
}

void OVMapFilterPanel::toggle()
{
    const bool opening = !_expanded;
    // Only opening reads the source; closing leaves the cells as they are.
    if (opening)
        syncCells();
    setExpanded(opening, true);
}

// Without a source this only closes the panel.
void OVMapFilterPanel::apply()
{
    const Json values = buildValues();
    if (hasSource())
        _source->applyFilterValues(values);
    setExpanded(false, true);
}

// The order matters: the source resets its filter, the cells then show what it holds, and the list
// reloads last. Unlike apply(), this leaves the panel open.
void OVMapFilterPanel::reset()
{
    if (!hasSource())
        return;
    _source->resetFilter();
    syncCells();
    _source->refreshList();
}

#include "moc_ov_map_filter_panel.cpp"

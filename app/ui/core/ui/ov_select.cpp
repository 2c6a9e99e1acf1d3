/*
 * Maps between the page's Enum items and the positions of a dropdown. A choice by the user arrives
 * as an index and becomes the selected Enum; a choice by the page is looked up by value and
 * becomes an index. Entries are built in the order of _items, and the index is valid for both
 * lists because of that.
 */
#include "ui/core/ui/ov_select.h"

namespace ui {

OVSelect::OVSelect(const QString &title, QList<Enum> items, std::optional<Enum> selectedItem, bool required, QWidget *parent)
    : OVFieldFrame(parent), _dropdown(new OVDropdown(this))
{
    setOuterMargin(8);
    setRequired(required);
    if (title.isEmpty()) {
        setDecoration(Decoration::Outlined);
    } else {
        setCaption(title);
        setDecoration(Decoration::RoundedUnderline);
    }
    setEditor(_dropdown);
    connect(_dropdown, &OVDropdown::chosen, this, [this](int index) {
        if (index < 0)
            _selected.reset();
        else
            _selected = _items.at(index);
        valueChanged();
        Q_EMIT changed(_selected);
    });
    // Items go in first, because the selection is looked up among them.
    setItems(std::move(items));
    setSelectedItem(selectedItem);
}

void OVSelect::setItems(QList<Enum> items)
{
    _items = std::move(items);
    QList<OVDropdownEntry> entries;
    entries.reserve(_items.size());
    for (const Enum &e : _items) {
        const QString shown = e.description.value_or(QString());
        entries.append({shown, e.toString().toLower(), shown.toLower()});
    }
    _dropdown->setEntries(std::move(entries));
    showSelection();
}

void OVSelect::setSelectedItem(const std::optional<Enum> &item)
{
    const bool same = (!item && !_selected) || (item && _selected && *item == *_selected);
    // An equal choice is still looked up again while the dropdown shows no entry for it.
    if (same && (!item || _dropdown->selectedIndex() >= 0))
        return;
    _selected = item;
    showSelection();
}

// A choice that is not among the items clears the dropdown but stays in _selected, so a later
// setItems that brings it shows it. If two items have equal values, the first is shown.
void OVSelect::showSelection()
{
    // Items are the same when their values are equal.
    int found = -1;
    if (_selected && _selected->value) {
        for (int i = 0; i < _items.size() && found < 0; ++i)
            if (_items.at(i).value && *_items.at(i).value == *_selected->value)
                found = i;
    }
    _dropdown->setSelectedIndex(found);
    valueChanged();
}

QString OVSelect::validationError() const
{
    if (!isRequired())
        return {};
    // Nothing chosen, or an empty entry (no value, or an empty one).
    if (!_selected || _selected->valueText().isEmpty())
        return QStringLiteral("Υποχρεωτικό πεδίο");
    return {};
}

} // namespace ui

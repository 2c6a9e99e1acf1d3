/*
 * Keeps a dropdown and an optional text controller in step. The mode is fixed at construction by
 * which list of options is filled. A choice goes through onChosen() into the controller, and a
 * text set from outside comes back through selectFromHolder() to the dropdown; _writing is set
 * during the class's own writes so that they do not select again. In Enum mode the controller
 * receives the item's value text, while getSelectedItem() gives its description.
 */
#include "ui/core/widgets/ov_select.h"

#include <QLabel>

namespace widgets {

namespace {

// Only a string or a number counts as a value that can be matched; the tests run in this order so
// that a missing value is never dereferenced.
bool hasTextValue(const Enum &e) { return e.value && !e.value->is_null() && (e.value->is_string() || e.value->is_number()); }
} // namespace

OVSelect::OVSelect(TextController *controller, const QString &label, Options options, QWidget *parent)
    : OVFieldFrame(parent), _controller(controller), _options(std::move(options))
{
    // Enums win when both lists are filled.
    _mode = !_options.enums.isEmpty() ? Mode::Enum : !_options.items.isEmpty() ? Mode::Text : Mode::Empty;
    setCaption(label);
    setRequired(_options.required);
    setDecoration(Decoration::RoundedUnderline);

    if (_mode == Mode::Empty) {
        // A captioned field with nothing to choose.
        auto *empty = new QLabel(this);
        empty->setTextFormat(Qt::PlainText);
        empty->setMinimumHeight(26);
        empty->setEnabled(!_options.readOnly);
        setEditor(empty);
    } else {
        _dropdown = new OVDropdown(this);
        QList<OVDropdownEntry> entries;
        if (_mode == Mode::Enum) {
            entries.reserve(_options.enums.size());
            for (const Enum &e : _options.enums) {
                // A missing description shows as "null" and never matches a search.
                entries.append({e.description.value_or(QStringLiteral("null")),
                                e.description ? e.description->toLower() : QString(), {}});
            }
        } else {
            entries.reserve(_options.items.size());
            for (const QString &s : _options.items)
                entries.append({s, s.toLower(), {}});
        }
        // Entries stand in the order of the options, one for each: the dropdown's index is used
        // directly to look up enums and items.
        _dropdown->setEntries(std::move(entries));
        _dropdown->setEnabled(!_options.readOnly);
        setEditor(_dropdown);
        connect(_dropdown, &OVDropdown::chosen, this, &OVSelect::onChosen);
        // The controller may already hold a text, for which no change signal will come.
        selectFromHolder();
    }
    if (controller)
        connect(controller, &TextController::textChanged, this, [this] {
            // Only the new selection is skipped during the class's own writes; valueChanged() runs
            // for them too.
            if (!_writing)
                selectFromHolder();
            valueChanged();
        });
}

void OVSelect::selectFromHolder()
{
    if (!_dropdown)
        return;
    const QString t = _controller ? _controller->text() : QString();
    int found = -1;
    if (!t.isEmpty()) {
        if (_mode == Mode::Enum) {
            // The one item whose description or value equals the text; none when several do.
            int count = 0;
            for (int i = 0; i < _options.enums.size(); ++i) {
                const Enum &e = _options.enums.at(i);
                // An item that matches by both description and value counts once. Two items both
                // described "Other" give count 2 for the text "Other", so neither is selected.
                if ((e.description && *e.description == t) || (hasTextValue(e) && e.valueText() == t)) {
                    found = i;
                    ++count;
                }
            }
            if (count != 1)
                found = -1;
        } else {
            found = int(_options.items.indexOf(t));
        }
    }
    // In Enum mode an unmatched text clears the selection instead, though the controller keeps the
    // text.
    if (_mode == Mode::Text && found < 0 && !t.isEmpty())
        _dropdown->setCustomSelection(t); // a text that is not among the items still shows
    else
        _dropdown->setSelectedIndex(found);
}

void OVSelect::onChosen(int index)
{
    QString text;
    if (index >= 0)
        text = _mode == Mode::Enum ? _options.enums.at(index).valueText() : _options.items.at(index);
    // Without the flag, the write could lead back to selectFromHolder(), which drops the user's
    // choice when two enums share a value text.
    _writing = true;
    if (_controller)
        _controller->setText(text);
    _writing = false;
    valueChanged();
}

void OVSelect::setSelectedItem(const QString &item)
{
    if (_mode == Mode::Enum) {
        int found = -1;
        // Values are tried over the whole list before any description: for "B", an item with the
        // value text "B" wins over an earlier one described "B". Among equals the first is taken,
        // unlike in selectFromHolder().
        for (int i = 0; i < _options.enums.size() && found < 0; ++i)
            if (hasTextValue(_options.enums.at(i)) && _options.enums.at(i).valueText() == item)
                found = i;
        for (int i = 0; i < _options.enums.size() && found < 0; ++i)
            if (_options.enums.at(i).description == item)
                found = i;
        _writing = true;
        if (found >= 0 && hasTextValue(_options.enums.at(found))) {
            if (_controller)
                _controller->setText(_options.enums.at(found).valueText());
            if (_dropdown)
                _dropdown->setSelectedIndex(found);
        } else if (_controller) {
            _controller->setText(QString());
        }
        _writing = false;
        valueChanged();
        return;
    }
    // In Empty mode the call does nothing: no text is written and no change is reported.
    if (_mode == Mode::Text) {
        _writing = true;
        if (_controller)
            _controller->setText(item);
        _writing = false;
        if (_dropdown) {
            const int at = int(_options.items.indexOf(item));
            if (at < 0 && !item.isEmpty())
                _dropdown->setCustomSelection(item);
            else
                _dropdown->setSelectedIndex(at);
        }
        valueChanged();
    }
}

void OVSelect::setSelectedItem(const Enum &item)
{
    if (_mode != Mode::Enum || !hasTextValue(item))
        return;
    int found = -1;
    // Compares the stored values themselves, not their texts. With no match the index stays -1,
    // but the item's text is still written to the controller.
    for (int i = 0; i < _options.enums.size() && found < 0; ++i)
        if (hasTextValue(_options.enums.at(i)) && *_options.enums.at(i).value == *item.value)
            found = i;
    _writing = true;
    if (_controller)
        _controller->setText(item.valueText());
    _writing = false;
    if (_dropdown)
        _dropdown->setSelectedIndex(found);
    valueChanged();
}

// Does not call valueChanged() itself, unlike the setters; it runs only if the controller reports
// a changed text.
void OVSelect::clear()
{
    _writing = true;
    if (_controller)
        _controller->setText(QString());
    _writing = false;
    if (_dropdown)
        _dropdown->setSelectedIndex(-1);
}

// Nothing is returned only in Enum mode with no item selected. An item without a description gives
// an empty string, and the other modes give the controller's text, empty when there is no
// controller.
std::optional<QString> OVSelect::getSelectedItem() const
{
    if (_mode == Mode::Enum) {
        if (!_dropdown || _dropdown->selectedIndex() < 0)
            return std::nullopt;
        return _options.enums.at(_dropdown->selectedIndex()).description.value_or(QString());
    }
    return _controller ? _controller->text() : QString();
}

QString OVSelect::validationError() const
{
    if (!isRequired())
        return {};
    // Judged by the dropdown's selection and not by the controller's text, which may hold
    // something that matches no enum.
    const bool none = _mode == Mode::Empty || !_dropdown || !_dropdown->hasSelection();
    return none ? requiredText() : QString();
}

} // namespace widgets

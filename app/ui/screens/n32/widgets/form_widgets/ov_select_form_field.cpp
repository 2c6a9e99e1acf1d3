/*
 * Ties a drop-down to a controller that stores the chosen item's text, not its index. A choice
 * writes the text to the controller, and its textChanged signal makes showSelection work out the
 * index from the text again. New lists go through the same step, so the selection follows the text
 * when items move.
 */
#include "ui/screens/n32/widgets/form_widgets/ov_select_form_field.h"

#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/screens/n32/models/n32_records.h"

OVSelectFormField::OVSelectFormField(const QString &label, TextController *controller, bool required, QWidget *parent)
    : OVFieldFrame(parent), _controller(controller), _dropdown(new OVDropdown(this))
{
    setOuterMargin(8);
    setCaption(label);
    setRequired(required);
    setDecoration(Decoration::RoundedUnderline);
    setEditor(_dropdown);
    connect(controller, &TextController::textChanged, this, [this] { showSelection(); });
    connect(_dropdown, &OVDropdown::chosen, this, [this](int index) {
        if (_controller)
            _controller->setText(index >= 0 && index < _texts.size() ? _texts[index] : QString());
    });
}

void OVSelectFormField::setItems(const QStringList &texts, const QString &emptyText)
{
    // Owners call this on every refresh, so an unchanged list must leave the drop-down alone. A
    // drop-down still without entries is filled regardless.
    if (texts == _texts && emptyText == _emptyText && !_dropdown->entries().isEmpty())
        return;
    _texts = texts;
    _emptyText = emptyText;
    QList<OVDropdownEntry> entries;
    entries.reserve(texts.size());
    for (const QString &t : texts)
        entries.append(OVDropdownEntry{t, t.toLower(), QString()});
    _dropdown->setEntries(entries);
    showSelection();
}

std::optional<int> OVSelectFormField::selectionFor(const QString &text, const QStringList &texts)
{
    if (text.isEmpty() || texts.isEmpty())
        return std::nullopt;
    return n32NameMatch(texts, text);
}

void OVSelectFormField::showSelection()
{
    _selection = selectionFor(_controller ? _controller->text() : QString(), _texts);
    int shown = _selection.value_or(-1);
    // A text that matches no item is shown as the empty item where the list contains it; otherwise
    // indexOf gives -1 and no entry is selected. An unset _selection does not equal -1, so it
    // skips this step.
    if (_selection == -1)
        shown = int(_texts.indexOf(_emptyText));
    _dropdown->setSelectedIndex(shown);
    valueChanged();
}

std::optional<QString> OVSelectFormField::selectedText() const
{
    if (!_selection)
        return std::nullopt;
    // Index -1 must not reach _texts, so it is answered with the empty item's text.
    return *_selection >= 0 ? _texts[*_selection] : _emptyText;
}

QString OVSelectFormField::validationError() const
{
    // The empty item counts as a choice.
    return isRequired() && !_selection ? requiredText() : QString();
}

#include "moc_ov_select_form_field.cpp"

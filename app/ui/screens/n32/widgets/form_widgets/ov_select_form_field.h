#pragma once

#include "ui/core/widgets/ov_field_frame.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

class OVDropdown;
class TextController;

// The wizard's select: the kit's searchable drop-down over a list of display
// texts, bound to a controller that holds the chosen item's text. The shown
// item follows the controller's text by the rule the save looks keys up with
// (n32NameMatch), else the empty item; nothing while the text or the list is
// empty.
// Fed by makeSelectFormField from any item type and its display function.
class OVSelectFormField : public OVFieldFrame {
    Q_OBJECT
public:
    OVSelectFormField(const QString &label, TextController *controller, bool required, QWidget *parent = nullptr);

    // The items' texts and the empty item's text.
    void setItems(const QStringList &texts, const QString &emptyText);
    template <typename T, typename Display>
    void setItemsFrom(const QList<T> &items, const T &emptyItem, Display display)
    {
        QStringList texts;
        texts.reserve(items.size());
        for (const T &item : items)
            texts << display(item);
        setItems(texts, display(emptyItem));
    }

    // What the controller's text selects: an item's index, -1 for the empty
    // item, nothing for no selection.
    static std::optional<int> selectionFor(const QString &text, const QStringList &texts);
    // The text of what is shown as selected (the empty item's for -1).
    std::optional<QString> selectedText() const;
    OVDropdown *dropdown() const { return _dropdown; }
    TextController *controller() const { return _controller; }
    QString validationError() const override;

private:
    void showSelection();

    QPointer<TextController> _controller;
    OVDropdown *_dropdown;
    QStringList _texts;
    QString _emptyText;
    std::optional<int> _selection;
};

template <typename T, typename Display>
OVSelectFormField *makeSelectFormField(const QString &label, TextController *controller, bool enabled, bool required,
                                       const QList<T> &items, const T &emptyItem, Display display,
                                       QWidget *parent = nullptr)
{
    auto *field = new OVSelectFormField(label, controller, required, parent);
    field->setItemsFrom(items, emptyItem, display);
    field->setEnabled(enabled);
    return field;
}

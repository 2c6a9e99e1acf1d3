#pragma once

#include "models/enums/enum.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/text_controller.h"

#include <QStringList>

#include <optional>

namespace widgets {

struct OVSelectOptions {
    QList<Enum> enums;
    QStringList items;
    bool readOnly = false;
    bool required = false;
};

// The select of the forms: writes the chosen item into the caller's holder —
// an Enum's value (as text) in Enum mode, the text itself in text mode. Enum
// mode when enums is not empty, text mode when items is not empty, otherwise
// an empty field without a drop-down.
class OVSelect : public OVFieldFrame {
    Q_OBJECT
public:
    enum class Mode { Enum, Text, Empty };

    using Options = OVSelectOptions;

    OVSelect(TextController *controller, const QString &label, Options options = OVSelectOptions(), QWidget *parent = nullptr);

    Mode mode() const { return _mode; }

    // A text: in Enum mode the first item whose value, or failing that whose
    // description, equals it (an item without a value empties the holder); in
    // text mode the text itself, even when it is not among the items.
    void setSelectedItem(const QString &item);
    // An Enum (Enum mode only) with a value.
    void setSelectedItem(const Enum &item);
    void clear();
    // Enum mode: the selected item's description; otherwise the holder's text.
    std::optional<QString> getSelectedItem() const;

    // The drop-down, or null in an empty select.
    OVDropdown *dropdown() const { return _dropdown; }

    QString validationError() const override;

private:
    void selectFromHolder();
    void onChosen(int index);

    QPointer<TextController> _controller;
    Options _options;
    Mode _mode;
    OVDropdown *_dropdown = nullptr;
    bool _writing = false;
};

} // namespace widgets

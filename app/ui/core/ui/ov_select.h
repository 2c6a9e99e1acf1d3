#pragma once

#include "models/enums/enum.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_field_frame.h"

#include <optional>

namespace ui {

// The select of the detail editors: shows the Enum the page passes and
// reports the user's choice through changed() (nothing after the clear
// button). An empty title gives the outlined look. A search matches an item
// whose text form ("Enum(description: …, value: …)") or shown text contains
// the query, both in lower case.
class OVSelect : public OVFieldFrame {
    Q_OBJECT
public:
    OVSelect(const QString &title, QList<Enum> items, std::optional<Enum> selectedItem = std::nullopt,
             bool required = false, QWidget *parent = nullptr);

    void setItems(QList<Enum> items);
    // The page's current choice; takes effect when it differs from the last one.
    void setSelectedItem(const std::optional<Enum> &item);
    std::optional<Enum> selectedItem() const { return _selected; }

    OVDropdown *dropdown() const { return _dropdown; }
    QString validationError() const override;

Q_SIGNALS:
    void changed(const std::optional<Enum> &item);

private:
    void showSelection();

    QList<Enum> _items;
    std::optional<Enum> _selected;
    OVDropdown *_dropdown;
};

} // namespace ui

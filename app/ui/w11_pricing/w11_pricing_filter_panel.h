#pragma once

#include "models/filter.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ListViewModel;
class OVDropdown;
class OVFilterPanelFrame;
class OVPanelDateCell;
class QLineEdit;

// The expandable filter panel of the newer registers, bound to a page's
// Filter rows over any ListViewModel. Each register passes its own rows, its
// LIKE test and a callback told the panel's new open state; the panel writes
// the rows' values and hands them to the view model's applyFilter. Opening,
// "Καθαρισμός" and a new row list or view model read the stored filter again,
// so the panel always shows what was last applied or reset.
class W11PricingFilterPanel : public QWidget {
    Q_OBJECT
public:
    using LikeTest = std::function<bool(const QString &key)>;
    using ExpandedChanged = std::function<void(bool expanded)>;

    W11PricingFilterPanel(ListViewModel *viewModel, FilterList filters, LikeTest supportsLikeField,
                          bool initiallyExpanded, ExpandedChanged onExpandedChanged, QWidget *parent = nullptr);
    ~W11PricingFilterPanel() override;

    // The page rebuilt the panel: a new open state is taken as it is, another
    // row list or view model is read again.
    void setInitiallyExpanded(bool expanded);
    void setFilters(FilterList filters);
    void setViewModel(ListViewModel *viewModel);

    bool isExpanded() const { return _expanded; }
    const FilterList &filters() const { return _filters; }
    OVFilterPanelFrame *frame() const { return _frame; }
    // A row's cells by its key: the text cell (plain and select rows), the
    // date cell, the drop-down (select rows); null otherwise.
    QLineEdit *textCell(const QString &key) const { return _texts.value(key); }
    OVPanelDateCell *dateCell(const QString &key) const { return _dates.value(key); }
    OVDropdown *dropdown(const QString &key) const { return _dropdowns.value(key); }
    // The description chosen in a select row's drop-down.
    std::optional<QString> dropdownSelection(const QString &key) const { return _selections.value(key); }

    // The toggle card, "Εφαρμογή" (or Enter) and "Καθαρισμός".
    void toggle();
    void apply();
    void reset();

private:
    void buildLines();
    void syncControllers();
    void refreshItems();
    void commitPendingInputs();
    void onTextEdited(const std::shared_ptr<Filter> &row, const QString &text);
    void onChosen(const std::shared_ptr<Filter> &row, int index);
    std::optional<QString> selectedDescription(const Filter &row, const QString &value);
    QString displayValue(const Filter &row, const QString &value, bool hasSelection) const;
    void setExpanded(bool expanded, bool notify);

    QPointer<ListViewModel> _vm;
    FilterList _filters;
    LikeTest _supportsLike;
    ExpandedChanged _onExpandedChanged;
    bool _expanded = false;
    OVFilterPanelFrame *_frame;
    QHash<QString, QLineEdit *> _texts;
    QHash<QString, OVPanelDateCell *> _dates;
    QHash<QString, OVDropdown *> _dropdowns;
    QHash<QString, std::optional<QString>> _selections;
    QMetaObject::Connection _vmChanged;
};

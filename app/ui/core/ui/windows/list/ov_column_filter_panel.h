#pragma once

#include "models/filter.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ListViewModel;
class OVDropdown;
class OVFilterPanelFrame;
class OVPanelDateCell;
class QLineEdit;

// What a register tells its column panel.
struct OVColumnFilterPanelOptions {
    // Names the panel's elements: key + "_filters_open" / "_filters_closed",
    // key + "_filter_text_" + a row's key.
    QString elementKey;
    // The rows sent with "%" around their value (shown without it).
    std::function<bool(const QString &key)> supportsLikeField;
    // The rows whose stored value is a server date ("yyyy-MM-dd…"), shown as
    // "dd/MM/yyyy"; other rows show what is stored.
    QStringList serverDateKeys;
    bool initiallyExpanded = false;
    // Told the panel's new open state when the user opens or closes it.
    std::function<void(bool expanded)> onExpandedChanged;
};

// The expandable filter panel of a register, bound to a page's Filter rows
// over any ListViewModel: one line per row (label, text or date cell, and a
// drop-down for a choice row). The panel writes the rows' values and hands
// them to the view model's applyFilter. Opening, "Καθαρισμός" and a new row
// list or view model read the stored filter again, so the panel always shows
// what was last applied or reset.
class OVColumnFilterPanel : public QWidget {
    Q_OBJECT
public:
    OVColumnFilterPanel(ListViewModel *viewModel, FilterList filters, OVColumnFilterPanelOptions options,
                        QWidget *parent = nullptr);
    ~OVColumnFilterPanel() override;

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
    OVColumnFilterPanelOptions _options;
    bool _expanded = false;
    OVFilterPanelFrame *_frame;
    QHash<QString, QLineEdit *> _texts;
    QHash<QString, OVPanelDateCell *> _dates;
    QHash<QString, OVDropdown *> _dropdowns;
    QHash<QString, std::optional<QString>> _selections;
    QMetaObject::Connection _vmChanged;
};

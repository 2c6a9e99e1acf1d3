#pragma once

#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class OVDropdown;
class OVFilterPanelFrame;
class OVPanelDateCell;
class QLineEdit;

// One constant line of a map-building filter panel. The text cell writes
// textField, the drop-down writes dropdownField with a code of lookupKey's
// reference list; an empty name means the line has no such cell (a drop-down
// needs both a field and a lookup).
struct OVMapFilterRow {
    enum class Kind { Text, Date };

    QString key;
    QString label;
    QString textField;
    QString dropdownField;
    QString lookupKey;
    Kind kind = Kind::Text;
    bool likeMatch = false;

    bool hasText() const { return !textField.isEmpty(); }
    bool hasDropdown() const { return !dropdownField.isEmpty() && !lookupKey.isEmpty(); }
    bool isDate() const { return kind == Kind::Date; }
};

// What the panel asks of the list view model behind it. The panel never
// talks to the backend: it reads the stored filter, builds one map and hands
// it over.
class OVMapFilterSource {
public:
    virtual ~OVMapFilterSource() = default;

    // The stored filter's value of a key as text, "" when absent or null.
    virtual QString getFilterValue(const QString &key) = 0;
    // The text a cell shows for a stored key: a date row's "yyyy-MM-dd…" as
    // "dd/MM/yyyy", a LIKE row's value without "%".
    virtual QString displayFilterText(const QString &key, bool isDate, bool isLike) = 0;
    virtual QStringList getRefDataItems(const QString &lookupKey) = 0;
    virtual QString getRefDataDescription(const QString &lookupKey, const QString &code) = 0;
    // The code a description of a reference list stands for; none when the
    // list does not hold it.
    virtual std::optional<QString> codeOfDescription(const QString &lookupKey, const QString &description) = 0;
    // A typed text as a LIKE pattern: "%" around it, unless it holds "%".
    virtual QString asLikeValue(const QString &text);
    // Replaces the whole filter (the order kept) and reloads from page 1.
    virtual void applyFilterValues(const Json &values) = 0;
    // A fresh default filter, no reload.
    virtual void resetFilter() = 0;
    virtual void refreshList() = 0;
    // The object whose changes the panel follows; the panel lets the source
    // go when it is destroyed.
    virtual QObject *filterSourceObject() = 0;
    // Calls onChanged (in context) whenever the source notifies.
    virtual QMetaObject::Connection connectFilterChanged(QObject *context, std::function<void()> onChanged) = 0;
};

// The settings that make a register's instance of the panel.
struct OVMapFilterPanelOptions {
    // Names the open card and closed slot ("<key>_filters_open") and the cells
    // ("<key>_filter_text_<row>", "<key>_filter_dropdown_<row>").
    QString elementKey;
    QList<OVMapFilterRow> rows;
    // Text fields that may be sent as LIKE patterns (with the row's flag).
    QSet<QString> likeKeys;
    int labelWidth = 240;
    // The lines' height limit when the panel does not fill its space.
    int maxLinesHeight = 420;
    bool fill = false;
    bool initiallyExpanded = false;
    std::function<void(bool expanded)> onExpandedChanged;
};

// The second binding of the filter panel frame: constant rows whose cells are
// filled from the stored filter and turned, on "Εφαρμογή", into one map that
// names every row's keys (a value or an explicit null; typed text wins over a
// choice) and replaces the view model's filter. Opening, "Καθαρισμός" and a
// new source read the stored filter again; while open, the cells keep what
// the user entered even when the list reloads underneath.
class OVMapFilterPanel : public QWidget {
    Q_OBJECT
public:
    OVMapFilterPanel(OVMapFilterSource *source, OVMapFilterPanelOptions options, QWidget *parent = nullptr);
    ~OVMapFilterPanel() override;

    // The owner rebuilt the panel: a different start-open value replaces the
    // open state, a new source is read again.
    void setInitiallyExpanded(bool expanded);
    void setSource(OVMapFilterSource *source);

    bool isExpanded() const { return _expanded; }
    const OVMapFilterPanelOptions &options() const { return _options; }
    OVFilterPanelFrame *frame() const { return _frame; }
    // A row's cells by its key: text cell, date cell, drop-down; null when absent.
    QLineEdit *textCell(const QString &rowKey) const { return _texts.value(rowKey); }
    OVPanelDateCell *dateCell(const QString &rowKey) const { return _dates.value(rowKey); }
    OVDropdown *dropdown(const QString &rowKey) const { return _dropdowns.value(rowKey); }
    // The text a row's text or date cell holds.
    QString cellText(const QString &rowKey) const;
    std::optional<QString> chosenDescription(const QString &rowKey) const { return _choices.value(rowKey); }

    // The map "Εφαρμογή" would hand over now.
    Json buildValues() const;

    void toggle();
    void apply();
    void reset();

private:
    void buildLines();
    QWidget *makeTextCell(const OVMapFilterRow &row);
    OVDropdown *makeDropdown(const OVMapFilterRow &row);
    void syncCells();
    void refreshDropdowns();
    void setCellText(const OVMapFilterRow &row, const QString &text);
    void onTyped(const OVMapFilterRow &row, const QString &text);
    void onChosen(const OVMapFilterRow &row, int index);
    QString dateValue(const OVMapFilterRow &row, const QString &text) const;
    void setExpanded(bool expanded, bool notify);
    bool hasSource() const { return _source && _sourceObject; }

    OVMapFilterSource *_source = nullptr;
    QPointer<QObject> _sourceObject;
    QMetaObject::Connection _sourceChanged;
    OVMapFilterPanelOptions _options;
    bool _expanded = false;
    OVFilterPanelFrame *_frame;
    QHash<QString, QLineEdit *> _texts;
    QHash<QString, OVPanelDateCell *> _dates;
    QHash<QString, OVDropdown *> _dropdowns;
    QHash<QString, std::optional<QString>> _choices;
};

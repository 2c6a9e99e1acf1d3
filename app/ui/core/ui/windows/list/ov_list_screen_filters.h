#pragma once

#include "ui/core/ui/windows/list/ov_viewport_overlay.h"

#include "models/filter.h"

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class ListViewModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// The date cell of the filter strip: typed as users type a day ("05/12/2018",
// "5/12/2018"; DateReader::readTypedDay) or picked from a calendar that
// offers no day after the filter's last date. A typed day is reported in the
// filter's pattern; a text that is no such day marks the cell, says why in
// its tooltip and reports nothing.
class OVFilterDateCell : public QWidget {
    Q_OBJECT
public:
    OVFilterDateCell(std::shared_ptr<DateFilter> filter, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return _edit; }
    QToolButton *calendarButton() const { return _button; }
    QString text() const;
    void setText(const QString &text);
    // Opens the calendar; the chosen day is written as the cell's text.
    QCoro::Task<> pick();
    // Whether the typed text is not a day the cell takes.
    bool isMarked() const { return _marked; }
    // Why the cell's text is not a day it takes, in Greek; "" when it holds
    // one or nothing.
    QString refusal() const;

Q_SIGNALS:
    // The cell's day as text, or "" when it holds none (empty or marked).
    void edited(const QString &text);

private:
    void onTyped();
    void setMarked(const QString &refusal);
    QString format() const;
    QDate lastDate() const;

    std::shared_ptr<DateFilter> _filter;
    QLineEdit *_edit;
    QToolButton *_button;
    bool _marked = false;
};

// The one-row filter strip of the older list pages: "Φίλτρα" with the apply and
// reset buttons, over a grid of one column per filter. The grid follows the
// reference data's state: a spinner while it loads, the error view after a
// failure, otherwise one editable row filled from the view model's filter map.
// What the user enters goes into the filters' values. A date cell whose text
// is no day stops "Εφαρμογή φίλτρων" with its reason beside the heading.
class OVListScreenFilters : public QWidget {
    Q_OBJECT
public:
    OVListScreenFilters(ListViewModel *viewModel, FilterList filters, QWidget *parent = nullptr);

    const FilterList &filters() const { return _filters; }
    QTableWidget *grid() const { return _grid; }
    QPushButton *applyButton() const { return _apply; }
    QPushButton *resetButton() const { return _reset; }
    // The editor of a column's cell (QLineEdit, OVDropdown or OVFilterDateCell),
    // null while the row is not shown.
    QWidget *cellEditor(int column) const;
    // What a column's cell shows, "" while the row is not shown.
    QString cellText(int column) const;
    // The spinner or error view over the grid, or null while the row is shown.
    QWidget *stateOverlay() const { return _overlay->current(); }
    // Beside the heading: why the last "Εφαρμογή φίλτρων" applied nothing,
    // until the next edit; empty otherwise.
    QLabel *message() const { return _message; }

    // "Εφαρμογή φίλτρων", unless a date cell holds a text that is no day.
    void apply();
    // "Διαγραφή φίλτρων": every value and cell emptied, the module's default
    // filter restored, and the list reloaded.
    void reset();

    static constexpr int kBoxHeight = 108;

private:
    void rebuild();
    void buildRow();
    void setValue(int column, const QString &text);
    void say(const QString &text);

    QPointer<ListViewModel> _vm;
    FilterList _filters;
    QTableWidget *_grid;
    QPushButton *_apply;
    QPushButton *_reset;
    QLabel *_message;
    OVViewportOverlay *_overlay = nullptr;
};

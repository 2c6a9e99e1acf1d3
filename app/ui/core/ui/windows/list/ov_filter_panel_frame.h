#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class OVDropdown;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
#include <QStringList>
class QToolButton;
class QVBoxLayout;

// The date cell of the expandable filter panel: read-only, filled by the
// calendar ("Επιλογή ημερομηνίας", 1 January 2000 to 1 January 2100, Greek)
// and emptied by "Καθαρισμός ημερομηνίας", shown while it holds text.
class OVPanelDateCell : public QWidget {
    Q_OBJECT
public:
    explicit OVPanelDateCell(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return _edit; }
    QToolButton *clearButton() const { return _clear; }
    QToolButton *calendarButton() const { return _calendar; }
    QString text() const;
    // Written by code: nothing is reported.
    void setText(const QString &text);
    // Opens the calendar on the cell's date; a pick is written as "dd/MM/yyyy".
    QCoro::Task<> pick();
    // The day the calendar opens on: "dd/MM/yyyy" when the text has "/", else
    // "yyyy-MM-dd" from the first ten characters; today otherwise.
    static QDate initialDate(const QString &text);

    static inline const QDate kFirst{2000, 1, 1};
    static inline const QDate kLast{2100, 1, 1};

Q_SIGNALS:
    // A pick ("dd/MM/yyyy") or a clear ("").
    void edited(const QString &text);
    void returnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateClear();

    QLineEdit *_edit;
    QToolButton *_clear;
    QToolButton *_calendar;
};

// The frame of the expandable filter panel, with no knowledge of what its
// lines filter: the toggle card ("Φίλτρα" over "Άνοιγμα" or "Απόκρυψη"), and
// when open the card beside it with the header line "Φίλτρο" | "LIKE /
// Κείμενο" | "Dropdown", the lines in a scrolling list, and "Καθαρισμός" and
// "Εφαρμογή". The open card fills the space it is given, or keeps its lines to
// 360 pixels. The change between closed and open is a 180 ms cross-fade; the
// open card and the closed placeholder are named "<key>_filters_open" and
// "<key>_filters_closed". A binding adds the lines and answers the signals.
class OVFilterPanelFrame : public QWidget {
    Q_OBJECT
public:
    OVFilterPanelFrame(const QString &elementKey, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return _expanded; }
    // Whether the open card fills its space (else its lines take at most
    // kMaxLinesHeight).
    void setFill(bool fill);
    bool fills() const { return _fill; }
    // The width of the label column (header and lines added afterwards) and
    // the height the lines may take when the card does not fill.
    void setLabelWidth(int width);
    int labelWidth() const { return _labelWidth; }
    void setMaxLinesHeight(int height);
    int maxLinesHeight() const { return _maxLinesHeight; }

    void clearLines();
    // One line: the label in the label column, the text cell, and the
    // drop-down cell or empty space (null).
    void addLine(const QString &label, QWidget *textCell, QWidget *dropdownCell);

    QFrame *toggleCard() const { return _toggle; }
    QLabel *toggleSubtitle() const { return _subtitle; }
    QWidget *openCard() const { return _open; }
    QWidget *closedPlaceholder() const { return _closed; }
    QScrollArea *linesArea() const { return _scroll; }
    QPushButton *applyButton() const { return _apply; }
    QPushButton *resetButton() const { return _reset; }

    // A search drop-down over texts (blank ones left out) with one selected,
    // or none when selection is empty or not among them.
    static void fillDropdown(OVDropdown *dropdown, const QStringList &items, const QString &selection);

    static constexpr int kLabelWidth = 220;
    static constexpr int kMaxLinesHeight = 360;
    static constexpr int kFadeMs = 180;

Q_SIGNALS:
    void toggleRequested();
    void applyRequested();
    void resetRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fadeIn(QWidget *w);

    bool _expanded = false;
    bool _fill = false;
    int _labelWidth = kLabelWidth;
    int _maxLinesHeight = kMaxLinesHeight;
    QLabel *_labelHead = nullptr;
    QFrame *_toggle;
    QLabel *_subtitle;
    QWidget *_open;
    QWidget *_closed;
    QScrollArea *_scroll;
    QWidget *_lines;
    QVBoxLayout *_linesColumn;
    QPushButton *_apply;
    QPushButton *_reset;
};

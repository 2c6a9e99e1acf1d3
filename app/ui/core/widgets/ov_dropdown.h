#pragma once

#include <QAbstractListModel>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QTimer;
class QToolButton;

// One item of the searchable drop-down: the text shown and up to two search
// keys, already in lower case. An item matches a query when either key
// contains it.
struct OVDropdownEntry {
    QString text;
    QString key;
    QString altKey; // empty when unused
};

// The items left after a search, as indexes into the whole list.
class OVDropdownModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(const QList<OVDropdownEntry> *entries);
    // Keeps the items that match; an empty query keeps all.
    void filter(const QString &lowerQuery);
    int entryAt(int row) const { return row >= 0 && row < int(_rows.size()) ? _rows[size_t(row)] : -1; }
    int rowOf(int entry) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    static bool matches(const OVDropdownEntry &e, const QString &lowerQuery)
    {
        return e.key.contains(lowerQuery) || (!e.altKey.isEmpty() && e.altKey.contains(lowerQuery));
    }

private:
    const QList<OVDropdownEntry> *_entries = nullptr;
    std::vector<int> _rows;
};

// The kit's one searchable drop-down: a field showing the selected item, a
// clear button while something is selected, an arrow, and a pop-up list under
// the field (at most 350 pixels high, inside the window: above the field when
// there is more room there) with a search box that filters it one second
// after the last keystroke. Selections made by code emit nothing; a
// choice of the user emits chosen().
class OVDropdown : public QWidget {
    Q_OBJECT
public:
    explicit OVDropdown(QWidget *parent = nullptr);
    ~OVDropdown() override;

    // Replaces the items and drops the selection.
    void setEntries(QList<OVDropdownEntry> entries);
    const QList<OVDropdownEntry> &entries() const { return _entries; }
    void setSelectedIndex(int index);
    int selectedIndex() const { return _selected; }
    // Shows a text that is not among the items as the selection (index -1).
    void setCustomSelection(const QString &text);
    bool hasSelection() const { return _selected >= 0 || !_custom.isEmpty(); }
    QString selectedText() const;
    void setPlaceholder(const QString &text);

    void openPopup();
    void closePopup();
    bool isPopupOpen() const;
    // Filters the open list at once (the search box does it after the delay).
    void applySearch(const QString &query);
    void setSearchDelay(int ms);

    QWidget *popup() const { return _popup; }
    QLineEdit *searchBox() const { return _search; }
    QListView *listView() const { return _view; }
    QToolButton *clearButton() const { return _clear; }
    QToolButton *arrowButton() const { return _arrow; }
    OVDropdownModel *model() const { return _model; }

    static constexpr int kMaxPopupHeight = 350;

Q_SIGNALS:
    // The user chose an item, or cleared the field (-1).
    void chosen(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void choose(int row);
    void sizePopup();

    QList<OVDropdownEntry> _entries;
    int _selected = -1;
    QString _custom;
    QLabel *_text;
    QString _placeholder;
    QToolButton *_clear;
    QToolButton *_arrow;
    QFrame *_popup;
    QLineEdit *_search;
    QListView *_view;
    OVDropdownModel *_model;
    QTimer *_debounce;
};

#pragma once

// The list's filter dialog: a modal layer filling the window, titled
// "Φίλτρα αναζήτησης", with one control per searchable column over the
// holders that the list's state keeps for the page's life, so what the user
// typed survives the dialog's closing.

#include "models/legacy/dataset/screen_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class OVModal;
class QToolButton;
namespace widgets {
class OVSelect;
}

namespace legacy {

class ListScreenState;

class ListFilterDialog : public QWidget {
    Q_OBJECT
public:
    // Builds the form over state's holders; onApply and onClear run the
    // list's rules (apply closes the dialog, clear leaves it open).
    ListFilterDialog(ListScreenState &state, const ScreenModel &description, std::function<void()> onApply,
                     std::function<void()> onClear);

    // Shows the dialog over window; it deletes itself when closed.
    OVModal *showOver(QWidget *window);
    void close();

    QToolButton *applyButton() const { return _apply; }
    QToolButton *clearButton() const { return _clear; }
    // The control of a searchable column, by header.
    QWidget *control(const QString &header) const;

    // The control made for a column: "date", "datetime", "integer", "time",
    // "enum", "relation" or "text".
    static QString controlKind(const DataSetColumn &column, const ScreenModel &description);

private:
    QWidget *makeControl(const DataSetColumn &column, int index, const ScreenModel &description);

    ListScreenState &_state;
    QPointer<OVModal> _modal;
    QToolButton *_apply = nullptr;
    QToolButton *_clear = nullptr;
    QList<QPointer<widgets::OVSelect>> _selects;
};

} // namespace legacy

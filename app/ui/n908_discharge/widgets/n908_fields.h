#pragma once

// The discharge editor's own controls. None writes into the note: each
// reports its new value through an OVUpdateNotification (a QString, or an
// Enum for the select), which the catcher of its tab writes into the note.

#include "models/enums/enum.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/text_controller.h"

#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

class OVDropdown;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace n908 {

inline const QString kEmptyHint = QStringLiteral("Δεν έχει καταχωρηθεί");

// A searchable drop-down over Enum items. The selected text is an item's value
// or description; choosing an item reports it, clearing reports nothing.
class OVSelect : public OVFieldFrame {
    Q_OBJECT
public:
    OVSelect(const QString &label, QList<Enum> items, const QString &selected, bool enabled, QWidget *parent = nullptr);
    OVDropdown *dropdown() const { return _dropdown; }
    // Offers other items and shows the selected text's match among them;
    // reports nothing, as the selected text has not changed.
    void setItems(QList<Enum> items);
    // The first item whose description or value equals text, or -1.
    static int matchOf(const QList<Enum> &items, const QString &text);

private:
    void dispatchNotification(const QString &text);
    void showSelection();
    QList<Enum> _items;
    TextController _holder;
    OVDropdown *_dropdown;
};

// A birth date in "dd/MM/yyyy", chosen from the last 7,200 days.
class OVDatePicker : public OVPickerField {
    Q_OBJECT
public:
    OVDatePicker(const QString &label, const QString &text, QWidget *parent = nullptr);
    QCoro::Task<> pick() override { return selectDate(); }
    // The day the calendar opens at: the field's date, or today.
    QDate openingDate() const;

private:
    QCoro::Task<> selectDate();
    TextController _holder;
};

// One line of text; reports the whole text after every edit.
class OVTextField : public OVFieldFrame {
    Q_OBJECT
public:
    OVTextField(const QString &label, const QString &text, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return _edit; }

private:
    TextController _holder;
    QLineEdit *_edit;
};

// Several lines of text filling its tab; reports the whole text after every edit.
class OVTextArea : public QWidget {
    Q_OBJECT
public:
    explicit OVTextArea(const QString &text, QWidget *parent = nullptr);
    QPlainTextEdit *editor() const { return _edit; }

private:
    TextController _holder;
    QPlainTextEdit *_edit;
};

enum class Outcome { recovery, stable, aggravation, death };
// "Outcome.recovery" …
QString outcomeName(Outcome outcome);

} // namespace n908

// The outcome of the stay: four rows, one marked. A tap on a row reports its
// text, also when the row was already chosen.
class OutcomeSelector : public QWidget {
    Q_OBJECT
public:
    explicit OutcomeSelector(const std::optional<QString> &description, QWidget *parent = nullptr);
    std::optional<n908::Outcome> current() const { return _current; }
    QRadioButton *row(n908::Outcome outcome) const { return _rows.at(int(outcome)); }
    // The choice a stored description stands for; nothing for an unknown text.
    static std::optional<n908::Outcome> outcomeOf(const std::optional<QString> &description);
    static QString rowText(n908::Outcome outcome);
    static QString reportedText(n908::Outcome outcome);

private:
    void choose(n908::Outcome outcome);
    void showChoice();
    std::optional<n908::Outcome> _current;
    QList<QRadioButton *> _rows;
};

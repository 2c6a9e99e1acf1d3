/*
 * Builds a dialog of search filters, one control for each searchable column of a list. The
 * column's type and lookups decide the kind of control, and each control works on the text holder
 * that the list state keeps for that column's index. The apply and clear buttons run the callbacks
 * given by the caller, so the search itself is done outside the dialog. showOver puts the dialog
 * in a modal and keeps it, because close works through that modal.
 */
#include "ui/screens/list_filter_dialog.h"

#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/ov_modal.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_integer.h"
#include "ui/core/widgets/ov_select.h"
#include "ui/core/widgets/ov_text.h"
#include "ui/screens/list_screen_state.h"
#include "utils/clock.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace legacy {

namespace {

// Made without a parent; the button gets one when its row layout takes it.
QToolButton *listFilterAction(const char *icon, const QString &tip)
{
    auto *b = new QToolButton;
    b->setIcon(OVIcons::icon(QString::fromLatin1(icon), QColor(0x1B, 0x5B, 0xBB), 24));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

const QDate kListFilterFirstDate(1970, 1, 1);

} // namespace

// The order of the tests decides: the column's own type comes first, so an Int column that also
// names an enum gets the integer control. A relation needs both a table for the column's alias and
// a lookup for that table; with the table alone the column falls through to plain text.
QString ListFilterDialog::controlKind(const DataSetColumn &column, const ScreenModel &description)
{
    const QString type = column.typeName();
    if (type == QLatin1String("Date"))
        return QStringLiteral("date");
    if (type == QLatin1String("DateTime"))
        return QStringLiteral("datetime");
    if (type == QLatin1String("Int"))
        return QStringLiteral("integer");
    if (type == QLatin1String("Time"))
        return QStringLiteral("time");
    if (column.enumName && !column.enumName->isEmpty())
        return QStringLiteral("enum");
    const QString table = description.dataSet.relationships().value(column.alias());
    if (!table.isEmpty() && description.dataSet.relationsLookups.contains(table))
        return QStringLiteral("relation");
    return QStringLiteral("text");
}

ListFilterDialog::ListFilterDialog(ListScreenState &state, const ScreenModel &description, std::function<void()> onApply,
                                   std::function<void()> onClear)
    : _state(state)
{
    setObjectName(QStringLiteral("ListFilterDialog"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    auto *title = new QLabel(QStringLiteral("Φίλτρα αναζήτησης"));
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setPixelSize(20);
    title->setFont(f);
    _clear = listFilterAction("cleaning_services", QStringLiteral("Καθαρισμός"));
    _apply = listFilterAction("check", QStringLiteral("Εφαρμογή"));
    barRow->addWidget(title, 1);
    barRow->addWidget(_clear);
    barRow->addWidget(_apply);
    outer->addWidget(bar);

    auto *form = new QWidget;
    auto *fields = new QVBoxLayout(form);
    const auto &columns = state.searchableFields();
    // The position in searchableFields is also the index of the text holder, so the loop must
    // neither skip nor reorder columns without carrying the original index along.
    for (int i = 0; i < columns.size(); ++i)
        fields->addWidget(makeControl(columns[i], i, description));
    // Takes up the spare height, so that a few filters stay together at the top.
    fields->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    // The callback runs first, while the dialog and its controls are still open.
    connect(_apply, &QToolButton::clicked, this, [this, onApply] {
        onApply();
        close();
    });
    // Empties the selects themselves before the callback runs; controls of other kinds are not
    // touched here and depend on onClear. The dialog is not closed, so new filters can be entered
    // straight away.
    connect(_clear, &QToolButton::clicked, this, [this, onClear] {
        for (const auto &select : std::as_const(_selects))
            if (select)
                select->clear();
        onClear();
    });
}

QWidget *ListFilterDialog::makeControl(const DataSetColumn &column, int index, const ScreenModel &description)
{
    TextController *holder = _state.fieldHolder(index);
    const QString label = column.label();
    const QString kind = controlKind(column, description);
    QWidget *control = nullptr;
    if (kind == QLatin1String("date")) {
        widgets::OVDatePickerOptions options;
        options.firstDate = kListFilterFirstDate;
        // Today is read when the control is built, so the upper limit stays fixed for as long as
        // this dialog lives.
        options.lastDate = Clock::now().date();
        options.canClear = true;
        control = new widgets::OVDatePicker(holder, label, options);
    } else if (kind == QLatin1String("datetime")) {
        OVDateTimePickerOptions options;
        options.lastDate = Clock::now().date();
        control = new OVDateTimePicker(holder, kListFilterFirstDate, label, options);
    } else if (kind == QLatin1String("integer")) {
        control = new OVInteger(label, holder);
    } else if (kind == QLatin1String("time")) {
        control = new OVTimePicker(holder, label);
    } else if (kind == QLatin1String("enum") || kind == QLatin1String("relation")) {
        widgets::OVSelectOptions options;
        // Reading enumName without a check relies on controlKind, which answers "enum" only for a
        // name that is set and not empty. A new way to reach this branch must keep that.
        if (kind == QLatin1String("enum"))
            options.enums = description.enums.value(*column.enumName);
        else
            options.items = description.relations.value(description.dataSet.relationships().value(column.alias()));
        auto *select = new widgets::OVSelect(holder, label, options);
        // Remembered for the clear button, which goes through this list.
        _selects << select;
        control = select;
    } else {
        control = new widgets::OVText(holder, label);
    }
    // control() finds the widget by this name, so the prefix must be the same in both places.
    control->setObjectName(QStringLiteral("filter:") + column.header);
    control->setProperty("controlKind", kind);
    return control;
}

// Searches nested children too, as the controls sit inside the scroll area. Gives null when no
// filter has that header.
QWidget *ListFilterDialog::control(const QString &header) const
{
    return findChild<QWidget *>(QStringLiteral("filter:") + header);
}

OVModal *ListFilterDialog::showOver(QWidget *window)
{
    _modal = new OVModal(window, this, OVModal::Placement::Fill, false);
    _modal->show();
    return _modal;
}

// Does nothing until showOver has set the modal.
void ListFilterDialog::close()
{
    if (_modal)
        _modal->close();
}

} // namespace legacy

#include "moc_list_filter_dialog.cpp"

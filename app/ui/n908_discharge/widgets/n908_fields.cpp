/*
 * Builds the form controls of the discharge editor. The select, date and text controls keep their
 * current text in a TextController: user input goes into that holder, and its textChanged signal
 * sends the new value on through n908Report. The initial text is put in before the signal is
 * connected, so building a control reports nothing. OutcomeSelector has no holder; it keeps an
 * optional enum value and reports straight from a tap.
 */
#include "ui/n908_discharge/widgets/n908_fields.h"

#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/widgets/ov_dropdown.h"
#include "ui/core/widgets/ov_hint_font.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Reads and writes the date alike, so a picked day such as 05/03/2015 can be parsed again when the
// calendar is next opened.
const QString kN908DateFormat = QStringLiteral("dd/MM/yyyy");

// The hint of an empty field: italic, 14 pixels, black at an alpha of 0x32.
template <typename Editor>
void n908StyleHint(Editor *editor)
{
    QPalette p = editor->palette();
    p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 0x32));
    editor->setPalette(p);
    QFont f = editor->font();
    f.setPixelSize(14);
    editor->setFont(f);
    ovItalicHint(editor);
}

void n908Report(QWidget *from, const QVariant &value) { OVNotifications::dispatch(from, OVUpdateNotification{value}); }

} // namespace

namespace n908 {

OVSelect::OVSelect(const QString &label, QList<Enum> items, const QString &selected, bool enabled, QWidget *parent)
    : OVFieldFrame(parent), _items(std::move(items)), _holder(selected), _dropdown(new OVDropdown(this))
{
    // setItems needs _holder and _dropdown in place, and it runs before the connections below so
    // that the initial match is shown without a report.
    setOuterMargin(8);
    setCaption(label);
    setDecoration(Decoration::RoundedUnderline);
    setEditor(_dropdown);
    setItems(_items);
    setEnabled(enabled);
    connect(&_holder, &TextController::textChanged, this, &OVSelect::dispatchNotification);
    connect(_dropdown, &OVDropdown::chosen, this, [this](int index) {
        // The holder gets the item's value, not its description. A negative index empties it,
        // which dispatchNotification ignores.
        _holder.setText(index < 0 ? QString() : _items.at(index).valueText());
        showSelection();
    });
}

void OVSelect::setItems(QList<Enum> items)
{
    _items = std::move(items);
    QList<OVDropdownEntry> entries;
    for (const Enum &e : _items) {
        // An item without a description still gets an entry, with empty text: chosen hands back a
        // position that is read against _items, so both lists must stay aligned.
        const QString shown = e.description.value_or(QString());
        entries.append({shown, shown.toLower(), {}});
    }
    _dropdown->setEntries(std::move(entries));
    showSelection();
}

// Both texts of an item are tested before the next item, so position decides, not the kind of
// match. With (description "A", value "2") at 0 and (description "2", value "5") at 1, the text
// "2" gives 0.
int OVSelect::matchOf(const QList<Enum> &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).description == text || items.at(i).valueText() == text)
            return i;
    return -1;
}

void OVSelect::showSelection()
{
    const int found = matchOf(_items, _holder.text());
    // A match whose value is empty counts as no selection, like no match at all.
    _dropdown->setSelectedIndex(found >= 0 && !_items.at(found).valueText().isEmpty() ? found : -1);
}

void OVSelect::dispatchNotification(const QString &text)
{
    if (text.isEmpty())
        return;
    const int found = matchOf(_items, text);
    // A text that matches no item is still reported, as an Enum built from empty strings.
    n908Report(this, QVariant::fromValue(found >= 0 ? _items.at(found) : Enum(QString(), json::fromText(QString()))));
}

OVDatePicker::OVDatePicker(const QString &label, const QString &text, QWidget *parent)
    : OVPickerField(parent), _holder(text)
{
    setOuterMargin(8);
    setCaption(label);
    setDecoration(Decoration::RoundedUnderline);
    setShownText(text);
    connect(&_holder, &TextController::textChanged, this, [this](const QString &t) {
        setShownText(t);
        n908Report(this, t);
    });
}

// A text that is empty, in another format or no real day, such as 31/02/2015, does not parse and
// gives today.
QDate OVDatePicker::openingDate() const
{
    const QDate read = QDate::fromString(_holder.text(), kN908DateFormat);
    return read.isValid() ? read : Clock::now().date();
}

QCoro::Task<> OVDatePicker::selectDate()
{
    // The field may be destroyed while the calendar is open, so self is tested before a member is
    // touched again.
    QPointer<OVDatePicker> self(this);
    const QDate today = Clock::now().date();
    const QDate opening = openingDate();
    const auto picked = co_await OVPickers::pickDate(this, opening, today.addDays(-7200), today);
    if (!self || !picked)
        co_return;
    // Setting the holder is enough: its textChanged handler updates the shown text and reports.
    // Without a picked date the field stays as it was.
    self->_holder.setText(picked->toString(kN908DateFormat));
}

OVTextField::OVTextField(const QString &label, const QString &text, QWidget *parent)
    : OVFieldFrame(parent), _holder(text), _edit(new QLineEdit(text, this))
{
    setOuterMargin(8);
    setCaption(label);
    setDecoration(Decoration::RoundedUnderline);
    _edit->setPlaceholderText(kEmptyHint);
    _edit->setFrame(false);
    n908StyleHint(_edit);
    setEditor(_edit);
    // textEdited is emitted for the user's edits but not for QLineEdit::setText, so text set from
    // code neither reaches the holder nor is reported.
    connect(_edit, &QLineEdit::textEdited, &_holder, &TextController::setText);
    connect(&_holder, &TextController::textChanged, this, [this](const QString &t) { n908Report(this, t); });
}

OVTextArea::OVTextArea(const QString &text, QWidget *parent)
    : QWidget(parent), _holder(text), _edit(new QPlainTextEdit(text, this))
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->addWidget(_edit);
    _edit->setPlaceholderText(kEmptyHint);
    n908StyleHint(_edit);
    // This signal carries no text, so the whole document is read back. Unlike textEdited above, it
    // also fires when code changes the text.
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] { _holder.setText(_edit->toPlainText()); });
    connect(&_holder, &TextController::textChanged, this, [this](const QString &t) { n908Report(this, t); });
}

QString outcomeName(Outcome outcome)
{
    // Indexed by the enum's number, so the order must follow Outcome: stable is 1 and gives
    // "Outcome.stable".
    static const char *const names[] = {"recovery", "stable", "aggravation", "death"};
    return QStringLiteral("Outcome.") + QLatin1String(names[int(outcome)]);
}

} // namespace n908

namespace {
// The two texts of an outcome: row labels its button, reported is what goes out in the
// notification and what a stored description is compared with. The table is indexed by Outcome, so
// its order must follow the enum.
struct N908OutcomeRow {
    const char *row;
    const char *reported;
};
const N908OutcomeRow kN908OutcomeRows[] = {
    {"Ιαση - Βελτίωση", "ΙΑΣΗ - ΒΕΛΤΙΩΣΗ"},
    {"Στάσιμη", "ΣΤΑΣΙΜΗ"},
    {"Επιδείνωση", "ΕΠΙΔΕΙΝΩΣΗ"},
    {"Θάνατος", "ΘΑΝΑΤΟΣ"},
};
} // namespace

QString OutcomeSelector::rowText(n908::Outcome o) { return QString::fromUtf8(kN908OutcomeRows[int(o)].row); }
QString OutcomeSelector::reportedText(n908::Outcome o) { return QString::fromUtf8(kN908OutcomeRows[int(o)].reported); }

// The comparison is exact, capitals included: "ΣΤΑΣΙΜΗ" gives stable, while the row text "Στάσιμη"
// gives nothing and leaves all rows unmarked. A missing or empty description preselects recovery,
// without reporting it.
std::optional<n908::Outcome> OutcomeSelector::outcomeOf(const std::optional<QString> &description)
{
    if (!description || description->isEmpty())
        return n908::Outcome::recovery;
    for (int i = 0; i < 4; ++i)
        if (*description == reportedText(n908::Outcome(i)))
            return n908::Outcome(i);
    return std::nullopt;
}

OutcomeSelector::OutcomeSelector(const std::optional<QString> &description, QWidget *parent)
    : QWidget(parent), _current(outcomeOf(description))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *col = new QVBoxLayout(body);
    for (int i = 0; i < 4; ++i) {
        const auto member = n908::Outcome(i);
        auto *row = new QRadioButton(rowText(member), body);
        // Marks are set here only: a tap on the chosen row must report again.
        row->setAutoExclusive(false);
        row->setMinimumHeight(48);
        // clicked is not emitted by setChecked, so showChoice can set the marks without causing
        // another report.
        connect(row, &QRadioButton::clicked, this, [this, member] { choose(member); });
        col->addWidget(row);
        _rows.append(row);
    }
    col->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    showChoice();
}

void OutcomeSelector::choose(n908::Outcome outcome)
{
    _current = outcome;
    // With auto-exclusion off, a tap on the marked row unchecks it and a tap on another leaves two
    // marked; this puts the marks back in line with _current.
    showChoice();
    n908Report(this, reportedText(outcome));
}

void OutcomeSelector::showChoice()
{
    for (int i = 0; i < _rows.size(); ++i)
        _rows.at(i)->setChecked(_current && int(*_current) == i);
}

#include "moc_n908_fields.cpp"

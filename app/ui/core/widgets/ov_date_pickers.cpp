/*
 * Fields that take their text from a dialog instead of typing. A left click, Space or Return on
 * the inner line edit runs the subclass's pick(), a coroutine that awaits the dialog and then
 * passes on the result as text. Controller-bound pickers write to their TextController, whose
 * textChanged brings the text back to the display; ui::OVDatePicker shows it itself and emits
 * changed(). After an await, a pick goes on only if the field still exists and the dialog gave a
 * value, so otherwise the old text stays.
 */
#include "ui/core/widgets/ov_date_pickers.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"
#include "utils/date_reader.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QToolButton>

namespace {
const QString kUiDate = QStringLiteral("dd/MM/yyyy");
} // namespace

OVPickerField::OVPickerField(QWidget *parent) : OVFieldFrame(parent), _display(new QLineEdit(this))
{
    _display->setReadOnly(true);
    _display->setFrame(false);
    _display->setCursor(Qt::PointingHandCursor);
    // The line edit covers the frame and gets the mouse and key events itself, so they are caught
    // here.
    _display->installEventFilter(this);
    setEditor(_display);
}

bool OVPickerField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _display && isEnabled()) {
        const bool tap = event->type() == QEvent::MouseButtonRelease
                         && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        const bool key = event->type() == QEvent::KeyPress
                         && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                             || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return);
        if (tap || key) {
            // The task is dropped on purpose: a QCoro task starts at once and runs on without its
            // handle.
            pick();
            return true;
        }
    }
    return OVFieldFrame::eventFilter(watched, event);
}

void OVPickerField::setShownText(const QString &text) { _display->setText(text); }

OVControllerPickerField::OVControllerPickerField(TextController *controller, const QString &label, bool required,
                                                 QWidget *parent)
    : OVPickerField(parent), _controller(controller)
{
    setCaption(label);
    setRequired(required);
    setDecoration(Decoration::PlainUnderline);
    // The signal tells only of later changes, so the text already held is shown first.
    setShownText(holderText());
    if (controller)
        connect(controller, &TextController::textChanged, this, &OVControllerPickerField::setShownText);
}

// Leaves the display alone: it follows through textChanged. With no controller, or one already
// destroyed, nothing is written.
void OVControllerPickerField::write(const QString &text)
{
    if (_controller)
        _controller->setText(text);
}

QString OVControllerPickerField::validationError() const
{
    return isRequired() && holderText().isEmpty() ? requiredText() : QString();
}

namespace widgets {

OVDatePicker::OVDatePicker(TextController *controller, const QString &label, OVDatePickerOptions options, QWidget *parent)
    : OVControllerPickerField(controller, label, options.required, parent)
{
    // One reading of the clock serves all three defaults, so they cannot fall on different days
    // around midnight.
    const QDate today = Clock::now().date();
    _first = options.firstDate.value_or(today);
    _initial = options.initialDate.value_or(today);
    // Counted in days, not as a calendar year: from 01/01/2024, a leap year, it gives 31/12/2024.
    _last = options.lastDate.value_or(today.addDays(365));
    if (options.canClear) {
        _clear = ovIconButton(QStringLiteral("clear"), OVColors::onSurfaceVariant(), 20, this);
        addSuffix(_clear);
        connect(_clear, &QToolButton::clicked, this, [this] {
            write(QString());
            if (QWidget *f = QApplication::focusWidget())
                f->clearFocus();
        });
    }
}

QCoro::Task<> OVDatePicker::pick()
{
    // The field may be destroyed while the dialog is open; the guarded pointer then turns null and
    // nothing is written.
    QPointer<OVDatePicker> self(this);
    const QString t = holderText();
    // Text that cannot be read as a date counts like an empty field: the dialog opens at _initial.
    const auto read = t.isEmpty() ? std::nullopt : DateReader::read(t, kUiDate, false);
    const QDate opening = read ? read->date() : _initial;
    const auto picked = co_await OVPickers::pickDate(this, opening, _first, _last);
    if (self && picked)
        self->write(picked->toString(kUiDate));
}

} // namespace widgets

OVTimePicker::OVTimePicker(TextController *controller, const QString &label, bool required, QWidget *parent)
    : OVControllerPickerField(controller, label, required, parent), _opening(QTime::currentTime())
{
}

QCoro::Task<> OVTimePicker::pick()
{
    QPointer<OVTimePicker> self(this);
    const auto picked = co_await OVPickers::pickTime(this, _opening);
    // Seconds are set to 0, so a pick of 9:05 is written "09:05:00".
    if (self && picked)
        self->write(QTime(picked->hour(), picked->minute(), 0).toString(QStringLiteral("HH:mm:ss")));
}

// The base class is built before _options, so options.required is read before the options are
// moved from.
OVDateTimePicker::OVDateTimePicker(TextController *controller, std::optional<QDate> firstDate, const QString &label,
                                   OVDateTimePickerOptions options, QWidget *parent)
    : OVControllerPickerField(controller, label, options.required, parent), _options(std::move(options))
{
    const QDateTime now = Clock::now();
    _first = firstDate.value_or(now.date());
    _initial = _options.initialDate.value_or(now.date());
    _initialTime = _options.initialTime.value_or(now.time());
    _last = _options.lastDate.value_or(now.date().addDays(365));
    setEnabled(true);
    // A read-only field stays enabled, so the cursor is what shows that a tap does nothing.
    if (_options.readOnly)
        _display->setCursor(Qt::ArrowCursor);
}

std::optional<QDateTime> OVDateTimePicker::parseSelectedDateTime() const
{
    const QString t = holderText();
    if (t.isEmpty())
        return std::nullopt;
    // Month names of another locale need that locale's own parser; the default C locale goes
    // through DateReader.
    if (_options.locale != QLocale::c()) {
        const QDateTime read = _options.locale.toDateTime(t, _options.dateFormat);
        return read.isValid() ? std::optional<QDateTime>(read) : std::nullopt;
    }
    return DateReader::read(t, _options.dateFormat, false);
}

QCoro::Task<> OVDateTimePicker::pick()
{
    if (_options.readOnly)
        co_return;
    QPointer<OVDateTimePicker> self(this);
    const auto current = parseSelectedDateTime();
    // Named before the await: g++ 12 mishandles a conditional inside an awaited call.
    const QDate openDay = current ? current->date() : _initial;
    const auto day = co_await OVPickers::pickDate(this, openDay, _first, _last);
    // Nothing is written until both dialogs have answered, so leaving either one keeps the old
    // date and time together.
    if (!self || !day)
        co_return;
    // Seconds are cut off: a held 14:35:20 opens the clock at 14:35.
    const QTime openAt = current ? QTime(current->time().hour(), current->time().minute()) : _initialTime;
    const auto time = co_await OVPickers::pickTime(self, openAt);
    if (!self || !time)
        co_return;
    // With the default options, 5 March 2024 and 14:07 become "05 Mar 2024 14:07:00".
    const QDateTime picked(*day, QTime(time->hour(), time->minute(), 0));
    // Month names are English unless the options name another locale.
    self->write(self->_options.locale.toString(picked, self->_options.dateFormat));
}

namespace ui {

OVDatePicker::OVDatePicker(const QString &title, const QString &value, bool required, QWidget *parent)
    : OVPickerField(parent), _value(value)
{
    setOuterMargin(8);
    setCaption(title);
    setRequired(required);
    setDecoration(Decoration::RoundedUnderline);
    setShownText(value);
}

// Emits no changed(), so a page can hand back the value it was just told of without a loop.
void OVDatePicker::setValue(const QString &value)
{
    _value = value;
    setShownText(value);
}

QCoro::Task<> OVDatePicker::pick()
{
    QPointer<OVDatePicker> self(this);
    // Read at each pick, so the range moves on with the day while the page stays open.
    const QDate today = Clock::now().date();
    const auto read = _value.isEmpty() ? std::nullopt : DateReader::read(_value, kUiDate, false);
    const QDate opening = read ? read->date() : today;
    const auto picked = co_await OVPickers::pickDate(this, opening, today.addDays(-7200), today);
    if (!self || !picked)
        co_return;
    const QString text = picked->toString(kUiDate);
    // Only the display changes here; _value waits for setValue(), and the next pick opens from it.
    self->setShownText(text);
    Q_EMIT self->changed(text);
}

QString OVDatePicker::validationError() const
{
    // Tests the shown text rather than _value, so a day just picked already counts as filled in.
    return isRequired() && _display->text().isEmpty() ? requiredText() : QString();
}

} // namespace ui

#include "moc_ov_date_pickers.cpp"

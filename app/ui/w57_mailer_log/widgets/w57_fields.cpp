/*
 * Provides two input widgets for a mail-log entry: a date or date-time field filled through
 * pickers, and a multi-line text area that grows with its content. Both report the user's input
 * through changed and take the owner's value through setValue. The date field does not store what
 * was picked, so the owner has to hand the value back before it shows. The text area shows typing
 * at once and delays the owner's text until the event loop runs again.
 */
#include "ui/w57_mailer_log/widgets/w57_fields.h"

#include "ui/core/themes/ov_theme.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/ov_picker_dialogs.h"
#include "utils/clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

W57DateField::W57DateField(Kind kind, const QString &label, bool required, QWidget *parent)
    : OVPickerField(parent), _kind(kind)
{
    setOuterMargin(8);
    setCaption(label);
    setRequired(required);
    setDecoration(Decoration::RoundedUnderline);
    const bool date = kind == Kind::Date;
    _button = ovIconButton(date ? QStringLiteral("calendar_today") : QStringLiteral("schedule"), OVColors::onSurfaceVariant(),
                           20, this);
    _button->setToolTip(date ? QStringLiteral("Επιλογή ημερομηνίας") : QStringLiteral("Επιλογή ημερομηνίας και ώρας"));
    addSuffix(_button);
    connect(_button, &QToolButton::clicked, this, [this] { pick(); });
}

// Emits nothing itself, so the owner can call it in answer to changed.
void W57DateField::setValue(const QString &value)
{
    _value = value;
    setShownText(value);
}

// Spaces alone count as empty. The format is not checked here.
QString W57DateField::validationError() const
{
    return isRequired() && _value.trimmed().isEmpty() ? requiredText() : QString();
}

// Reads the first ten characters, so a text with a time after the date is accepted too. A day that
// does not exist, such as 31/02, gives nothing.
std::optional<QDate> W57DateField::parseDate(const QString &text)
{
    if (text.size() < 10)
        return std::nullopt;
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QDateTime> W57DateField::parseDateTime(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QDateTime dt;
    // The separator chooses the format. The slash form must match in full, seconds included.
    if (text.contains(QLatin1Char('/'))) {
        dt = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    } else if (text.contains(QLatin1Char('-'))) {
        QString iso = text;
        if (const int t = iso.indexOf(QLatin1Char('T')); t >= 0)
            iso[t] = QLatin1Char(' ');
        // The first 19 characters end at the seconds, so a fraction or zone suffix is cut off:
        // "2024-03-05T14:30:27.5Z" is read as 14:30:27 on that day.
        dt = QDateTime::fromString(iso.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
}

QCoro::Task<> W57DateField::pick()
{
    // The field can be destroyed while a picker is open, so self is checked after each wait before
    // any member is touched.
    const QPointer<W57DateField> self(this);
    const QDate first(2000, 1, 1), last(2100, 1, 1);
    // An empty or unreadable value leaves the picker starting at the current time.
    QDateTime start = Clock::now();
    if (_kind == Kind::Date) {
        if (const auto d = parseDate(_value))
            start = QDateTime(*d, QTime(0, 0));
    } else if (const auto dt = parseDateTime(_value)) {
        start = *dt;
    }
    const QDate initial = start.date();
    const std::optional<QDate> day = co_await OVPickers::pickDate(this, initial, first, last);
    if (!self || !day)
        co_return;
    if (_kind == Kind::Date) {
        Q_EMIT changed(day->toString(QStringLiteral("dd/MM/yyyy")));
        co_return;
    }
    const QTime at(start.time().hour(), start.time().minute());
    const std::optional<QTime> time = co_await OVPickers::pickTime(this, at);
    if (!self || !time)
        co_return;
    // Seconds are set to zero: a value at 14:30:27 opens the time picker at 14:30, and accepting
    // it unchanged gives 14:30:00.
    const QDateTime chosen(*day, QTime(time->hour(), time->minute(), 0));
    Q_EMIT changed(chosen.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

W57BodyArea::W57BodyArea(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent), _edit(new QPlainTextEdit(this)), _last(value)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(4);
    auto *caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setObjectName(QStringLiteral("w57BodyCaption"));
    col->addWidget(caption);
    _edit->setObjectName(QStringLiteral("w57BodyEditor"));
    _edit->setPlainText(value);
    _edit->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 4px; padding: 4px; }")
                             .arg(OVColors::outline().name()));
    col->addWidget(_edit);
    // Connected after the initial text is set, so building the widget emits no changed; the height
    // is therefore fitted by hand below.
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        Q_EMIT changed(_edit->toPlainText());
    });
    fitHeight();
}

QString W57BodyArea::text() const { return _edit->toPlainText(); }

void W57BodyArea::fitHeight()
{
    // 8 lines, growing with the text to 12.
    const int line = _edit->fontMetrics().lineSpacing();
    const int lines = std::clamp(_edit->document()->lineCount(), 8, 12);
    // With a line spacing of 17 pixels, 3 lines of text give 8 * 17 + 16 = 152 and 20 lines give
    // 12 * 17 + 16 = 220; longer text scrolls.
    _edit->setFixedHeight(lines * line + 16);
}

void W57BodyArea::setValue(const QString &value)
{
    // Compares with the owner's last value, not with the editor, so repeating an old value does
    // not overwrite what was typed since.
    if (value == _last)
        return;
    _last = value;
    if (_edit->toPlainText() == value || _pending)
        return;
    // One timer serves several calls, because applyPending reads the newest _last. Waiting for the
    // event loop keeps a setValue made from a changed handler from rewriting the editor inside its
    // own signal.
    _pending = true;
    QTimer::singleShot(0, this, &W57BodyArea::applyPending);
}

void W57BodyArea::applyPending()
{
    // Cleared before the early return, or later values would find a write still pending and not be
    // scheduled.
    _pending = false;
    if (!isVisible() || _edit->toPlainText() == _last)
        return;
    const QTextCursor old = _edit->textCursor();
    const int caret = old.position();
    const bool valid = !old.isNull();
    // Keeps the owner's text from coming back as a changed signal. It also silences the handler
    // that fits the height, hence the call at the end.
    const QSignalBlocker quiet(_edit);
    _edit->setPlainText(_last);
    QTextCursor c = _edit->textCursor();
    // setPlainText resets the caret, so its old position is restored, limited to the new length: a
    // caret at 40 in a text of 12 characters lands at 12.
    c.setPosition(valid ? std::min<int>(caret, int(_last.size())) : int(_last.size()));
    _edit->setTextCursor(c);
    fitHeight();
}

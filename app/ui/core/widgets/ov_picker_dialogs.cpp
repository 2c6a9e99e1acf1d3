#include "ui/core/widgets/ov_picker_dialogs.h"

#include "ui/core/themes/ov_theme.h"
#include "utils/date_reader.h"
#include "utils/signal_latch.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QDialogButtonBox *buttons(QDialog *d)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Ακύρωση"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// Waits for the dialog's answer; a dialog destroyed meanwhile counts as cancelled.
QCoro::Task<bool> run(QDialog *d)
{
    QPointer<QDialog> guard(d);
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    OVSignalLatch latch;
    QObject::connect(d, &QDialog::finished, &latch, &OVSignalLatch::fire);
    QObject::connect(d, &QObject::destroyed, &latch, &OVSignalLatch::endAfterDestruction);
    d->open();
    co_await latch.ended();
    co_return guard && guard->result() == QDialog::Accepted;
}
} // namespace

OVDateDialog::OVDateDialog(QDate initial, QDate first, QDate last, QWidget *parent)
    : QDialog(parent), _calendar(new QCalendarWidget(this))
{
    setWindowTitle(QStringLiteral("Επιλογή ημερομηνίας"));
    setModal(true);
    _calendar->setLocale(QLocale(QLocale::Greek, QLocale::Greece));
    _calendar->setFirstDayOfWeek(Qt::Monday);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setDateRange(first, last);
    _calendar->setSelectedDate(initial);
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("ovCalendarMessage"));
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(QStringLiteral("color: %1;").arg(OVColors::error().name()));
    _message->hide();
    auto *col = new QVBoxLayout(this);
    col->addWidget(_calendar);
    col->addWidget(_message);
    col->addWidget(buttons(this));
    connect(_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    // A day clicked on the month is the user's choice over what was typed.
    connect(_calendar, &QCalendarWidget::clicked, this, [this] {
        if (!_dateLine->isHidden())
            closeDateLine();
    });
    // Qt's calendar names its year field; without it there is nothing to guard.
    _yearField = _calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
    if (_yearField)
        _yearField->installEventFilter(this);

    // Qt's own typed-date editor shows impossible parts for an impossible date
    // and applies what was typed before Escape can undo it: ours replaces it.
    _calendar->setDateEditEnabled(false);
    _dateLine = new QLineEdit(this);
    _dateLine->setObjectName(QStringLiteral("ovCalendarDateLine"));
    _dateLine->setPlaceholderText(QStringLiteral("ηη/μμ/εεεε"));
    _dateLine->setAlignment(Qt::AlignCenter);
    // A day of 1–31, a month of 1–12 and a year of four digits, nothing else;
    // a prefix of such a text may stand while typing.
    _dateLine->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(0?[1-9]|[12][0-9]|3[01])/(0?[1-9]|1[0-2])/[0-9]{4}")), _dateLine));
    _dateLine->hide();
    _dateLine->installEventFilter(this);
    // The separators come by themselves after two digits of day and of month.
    connect(_dateLine, &QLineEdit::textEdited, this, [this](const QString &text) {
        _message->hide();
        static const QRegularExpression twoDigits(QStringLiteral("^([0-9]{2}|[0-9]{1,2}/[0-9]{2})$"));
        if (twoDigits.match(text).hasMatch())
            _dateLine->setText(text + QLatin1Char('/'));
    });
    if (auto *view = _calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview")))
        view->installEventFilter(this);
}

void OVDateDialog::closeDateLine()
{
    _dateLine->hide();
    _dateLine->clear();
    _message->hide();
    if (auto *view = _calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview")))
        view->setFocus(Qt::OtherFocusReason);
}

bool OVDateDialog::applyDateLine()
{
    const DateReader::TypedDay typed =
        DateReader::readTypedDay(_dateLine->text(), _calendar->minimumDate(), _calendar->maximumDate());
    if (!typed.day) {
        if (typed.refusal.isEmpty()) {
            closeDateLine();
            return true;
        }
        _message->setText(typed.refusal);
        _message->show();
        // The dialog grows for the word rather than squeeze the month.
        adjustSize();
        _dateLine->setFocus(Qt::OtherFocusReason);
        return false;
    }
    _calendar->setSelectedDate(*typed.day);
    closeDateLine();
    return true;
}

void OVDateDialog::accept()
{
    // What stands in the date line is what the user means by OK, not the
    // day the calendar still highlights.
    if (!_dateLine->isHidden() && !applyDateLine())
        return;
    QDialog::accept();
}

bool OVDateDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == _dateLine) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            closeDateLine();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A date that is no day (31/02) or out of range stays in the line, said why.
            applyDateLine();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched != _dateLine && watched != _yearField) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed.size() == 1 && typed.at(0).isDigit()) {
            const QRect cal = _calendar->geometry();
            const int h = _dateLine->sizeHint().height();
            _dateLine->setGeometry(cal.left() + cal.width() / 4, cal.bottom() - h - 8, cal.width() / 2, h);
            _dateLine->clear();
            _dateLine->show();
            _dateLine->raise();
            _dateLine->setFocus(Qt::OtherFocusReason);
            _dateLine->insert(typed);
            return true;
        }
    }
    if (watched == _yearField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The field applies the year as usual, but the key would then go
            // on to the dialog and press OK with the day still selected (today
            // for an empty date): it stops here.
            static_cast<QObject *>(_yearField)->event(event);
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QDate OVDateDialog::date() const { return _calendar->selectedDate(); }

OVTimeDialog::OVTimeDialog(QTime initial, QWidget *parent) : QDialog(parent), _edit(new QTimeEdit(this))
{
    setWindowTitle(QStringLiteral("Επιλογή ώρας"));
    setModal(true);
    _edit->setDisplayFormat(QStringLiteral("HH:mm"));
    _edit->setTime(QTime(initial.hour(), initial.minute()));
    QFont f = _edit->font();
    f.setPixelSize(28);
    _edit->setFont(f);
    auto *col = new QVBoxLayout(this);
    col->addWidget(_edit);
    col->addWidget(buttons(this));
}

void OVTimeDialog::setRange(QTime earliest, QTime latest)
{
    // Whole minutes: the clock shows and gives no seconds.
    const QTime first(earliest.hour(), earliest.minute());
    const QTime last(latest.hour(), latest.minute());
    const QTime shown = _edit->time();
    _edit->setTimeRange(first, last);
    _edit->setTime(std::clamp(shown, first, last));
}

QTime OVTimeDialog::time() const { return _edit->time(); }

namespace OVPickers {

QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, QDate initial, QDate first, QDate last)
{
    QPointer<OVDateDialog> d = new OVDateDialog(initial, first, last, parent ? parent->window() : nullptr);
    const bool ok = co_await run(d);
    std::optional<QDate> out;
    if (d) {
        if (ok)
            out = d->date();
        d->deleteLater();
    }
    co_return out;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QTime initial, QTime earliest, QTime latest)
{
    QPointer<OVTimeDialog> d = new OVTimeDialog(initial, parent ? parent->window() : nullptr);
    if (earliest != QTime(0, 0) || latest != QTime(23, 59))
        d->setRange(earliest, latest);
    const bool ok = co_await run(d);
    std::optional<QTime> out;
    if (d) {
        if (ok)
            out = d->time();
        d->deleteLater();
    }
    co_return out;
}

} // namespace OVPickers

#include "moc_ov_picker_dialogs.cpp"

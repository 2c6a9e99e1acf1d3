#include "ui/core/widgets/ov_picker_dialogs.h"

#include "ui/core/ui/signal_latch.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <qcorosignal.h>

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
    QObject::connect(d, &QObject::destroyed, &latch, &OVSignalLatch::fire);
    d->open();
    co_await qCoro(&latch, &OVSignalLatch::fired);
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
    auto *col = new QVBoxLayout(this);
    col->addWidget(_calendar);
    col->addWidget(buttons(this));
    connect(_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    // Qt's calendar names its year field; without it there is nothing to guard.
    _yearField = _calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
    if (_yearField)
        _yearField->installEventFilter(this);
}

bool OVDateDialog::eventFilter(QObject *watched, QEvent *event)
{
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

QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QTime initial)
{
    QPointer<OVTimeDialog> d = new OVTimeDialog(initial, parent ? parent->window() : nullptr);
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

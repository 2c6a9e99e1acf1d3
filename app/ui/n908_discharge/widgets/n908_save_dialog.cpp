/*
 * Puts up a modal card on which a discharge note is moved to another status, and stores an altered
 * copy of the note through the view model's command. Choosing a target and running the command
 * both end in redraw(), which derives the exit field, the messages and the busy veil from the
 * chosen target, the command and its last error. save() validates, fills in the copy and awaits
 * the command; success emits finished(true), which is the answer open() is waiting for, while a
 * refusal or failure leaves the card up for another try.
 */
#include "ui/n908_discharge/widgets/n908_save_dialog.h"

#include "ui/core/ui/ov_modal.h"
#include "ui/core/ui/ov_modal_answer.h"
#include "ui/core/ui/ov_progress.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/widgets/ov_date_pickers.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_field_frame.h"
#include "ui/core/widgets/text_controller.h"
#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "utils/clock.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace {

// Shared by the picker's options and storedExitTime(), so the month names written in the field are
// the ones it is parsed with.
const QLocale &n908GreekLocale()
{
    static const QLocale greek(QLocale::Greek, QLocale::Greece);
    return greek;
}

QLabel *n908RedLine(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #E74C3C;"));
    l->hide();
    return l;
}

// The admission day and the default exit moment, from the hospitalization.
struct N908ExitDefaults {
    QDate admission;
    QDateTime exit;
};

// Day and time fall back to the clock separately: a stored day with an empty time, at 14:20:10,
// gives that day at 14:20:10. Text that does not parse makes the whole exit moment fall back to
// now.
N908ExitDefaults n908ExitDefaults(const Discharge &d)
{
    const QDateTime now = Clock::now();
    // A missing hospitalization and an unset field both read as empty text, so the fallbacks below
    // handle them alike.
    const auto text = [&d](auto field) { return d.hosp ? ((*d.hosp).*field).value_or(QString()) : QString(); };
    const QString admitted = text(&Hosp::admitionDate);
    const QDate admission = admitted.isEmpty() ? now.date() : QDate::fromString(admitted, QStringLiteral("dd/MM/yyyy"));
    QString day = text(&Hosp::dischargeDate), time = text(&Hosp::dischargeTime);
    if (day.isEmpty())
        day = now.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (time.isEmpty())
        time = now.time().toString(QStringLiteral("HH:mm:ss"));
    const QDateTime exit = QDateTime::fromString(day + QLatin1Char(' ') + time, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return {admission.isValid() ? admission : now.date(), exit.isValid() ? exit : now};
}

} // namespace

namespace n908 {

QString storedExitTime(const QString &fieldText)
{
    const QDateTime read = n908GreekLocale().toDateTime(fieldText, kExitFormat);
    return read.isValid() ? read.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

Discharge enrichDischarge(Discharge copy, const QString &toStatus, const QString &exitFieldText)
{
    if (!copy.exitirio)
        return copy;
    copy.exitirio->exitirioStatus = toStatus;
    // An active note whose exit text cannot be read is treated like one with no text: the line
    // below then clears whatever exit time the copy carried.
    const QString stored = toStatus == kActive && !exitFieldText.isEmpty() ? storedExitTime(exitFieldText) : QString();
    copy.exitirio->exitirioDateTime = stored.isEmpty() ? std::nullopt : std::optional<QString>(stored);
    return copy;
}

} // namespace n908

SaveDialog::SaveDialog(std::shared_ptr<N908SaveDialogViewModel> vm, const Discharge &discharge, QWidget *parent)
    : QFrame(parent), _vm(std::move(vm)), _discharge(discharge), _exitText(new TextController(this))
{
    setObjectName(QStringLiteral("n908SaveDialog"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#n908SaveDialog { background: white; border-radius: 28px; }"));
    setMinimumWidth(440);
    const QString code = discharge.exitirio ? discharge.exitirio->exitirioStatus.value_or(QString()) : QString();
    _fromStatus = n908::statusOfCode(code).name;
    // Preselects the first target, so the status table must list at least one for the note's
    // current status.
    _toStatus = n908::statusNamed(_fromStatus).targets.first();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 16);
    auto *title = new QLabel(n908::kSaveDialogTitle, this);
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setPixelSize(20);
    title->setFont(tf);
    col->addWidget(title);
    for (const QString &target : n908::statusNamed(_fromStatus).targets) {
        auto *option = new QRadioButton(target, this);
        // redraw() sets the checks from _toStatus. Qt's own exclusivity would refuse to uncheck
        // the checked button, and without it a click on the chosen option unchecks it until
        // redraw() checks it again.
        option->setAutoExclusive(false);
        connect(option, &QRadioButton::clicked, this, [this, target] { chooseTarget(target); });
        col->addWidget(option);
        _options.append(option);
    }
    _exitSlot = new QWidget(this);
    _exitBox = new QVBoxLayout(_exitSlot);
    _exitBox->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_exitSlot);
    // Room for the exit field is kept while it is not shown, so choosing
    // "Ενεργό" does not move the save button from under the pointer.
    if (n908::statusNamed(_fromStatus).targets.contains(n908::kActive)) {
        // Built here to be measured; the redraw() at the end of the constructor deletes it again
        // if the preselected target is not the active one.
        buildExitField();
        _exitSlot->setMinimumSize(_exitField->sizeHint());
    }
    _validation = n908RedLine(this);
    _failure = n908RedLine(this);
    col->addWidget(_validation);
    col->addWidget(_failure);
    _save = new QPushButton(QStringLiteral("Αποθήκευση"), this);
    ovGuardWrite(_save, this, [this] { save(); })->followSessions()->setBusyCommands({_vm->storeDischarge});
    col->addWidget(_save, 0, Qt::AlignRight);

    // Kept out of the column layout so that it can cover the whole card; resizeEvent() gives it
    // its size.
    _veil = new QWidget(this);
    _veil->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 128); border-radius: 28px;"));
    auto *veilLayout = new QVBoxLayout(_veil);
    veilLayout->addWidget(new OVLoadingIndicator(_veil), 0, Qt::AlignCenter);
    _veil->hide();
    connect(_vm->storeDischarge, &CommandBase::changed, this, &SaveDialog::redraw);
    // Comes last because redraw() dereferences the message lines, the save button and the veil.
    redraw();
}

SaveDialog::~SaveDialog() = default;

// Drops the typed exit time on every choice, even of the target already chosen. The failure line
// is not cleared here, since redraw() derives it anew.
void SaveDialog::chooseTarget(const QString &status)
{
    _toStatus = status;
    _exitText->clear();
    _validation->clear();
    redraw();
}

void SaveDialog::buildExitField()
{
    const N908ExitDefaults defaults = n908ExitDefaults(_discharge);
    OVDateTimePickerOptions options;
    options.dateFormat = n908::kExitFormat;
    options.locale = n908GreekLocale();
    options.initialDate = defaults.exit.date();
    // Seconds are dropped from the suggestion: 14:20:10 is offered as 14:20.
    options.initialTime = QTime(defaults.exit.time().hour(), defaults.exit.time().minute());
    // The picker's own default, but from the replaceable clock.
    options.lastDate = Clock::now().date().addDays(365);
    options.required = true;
    _exitField = new OVDateTimePicker(_exitText, defaults.admission, n908::kExitFieldLabel, options, _exitSlot);
    _exitBox->addWidget(_exitField);
}

void SaveDialog::redraw()
{
    for (QRadioButton *o : _options)
        o->setChecked(o->text() == _toStatus);
    const bool active = _toStatus == n908::kActive;
    if (active && !_exitField)
        buildExitField();
    if (!active && _exitField) {
        // The text controller belongs to the dialog and outlives the field. The pointer must be
        // nulled, as it decides whether a later redraw() builds a new one.
        delete _exitField;
        _exitField = nullptr;
    }
    _validation->setVisible(!_validation->text().isEmpty());
    const std::optional<Error> &failed = _vm->lastError();
    // A save whose reply never came may have been stored: it is not said to have failed.
    _failure->setText(_sessionRefused ? SessionScope::kChangedText
                      : failed        ? OVError::writeFailureText(*failed, n908::kSaveFailedText)
                                      : n908::kSaveFailedText);
    _failure->setVisible(_sessionRefused || failed.has_value());
    const bool busy = _vm->storeDischarge->running();
    _veil->setVisible(busy);
    _veil->raise();
    _save->setEnabled(!busy);
    // Emitted on every redraw, changed or not, so receivers must tolerate repeats.
    Q_EMIT busyChanged(busy);
    Q_EMIT contentChanged();
}

void SaveDialog::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    _veil->setGeometry(rect());
}

QCoro::Task<> SaveDialog::save()
{
    _validation->clear();
    redraw();
    // What the dialog marks required is required: an active note is never
    // stored, and so never printed, without its exit time. A field just
    // brought in by a choice may not be shown yet; it counts all the same.
    if (!OVForm::validate(this, true))
        co_return;
    const bool active = _toStatus == n908::kActive;
    const QString amka = _discharge.patient ? _discharge.patient->amka.value_or(QString()) : QString();
    // A missing patient counts as a missing AMKA. With no AMKA, a foreigner flag of "1" lets
    // activation through, while "0" or an unset flag stops it.
    if (active && amka.isEmpty() && _discharge.patientIsForeigner.value_or(QString()) != QLatin1String("1")) {
        _validation->setText(n908::kAmkaRequiredText);
        redraw();
        co_return;
    }
    // The dialog's own note keeps its original status, so another target can be tried after a
    // failure.
    const Discharge copy = n908::enrichDischarge(_discharge.copy(), _toStatus, _exitText->text());
    // Checked as the store's request is built, in this turn of the event loop.
    _sessionRefused = !_scope.isCurrent();
    if (_sessionRefused) {
        redraw();
        co_return;
    }
    // The dialog may be destroyed during the await, so no member may be touched afterwards until
    // self is checked. The local vm keeps the command alive meanwhile.
    QPointer<SaveDialog> self(this);
    const auto vm = _vm;
    // Without this, the result of an earlier attempt could be read as the outcome of this one.
    vm->storeDischarge->clearResult();
    co_await vm->storeDischarge->execute(copy);
    if (!self)
        co_return;
    const auto &result = vm->storeDischarge->result();
    if (result && result->isOk() && !vm->lastError())
        Q_EMIT finished(true);
}

QCoro::Task<bool> SaveDialog::open(QWidget *page, std::shared_ptr<N908SaveDialogViewModel> vm, Discharge discharge)
{
    QWidget *window = page ? page->window() : nullptr;
    if (!window)
        co_return false;
    auto *dialog = new SaveDialog(std::move(vm), discharge);
    auto *modal = new OVModal(window, dialog, OVModal::Placement::Center, true);
    QObject::connect(dialog, &SaveDialog::busyChanged, modal, [modal](bool busy) { modal->setDismissible(!busy); });
    // Queued, so the modal is placed after the redraw that changed the rows has returned, not in
    // the middle of it.
    QObject::connect(dialog, &SaveDialog::contentChanged, modal, &OVModal::updatePlacement, Qt::QueuedConnection);
    co_return co_await ovModalAnswer(modal, dialog, &SaveDialog::finished, false);
}

#include "moc_n908_save_dialog.cpp"

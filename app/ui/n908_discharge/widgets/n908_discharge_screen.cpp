/*
 * Shows one discharge note in tabs and runs its save, print and certificate store. Signals from
 * the entry, its load command and the view model meet in follow(), which shows loading, an error
 * or the note; buildNote() makes the widgets after a load, while late lookup lists are only filled
 * in by showLists(). _saving covers a save from its dialog on, _busy the work that follows it and
 * the prints. The long runs are coroutines that can outlive the page: they hold the entry by
 * shared pointer and ask a QPointer before touching the page again.
 */
#include "ui/n908_discharge/widgets/n908_discharge_screen.h"

#include "models/legacy/navigation.h"
#include "registry.h"
#include "ui/core/notifications/ov_notifications.h"
#include "ui/core/themes/ov_icons.h"
#include "ui/core/ui/navigator.h"
#include "ui/core/ui/ov_display_field.h"
#include "ui/core/ui/ov_write_guard.h"
#include "ui/core/ui/windows/editor/ov_editor_toolbar.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/core/widgets/ov_states.h"
#include "ui/core/widgets/ov_scaffold.h"
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"
#include "ui/n908_discharge/view_model/n908_entry.h"
#include "ui/n908_discharge/view_model/n908_icd10_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_save_dialog_view_model.h"
#include "ui/n908_discharge/view_model/n908_statuses.h"
#include "ui/n908_discharge/widgets/n908_icd10.h"
#include "ui/n908_discharge/widgets/n908_print_sequence.h"
#include "ui/n908_discharge/widgets/n908_save_dialog.h"
#include "ui/n908_discharge/widgets/n908_tabs.h"
#include "utils/session.h"
#include "utils/snackbar_service.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcorosignal.h>

namespace {

QString n908StatusCode(const Discharge &d) { return d.exitirio ? d.exitirio->exitirioStatus.value_or(QString()) : QString(); }

// Grows whenever a lookup list arrives (they load once, from empty).
qsizetype n908ListsSize(const N908DischargeViewModel &vm)
{
    // With 3 genders and the rest still empty the sum is 3; 12 doctors arriving make it 15, which
    // differs from _listsShown, and follow() then has the choices filled in.
    return vm.genders().size() + vm.attendingDoctors().size() + vm.doctors().size() + vm.dischargeStatuses().size();
}

QToolButton *n908Action(const QString &icon, const QString &tip)
{
    auto *b = new QToolButton;
    b->setIcon(OVIcons::icon(icon, Qt::black, 24));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

QString N908DischargeScreen::statusDescription(const QList<Enum> &statuses, const QString &statusCode)
{
    // An entry must also hold a value, so one without cannot match a note with no status. Until
    // the lookup list has arrived nothing matches and the fallback text stands; showLists() sets
    // the text again then.
    for (const Enum &e : statuses)
        if (e.valueText() == statusCode && e.value)
            return e.description.value_or(QString());
    return QStringLiteral("Χωρίς εξιτήριο");
}

QColor N908DischargeScreen::statusColor(const QString &statusCode) { return n908::colorOfCode(statusCode); }

// The parameter is moved from first, so the initialisers after it read the member _entry. That
// works because the header declares _entry before _vm and _npsCode; fields are set in that order,
// not in the order written here.
N908DischargeScreen::N908DischargeScreen(std::shared_ptr<N908Entry> entry, QWidget *parent)
    : QWidget(parent), _entry(std::move(entry)), _vm(_entry->viewModel()), _npsCode(_entry->code()),
      _note(new QWidget), _save(n908Action(QStringLiteral("save"), QStringLiteral("Αποθήκευση")))
{
    setObjectName(QStringLiteral("n908DischargeScreen"));
    _noteLayout = new QVBoxLayout(_note);
    _noteLayout->setContentsMargins(0, 0, 0, 0);
    _body = new OVStates(_note, [this] {
        _entry->loadDischarge()->clearResult();
        _entry->load();
    });
    _error = _body->errorView();
    // _busy is still false while the save dialog is open, so the button's busy test asks for
    // _saving too.
    ovGuardWrite(_save, this, [this] { save(); })->followSessions()->setBusy([this] { return _busy || _saving; });
    OVScaffold::Parts parts;
    parts.actions = {_save};
    auto *page = new OVScaffold(QStringLiteral("Εξιτήριο"), _body, parts, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    connect(_entry->loadDischarge(), &CommandBase::changed, this, &N908DischargeScreen::follow);
    connect(_entry.get(), &N908Entry::changed, this, &N908DischargeScreen::follow);
    connect(_vm.get(), &N908DischargeViewModel::changed, this, &N908DischargeScreen::follow);
    follow();
}

N908DischargeScreen::~N908DischargeScreen() = default;

void N908DischargeScreen::open(QWidget *from, const QString &npsCode, std::shared_ptr<N908DischargeViewModel> vm)
{
    Screens::openScreen(from, QStringLiteral("n908"), [&]() -> QWidget * {
        if (!vm)
            vm = registry().get<N908DischargeViewModel>();
        return new N908DischargeScreen(N908Entry::open(vm, npsCode));
    });
}

void N908DischargeScreen::follow()
{
    const auto *load = _entry->loadDischarge();
    const bool running = load->running();
    // True only on the call that first sees the load no longer running, which tells a finished
    // load from the other changes that lead here. _wasRunning is updated before the branches, so
    // each of them leaves it right for the next call.
    const bool finished = _wasRunning && !running;
    _wasRunning = running;
    if (running) {
        _body->showLoading();
    } else if (!load->result()) {
        // An entry whose load has not started (or whose result a retry just
        // cleared): it starts now, unless the retry starts it first.
        _body->showLoading();
        // Queued, because follow() may run inside the clearResult() of a retry, whose own load()
        // comes right after. Several calls may queue a start each; the checks let only the first
        // of them through. With this as context, a start still queued when the page goes is
        // dropped.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!_entry->loadDischarge()->running() && !_entry->loadDischarge()->result())
                    _entry->load();
            },
            Qt::QueuedConnection);
    } else if (load->result()->isError()) {
        _body->showError(load->result()->error());
    } else if (_entry->noteOutlivedItsSession()) {
        // Read from another backend or under another account: neither shown
        // nor saved here; the retry reads it in the session of now.
        _body->showError(Error(FailureKind::Plain, SessionScope::kChangedText));
    } else {
        const qsizetype lists = n908ListsSize(*_vm);
        // A page opened on an entry already read never sees a load end, so _built makes the first
        // build happen. Later changes without a load must not rebuild, or the tabs would be thrown
        // away under the user.
        const bool loaded = finished || !_built;
        if (loaded)
            buildNote();
        else if (lists != _listsShown)
            showLists();
        _body->showContent();
        updateActions();
        lookUpCertificate(loaded);
        return;
    }
    updateActions();
}

void N908DischargeScreen::lookUpCertificate(bool loaded)
{
    const N908NoteKey key{Session::key(), _npsCode};
    const Discharge &note = _entry->discharge();
    if (!_entry->holdsNote() || !canPrint(n908StatusCode(note)) || _vm->storingCertificate(key) ||
        _vm->lookingUpCertificate(key))
        return;
    // Read at each load, and again once a store left it unknown; a read that
    // failed waits for the next load.
    if (!loaded && _vm->certificateStored(key) != N908Stored::Unknown)
        return;
    const QString hosp = note.exitirio ? note.exitirio->exitirioHosp.value_or(QString()) : QString();
    // The lambda captures nothing and takes parameters: these are kept in the coroutine's frame,
    // while captures would go with the temporary lambda at the end of the statement. The shared
    // pointer keeps the view model alive if the page closes before the answer.
    [](std::shared_ptr<N908DischargeViewModel> vm, N908NoteKey key, QString hosp) -> QCoro::Task<> {
        co_await vm->lookUpCertificate(std::move(key), std::move(hosp));
    }(_vm, key, hosp);
}

void N908DischargeScreen::updateActions()
{
    const bool own = _entry->holdsNote();
    const N908NoteKey key{Session::key(), _npsCode};
    _save->setEnabled(own && !_busy);
    if (_printButton)
        _printButton->setEnabled(own && !_busy);
    // Its certificate may still be being stored by a save made on a page
    // since left: the store waits for it, not beside it.
    if (_storeButton)
        _storeButton->setEnabled(own && !_busy && !_vm->storingCertificate(key));
    // A store that may still land comes first. After a failed store, Some gives the line about the
    // new certificate and anything else the line about a missing one. None without a failure also
    // reads as missing; Unknown without one leaves the text empty, which hides the line.
    if (_missingLine) {
        QString line;
        const N908Stored stored = _vm->certificateStored(key);
        if (stored == N908Stored::MayLand)
            line = n908::kCertificateMayLandLine.arg(n908::landsAtText(_vm->certificateLandsInMs(key)));
        else if (_vm->newCertificateNotStored(key))
            line = stored == N908Stored::Some ? n908::kNewCertificateNotStoredLine : n908::kCertificateMissingLine;
        else if (stored == N908Stored::None)
            line = n908::kCertificateMissingLine;
        _missingLine->setText(line);
        _missingLine->setVisible(own && !line.isEmpty());
    }
}

void N908DischargeScreen::showLists()
{
    _listsShown = n908ListsSize(*_vm);
    if (_status)
        _status->setValue(statusDescription(_vm->dischargeStatuses(), n908StatusCode(_entry->discharge())));
    if (_tabs)
        n908::updateChoices(_tabs, _vm->genders(), _vm->attendingDoctors(), _vm->doctors());
}

void N908DischargeScreen::buildNote()
{
    // Read before the old tabs are deleted and set again at the end, so a reload leaves the user
    // on the same tab. The index stays valid because buildTabs() adds the same eight tabs each
    // time.
    const int tab = _tabs ? _tabs->currentIndex() : 0;
    delete _header;
    delete _tabs;
    // These went with _header and _tabs. updateActions() and rebuildDiagnoses() test them for
    // null, and for a note that cannot be printed the two buttons and the line are not made again.
    _diagnosesPage = nullptr;
    _printButton = nullptr;
    _storeButton = nullptr;
    _missingLine = nullptr;
    _built = true;
    _listsShown = n908ListsSize(*_vm);
    const QString code = n908StatusCode(_entry->discharge());
    _header = new QWidget(_note);
    auto *col = new QVBoxLayout(_header);
    col->addWidget(new OVDisplayField(QStringLiteral("ΝΠΣ:"), _npsCode, std::nullopt, true));
    auto *line = new QHBoxLayout;
    _status = new OVDisplayField(QStringLiteral("Κατάσταση εξιτηρίου:"), statusDescription(_vm->dischargeStatuses(), code),
                                 statusColor(code), true);
    line->addWidget(_status);
    if (canPrint(code)) {
        _printButton = n908Action(QStringLiteral("print"), QStringLiteral("Εκτύπωση"));
        connect(_printButton, &QToolButton::clicked, this, &N908DischargeScreen::reprint);
        line->addWidget(_printButton);
        _storeButton = n908Action(QStringLiteral("cloud_upload"), n908::kStoreCertificateAction);
        ovGuardWrite(_storeButton, this, [this] { storeCertificate(); })->followSessions();
        line->addWidget(_storeButton);
    }
    line->addStretch(1);
    col->addLayout(line);
    if (canPrint(code)) {
        _missingLine = new QLabel(_header);
        _missingLine->setTextFormat(Qt::PlainText);
        _missingLine->setWordWrap(true);
        _missingLine->setStyleSheet(QStringLiteral("color: #E74C3C;"));
        col->addWidget(_missingLine);
    }
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    col->addWidget(divider);
    _noteLayout->addWidget(_header);
    buildTabs();
    _tabs->setCurrentIndex(tab);
}

void N908DischargeScreen::buildTabs()
{
    Discharge &note = _entry->discharge();
    _tabs = new QTabWidget(_note);
    _tabs->setUsesScrollButtons(true);
    _tabs->tabBar()->setExpanding(false);
    _tabs->addTab(n908::patientDetailsTab(note, _vm->genders()), kTabTitles[0]);
    _tabs->addTab(n908::hospDetailsTab(note, _vm->attendingDoctors(), _vm->doctors()), kTabTitles[1]);
    _tabs->addTab(n908::outcomeTab(note), kTabTitles[2]);
    // A fixed page round the diagnoses: rebuildDiagnoses() swaps the list inside it, while the tab
    // and the listener stay.
    _diagnosesPage = new QWidget;
    (new QVBoxLayout(_diagnosesPage))->setContentsMargins(0, 0, 0, 0);
    auto *listener = new OVNotificationListener(_diagnosesPage);
    connect(listener, &OVNotificationListener::update, this, [this](const OVUpdateNotification &n, bool *handled) {
        _entry->discharge().mdiagnosis = n.value.value<QList<MDiagnosis>>();
        *handled = true;
        rebuildDiagnoses();
    });
    connect(listener, &OVNotificationListener::dismiss, this, [this](const OVDismissNotification &n, bool *handled) {
        n908::removeDiagnosis(_entry->discharge(), n.id);
        *handled = true;
        rebuildDiagnoses();
    });
    rebuildDiagnoses();
    _tabs->addTab(_diagnosesPage, kTabTitles[3]);
    _tabs->addTab(n908::medProceduresTab(note), kTabTitles[4]);
    _tabs->addTab(n908::textTab(note.history), kTabTitles[5]);
    _tabs->addTab(n908::textTab(note.instructions), kTabTitles[6]);
    _tabs->addTab(n908::textTab(note.followUps), kTabTitles[7]);
    _noteLayout->addWidget(_tabs, 1);
}

void N908DischargeScreen::rebuildDiagnoses()
{
    if (!_diagnosesPage)
        return;
    // The row that raised the change may still be on the stack: it goes later.
    for (QWidget *old : _diagnosesPage->findChildren<n908::ICD10 *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden at once, as a hidden widget takes no room in the layout beside its successor. If
        // two changes come before the event loop turns, an old list is found twice; a second
        // deleteLater() does no harm.
        old->hide();
        old->deleteLater();
    }
    // The picker's catalogue is the session's that the note was read in.
    auto *tab = new n908::ICD10(_entry->discharge().mdiagnosis.value_or(QList<MDiagnosis>()),
                                registry().get<N908ICD10DialogViewModel>(), _diagnosesPage);
    _diagnosesPage->layout()->addWidget(tab);
}

void N908DischargeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The session may have changed while the page was hidden. Only follow() asks whether the note
    // outlived it, so it is asked again at each show.
    follow();
}

void N908DischargeScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_F5) {
        QWidget::keyPressEvent(event);
        return;
    }
    OVEditorToolbar::askToReload(
        this, [this] { return canReload(); }, [this] { return _entry->hasUnsavedEdits(); }, [this] { reload(); });
}

bool N908DischargeScreen::canReload() const
{
    // A save or a print runs on the note as it is: a load now would read the
    // stored one in beside it.
    return !_entry->loadDischarge()->running() && !_busy && !_saving;
}

void N908DischargeScreen::reload()
{
    _entry->loadDischarge()->clearResult();
    _entry->load();
}

QCoro::Task<> N908DischargeScreen::save()
{
    if (!_entry->holdsNote() || _busy || _saving)
        co_return;
    // The dialog and what follows the save work for the backend and account
    // the note was read from, or stop.
    const SessionScope scope;
    _saving = true;
    // Each co_return below, and an exception, must clear the flag, or the page could neither save
    // nor reload again. The page may be gone by then, hence the pointer that is null once it is.
    const auto ended = qScopeGuard([page = QPointer<N908DischargeScreen>(this)] {
        if (page)
            page->_saving = false;
    });
    // Past the first co_await this may be deleted: page access goes through self, and entry and
    // code are copies that live in the coroutine.
    QPointer<N908DischargeScreen> self(this);
    // What follows the save writes only into this page's entry.
    const auto entry = _entry;
    const QString code = _npsCode;
    const auto saveVm = registry().get<N908SaveDialogViewModel>();
    saveVm->reset();
    // A store still on its way as the session ends is told then, not later.
    const RunOnItsWay onItsWay(scope, [saveVm, code] {
        return saveVm->storeDischarge->running() ? n908::kSaveOnItsWayText.arg(code) : QString();
    });
    bool saved = co_await SaveDialog::open(this, saveVm, entry->discharge());
    if (!saved && saveVm->storeDischarge->running()) {
        // The dialog was closed under its store (the session ended): the note
        // may still be stored, and what it owes must then be finished or told.
        while (saveVm->storeDischarge->running())
            co_await qCoro(saveVm->storeDischarge, &CommandBase::changed);
        // The dialog returned false here, so the outcome is read from the command: a store that
        // went through counts as a save, and what follows it still runs.
        const auto &result = saveVm->storeDischarge->result();
        saved = result && result->isOk() && !saveVm->lastError();
        if (!saved && result && result->isError())
            n908::sayOf(scope, code, self.data(), OVError::userText(result->error()));
    }
    if (!saved)
        co_return;
    // Taken before anything else runs: whether the save made the note active.
    const std::optional<Discharge> &stored = saveVm->lastStored();
    // Compared with the name, not the code: the note sent carries the name the dialog offered,
    // such as kActive, whereas a note read back has a code such as 3.
    const bool savedActive = stored && stored->exitirio && stored->exitirio->exitirioStatus == n908::kActive;
    n908::sayOf(scope, code, self.data(), QStringLiteral("Αποθηκεύτηκε"), 600);
    // The note is stored: its certificate must not depend on this page staying.
    if (self)
        self->setBusy(true);
    co_await n908::finishSave(entry, savedActive, QPointer<QWidget>(self.data()), scope);
    if (self)
        self->setBusy(false);
}

void N908DischargeScreen::setBusy(bool busy)
{
    _busy = busy;
    updateActions();
}

void N908DischargeScreen::reprint()
{
    if (!_entry->holdsNote() || _busy)
        return;
    // Runs at once up to its first co_await, so self is still set for setBusy(true); after it the
    // page may be gone. The entry parameter keeps the note alive until the print is done.
    [](QPointer<N908DischargeScreen> self, std::shared_ptr<N908Entry> entry) -> QCoro::Task<> {
        self->setBusy(true);
        co_await n908::printCertificate(entry, QPointer<QWidget>(self.data()), true);
        if (self)
            self->setBusy(false);
    }(this, _entry);
}

void N908DischargeScreen::storeCertificate()
{
    // _busy speaks only of this page. The view model also knows of a store started from another
    // page for the same note and session, and two must not run side by side.
    if (!_entry->holdsNote() || _busy || _vm->storingCertificate({Session::key(), _npsCode}))
        return;
    [](QPointer<N908DischargeScreen> self, std::shared_ptr<N908Entry> entry) -> QCoro::Task<> {
        self->setBusy(true);
        co_await n908::storeCertificate(entry, QPointer<QWidget>(self.data()));
        if (self)
            self->setBusy(false);
    }(this, _entry);
}

#include "moc_n908_discharge_screen.cpp"

#include "ui/xreostika/view_model/xreostika_view_model.h"

#include "ui/core/ui/ov_confirm_dialog.h"
#include "ui/core/ui/ui_host.h"
#include "ui/core/view_model/ov_step.h"
#include "utils/account_store.h"
#include "utils/boot_clock.h"
#include "utils/clock.h"
#include "utils/overlay_manager.h"
#include "utils/pdf_print.h"
#include "utils/snackbar_service.h"
#include "utils/utils.h"
#include "ui/core/widgets/ov_error.h"

#include <QPointer>
#include <QWidget>

XreostikaViewModel::XreostikaViewModel(std::shared_ptr<HospRepository> hosps, std::shared_ptr<NotePdfRepository> notes)
    : getHosp(new Command1<Json, QString>([this](QString code) { return _getHosp(std::move(code)); }, this))
    , getNumberOfNotePdfs(
          new Command1<qint64, QString>([this](QString id) { return _getNumberOfNotePdfs(std::move(id)); }, this))
    , createNotePdf(new Command1<QByteArray, CreateNotePdfRequest>(
          [this](CreateNotePdfRequest r) { return _createNotePdf(std::move(r)); }, this))
    , _hosps(std::move(hosps))
    , _notes(std::move(notes))
{
}

QString XreostikaViewModel::notFoundText(const QString &npsCode)
{
    return QStringLiteral("Δεν βρέθηκε νοσηλεία με ΝΠΣ ") + npsCode + QStringLiteral(".");
}

qint64 XreostikaViewModel::daysOfStay(const QDate &admission, const QDate &today)
{
    return admission.daysTo(today);
}

QString XreostikaViewModel::confirmationText(qint64 daysLeft)
{
    return QStringLiteral("Δεν υπάρχει ανάγκη για δημιουργία νέου χρεωστικού σημειώματος.\n"
                          "Τα χρεωστικά σημειώματα είναι για τρείς ημέρες το καθένα.\n"
                          "Σύμφωνα με τις ημέρες παραμονής του ασθενούς, στο τελευταίο χρεωστικό χωρούν ")
        + QString::number(daysLeft) + QStringLiteral(" ημέρες.");
}

void XreostikaViewModel::_updateError(const Error &error) { _lastError = error; }

QCoro::Task<Result<Json>> XreostikaViewModel::_getHosp(QString npsCode)
{
    _lastError.reset();
    _hospData = {};
    _hospPatient.clear();
    const auto read = [this](const Json &reply) {
        const GetHospResponse envelope = GetHospResponse::fromJson(reply);
        _hospData = xreostika::HospData::from(envelope.data.isEmpty() ? GetHospResponseData{} : envelope.data.first());
        _hospPatient = envelope.data.isEmpty() ? QString() : envelope.data.first().patient.value_or(QString()).trimmed();
    };
    const auto failed = [this](const Error &error) { _updateError(error); };
    Result<Json> outcome = co_await ovStep<Json>([&] { return _hosps->searchWithNpsCode(npsCode); }, read, failed);
    Q_EMIT changed();
    co_return outcome;
}

QCoro::Task<Result<qint64>> XreostikaViewModel::_getNumberOfNotePdfs(QString hospId)
{
    _lastError.reset();
    _numberOfNotePdfs = -1;
    const auto read = [this](const qint64 &count) { _numberOfNotePdfs = count; };
    const auto failed = [this](const Error &error) { _updateError(error); };
    Result<qint64> outcome = co_await ovStep<qint64>([&] { return _notes->numberOfNotePdfs(hospId); }, read, failed);
    Q_EMIT changed();
    co_return outcome;
}

QCoro::Task<Result<QByteArray>> XreostikaViewModel::_createNotePdf(CreateNotePdfRequest request)
{
    // Started by the flow right after it checked its session.
    const SessionScope session;
    _lastError.reset();
    _pdf.reset();
    Json body = request.toJson();
    const auto read = [this](const QByteArray &pdf) { _pdf = pdf; };
    const auto failed = [this](const Error &error) { _updateError(error); };
    Result<QByteArray> outcome = co_await ovStep<QByteArray>([&] { return _notes->createNotePdf(session, body); }, read, failed);
    Q_EMIT changed();
    co_return outcome;
}

namespace {

// The question a note of the record asks before another is made; "" when
// the answer does not ask.
QString xreostikaQuestionOf(const N32NoteAnswer &answer)
{
    switch (answer.claim) {
    case N32NoteClaim::mayExistHere:
        return OVError::kOutcomeUnknownText;
    case N32NoteClaim::unconfirmedHere:
        return OVError::kOutcomeUnconfirmedText;
    case N32NoteClaim::mayExist:
        return XreostikaViewModel::kOtherMayExistText;
    case N32NoteClaim::madeNotCounted:
        return XreostikaViewModel::kMadeNotCountedText.arg(answer.at.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    default:
        return {};
    }
}

} // namespace

QCoro::Task<N32NoteAnswer> XreostikaViewModel::_claimNote(SessionScope session, N32NoteAsk ask)
{
    const Result<N32NoteAnswer> claimed = co_await N32SaveRecord::claimDebitNote(session.key(), ask);
    // A record that cannot be written at all keeps nothing apart: the note
    // goes once without it, and that is said.
    if (claimed.isError() && AccountStore::cannotWrite(claimed.error())) {
        _unguarded = true;
        co_return N32NoteAnswer{};
    }
    if (claimed.isError()) {
        // What another window has on its way cannot be known: nothing goes.
        _failureEnding(session, kNotCheckedText.arg(OVError::userText(claimed.error())));
        N32NoteAnswer unchecked;
        unchecked.claim = N32NoteClaim::unchecked;
        co_return unchecked;
    }
    const N32NoteAnswer answer = claimed.value();
    switch (answer.claim) {
    case N32NoteClaim::saving:
        _failureEnding(session, kAdmissionSavingText);
        break;
    case N32NoteClaim::making:
        _failureEnding(session, kMakingText);
        break;
    case N32NoteClaim::made:
        _failureEnding(session, kMadeText);
        break;
    case N32NoteClaim::mayLand:
        _failureEnding(session, kMayLandText.arg(Clock::minuteBy(answer.at)));
        break;
    case N32NoteClaim::mayExist:
    case N32NoteClaim::mayExistHere:
    case N32NoteClaim::unconfirmedHere:
    case N32NoteClaim::madeNotCounted:
        // Asked of the user first. Past the question, the note changed
        // since the user was asked: what it is now is told, and nothing goes.
        if (!ask.dryRun)
            _failureEnding(session, xreostikaQuestionOf(answer));
        break;
    case N32NoteClaim::send:
    case N32NoteClaim::unchecked:
        break;
    }
    co_return answer;
}

QCoro::Task<> XreostikaViewModel::_endNote(SessionScope session, QString hospId, N32NoteEnd end)
{
    // Named, not temporaries in the await: the compiler destroys those twice.
    const SessionKey key = session.key();
    if (_unguarded)
        co_return;
    const Result<Unit> ended = co_await N32SaveRecord::endDebitNote(key, hospId, _writer.id, end);
    if (ended.isError())
        SnackbarService::showFor(session, kRecordTroubleText.arg(OVError::userText(ended.error())));
}

void XreostikaViewModel::_failureEnding(const SessionScope &session, const QString &text)
{
    OverlayManager::hideCustomOverlay();
    // A flow that ended in the next account's session tells it nothing.
    SnackbarService::showFor(session, _unguarded ? text + QLatin1Char('\n') + AccountStore::unguardedText(kUnguardedWhat) : text);
}

QCoro::Task<> XreostikaViewModel::createNewXreostiko(QString npsCode)
{
    if (_running)
        co_return;
    // The registry keeps the view model for the run; a test's may go sooner.
    auto keep = shared_from_this();
    _running = true;
    _unguarded = false;
    const SessionScope session;
    // What the flow leaves undone is told as its session ends, not after:
    // nothing of it reaches the next account.
    const RunOnItsWay onItsWay(session, [this, code = npsCode.trimmed()] {
        if (createNotePdf->running())
            return kMakingAtSessionEndText.arg(code);
        return getHosp->running() || getNumberOfNotePdfs->running() ? SessionScope::kChangedText : QString();
    });
    try {
        co_await _runFlow(session, std::move(npsCode));
    } catch (...) {
        const Error error = Error::fromCurrentException();
        _updateError(error);
        _failureEnding(session, OVError::userText(error));
    }
    // Whatever way the flow ended, the window is usable again.
    OverlayManager::hideCustomOverlay();
    _running = false;
}

QCoro::Task<> XreostikaViewModel::_runFlow(SessionScope session, QString npsCode)
{
    // An empty code can come back from the lookup unfiltered and bill another
    // patient's hospitalization.
    const QString code = npsCode.trimmed();
    if (code.isEmpty()) {
        SnackbarService::showFor(session, kNoNpsCode);
        co_return;
    }
    OverlayManager::hideCustomOverlay();
    OverlayManager::showCustomOverlay();

    session.ensureCurrent();
    co_await getHosp->execute(npsCode);
    if (_lastError) {
        _failureEnding(session, OVError::userText(*_lastError));
        co_return;
    }
    const QString hospId = _hospData.hosp.value_or(QString()).trimmed();
    if (hospId.isEmpty()) {
        _failureEnding(session, notFoundText(code));
        co_return;
    }
    session.ensureCurrent();
    const BootTime countAsked = BootClock::now();
    co_await getNumberOfNotePdfs->execute(hospId);
    if (_lastError) {
        _failureEnding(session, OVError::userText(*_lastError));
        co_return;
    }
    if (_numberOfNotePdfs < 0 || _numberOfNotePdfs > kMaxNotes) {
        _failureEnding(session, kBadNoteCount);
        co_return;
    }

    QDateTime admission;
    try {
        admission = Utils::dateStrToObj(_hospData.admissionDate.value_or(QString()).trimmed());
    } catch (const OVFailure &) {
    }
    if (!admission.isValid()) {
        _failureEnding(session, kBadAdmissionDate);
        co_return;
    }

    // The record, read with the count just read: a save of the stay running,
    // or a note of it on its way or just made, in any window, sends nothing.
    N32NoteAsk ask;
    ask.hosp = hospId;
    ask.patient = _hospPatient;
    ask.nps = code;
    ask.count = _numberOfNotePdfs;
    ask.countAsked = countAsked;
    ask.writer = _writer.id;
    ask.dryRun = true;
    const N32NoteAnswer before = co_await _claimNote(session, ask);
    const QString recordQuestion = xreostikaQuestionOf(before);
    if (before.claim != N32NoteClaim::send && recordQuestion.isEmpty())
        co_return;
    if (_numberOfNotePdfs > 0 || !recordQuestion.isEmpty()) {
        OverlayManager::hideCustomOverlay();
        UiHost *host = UiHost::current();
        QPointer<QWidget> page = host && host->navigator() ? host->navigator()->current() : nullptr;
        if (!page || !Navigator::isMounted(page))
            co_return;
        const qint64 daysLeft = 3 * _numberOfNotePdfs - daysOfStay(admission.date(), Clock::now().date());
        const OVConfirmDialog::Options options{QStringLiteral("Δημιουργία νέου"), QStringLiteral("Άκυρο"), false, true};
        const QString question = !recordQuestion.isEmpty() ? recordQuestion : confirmationText(daysLeft);
        const bool confirmed =
            co_await OVConfirmDialog::ask(page, QStringLiteral("Επιβεβαίωση δημιουργίας"), question, options);
        if (!confirmed)
            co_return;
        OverlayManager::showCustomOverlay();
    }

    // Claimed now, after any question: another window may have made one
    // meanwhile. The answer covers the note the user was asked about, as it
    // stood: one stored or sent since is judged afresh.
    session.ensureCurrent();
    ask.dryRun = false;
    if (!recordQuestion.isEmpty())
        ask.anotherOn = before.state;
    const N32NoteAnswer claimed = co_await _claimNote(session, ask);
    if (claimed.claim != N32NoteClaim::send)
        co_return;
    // The session ended while the claim waited for the record: nothing goes,
    // and no window of the account is to wait for a note never sent. The
    // create is marked as leaving before it leaves; a mark that cannot be
    // written sends nothing.
    const SessionKey key = session.key();
    std::optional<Error> unmarked;
    bool takenOver = false;
    if (session.isCurrent() && !_unguarded) {
        const Result<bool> leaving = co_await N32SaveRecord::debitNoteLeaving(key, hospId, _writer.id);
        if (leaving.isError() && AccountStore::cannotWrite(leaving.error()))
            _unguarded = true;
        else if (leaving.isError())
            unmarked = leaving.error();
        else
            takenOver = !leaving.value();
    }
    if (unmarked || takenOver || !session.isCurrent()) {
        co_await _endNote(session, hospId, N32NoteEnd::failed);
        if (unmarked)
            _failureEnding(session, kNotCheckedText.arg(OVError::userText(*unmarked)));
        else if (takenOver)
            _failureEnding(session, kTakenOverText);
        co_return;
    }
    co_await createNotePdf->execute(_hospData.toRequest());
    // A reply that came but does not confirm it is kept as such.
    N32NoteEnd end = N32NoteEnd::stored;
    if (_lastError && !_lastError->outcomeUnknown())
        end = N32NoteEnd::failed;
    else if (_lastError)
        end = OVError::outcomeUnknownText(*_lastError, OVWriteAct::Save) == OVError::kOutcomeUnconfirmedText
                  ? N32NoteEnd::unconfirmed
                  : N32NoteEnd::unknown;
    co_await _endNote(session, hospId, end);
    if (_lastError || !_pdf) {
        _failureEnding(session, _lastError ? OVError::userText(*_lastError) : notFoundText(code));
        co_return;
    }
    // Another account's window shows no patient's note of this one.
    session.ensureCurrent();
    OverlayManager::hideCustomOverlay();
    // The print dialog opens over a window already drawn without the veil.
    if (UiHost *host = UiHost::current(); host && host->window())
        host->window()->repaint();
    const PrintOutcome printed = co_await PdfPrint::print(*_pdf, QStringLiteral("Χρεωστικό ") + code);
    if (printed.kind == PrintOutcome::Kind::Failed)
        _failureEnding(session, printed.error);
    else if (_unguarded)
        SnackbarService::showFor(session, AccountStore::unguardedText(kUnguardedWhat));
}

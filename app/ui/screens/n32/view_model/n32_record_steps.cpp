// The admission save and the client's own record of its saves: each store is
// claimed there before it leaves (deciding to send it and marking it on its
// way are one change of the record under its lock, so another window of the
// account leaves it to this one) and written once it ended; what an insert
// without a reply may have stored is looked for on the backend before another
// is sent, once no window has it on its way.

#include "ui/screens/n32/view_model/n32_save_run.h"
#include "ui/screens/n32/view_model/n32_saved.h"

#include "models/er/get_er_response.h"
#include "models/grid/grid_envelope.h"
#include "models/hosp/get_hosp_response.h"
#include "models/patient/hosp_case.h"
#include "models/medImage/get_med_image_request.h"
#include "models/medImage/get_med_image_response.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/patients_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/boot_clock.h"
#include "utils/clock.h"
#include "utils/date_reader.h"
#include "utils/snackbar_service.h"

#include <QSet>
#include <QTimer>
#include <QUuid>

namespace {

// How far a store got, for keeping the furthest of several saves.
int n32OutcomeRank(N32StepOutcome o)
{
    switch (o) {
    case N32StepOutcome::notSent:
        return 0;
    case N32StepOutcome::failed:
        return 1;
    case N32StepOutcome::unknown:
        return 2;
    case N32StepOutcome::stored:
    case N32StepOutcome::kept:
        break;
    }
    return 3;
}

// What a save knows, copied for the record's worker thread.
struct N32RecordFacts {
    QString patient, hosp, nps, er, amka, admissionDate, savedAt, erAmka, erDate, noteLink, linkedEr;
    bool linkMade = false;
    std::array<N32StepOutcome, kN32StepCount> steps{};
    // Sent by this save (or on its way).
    std::array<bool, kN32StepCount> sent{};
    std::map<QString, N32RecordedUpload> uploads;
    // The save's window, the store it has claimed and the one whose request
    // left (a step, or an upload's type) with its mark, and whether the save
    // still runs.
    QString writer;
    int claimed = -1;
    int inFlight = -1;
    QString uploadClaimed;
    QString uploadInFlight;
    WriterMark leftMark;
    bool saving = true;
};

enum class N32MarkNow { none, claimed, left };

// This writer's marks follow the save: on the store claimed (its request
// not left) or on its way (since it left), off every other. A request of
// this save that ended without an outcome is released, not cleared: it may
// still land, for every window and for this one. Another writer's marks,
// and what this writer released before, stay.
void n32Mark(WriterMark &mark, N32MarkNow now, const N32RecordFacts &f, bool landing = false)
{
    switch (now) {
    case N32MarkNow::left:
        mark = f.leftMark.refreshed();
        break;
    case N32MarkNow::claimed:
        mark = WriterMark::now(f.writer);
        break;
    case N32MarkNow::none:
        if (StoreMarks::stillClaimed(mark, f.writer))
            mark = StoreMarks::endedMark(mark, landing ? N32StepOutcome::unknown : N32StepOutcome::failed);
        break;
    }
}

N32MarkNow n32MarkNow(bool claimed, bool left)
{
    return left ? N32MarkNow::left : claimed ? N32MarkNow::claimed : N32MarkNow::none;
}

void n32Take(QString &kept, const QString &value)
{
    if (!value.isEmpty())
        kept = value;
}

void n32Merge(N32RecordedSave &save, const N32RecordFacts &f)
{
    n32Take(save.patient, f.patient);
    n32Take(save.hosp, f.hosp);
    n32Take(save.nps, f.nps);
    n32Take(save.er, f.er);
    n32Take(save.amka, f.amka);
    n32Take(save.erAmka, f.erAmka);
    n32Take(save.erDate, f.erDate);
    n32Take(save.linkedEr, f.linkedEr);
    if (save.admissionDate.isEmpty())
        save.admissionDate = f.admissionDate;
    if (save.savedAt.isEmpty())
        save.savedAt = f.savedAt;
    if (f.linkMade || save.noteLink.isEmpty())
        n32Take(save.noteLink, f.noteLink);
    // A store this save sent ended as it says (on its way: of unknown
    // outcome), unless one stored it already; one it did not send keeps the
    // furthest any save got.
    const auto merged = [](N32StepOutcome kept, N32StepOutcome now, bool sent) {
        if (n32StepDone(kept) && (n32StepDone(now) || sent))
            return kept;
        if (sent)
            return StoreMarks::endedOutcome(kept, now);
        return n32OutcomeRank(now) >= n32OutcomeRank(kept) && now != N32StepOutcome::notSent ? now : kept;
    };
    for (int i = 0; i < kN32StepCount; ++i)
        save.steps[i] = merged(save.steps[i], f.steps[i], f.sent[i]);
    for (const auto &[type, u] : f.uploads) {
        if (u.outcome == N32StepOutcome::kept) {
            // The slot names a stored document of its type: an upload of it
            // without a reply, that nobody has on its way and that can no
            // longer land, is done.
            const auto it = save.uploads.find(type);
            if (it != save.uploads.end() && it->second.outcomeNow() == N32StepOutcome::unknown &&
                !it->second.onItsWay.live() && !it->second.onItsWay.mayStillLand()) {
                it->second.outcome = N32StepOutcome::stored;
                it->second.image = u.image;
                it->second.onItsWay = WriterMark{};
            }
            continue;
        }
        N32RecordedUpload &kept = save.uploads[type];
        const bool replaces = u.outcome == N32StepOutcome::stored && !u.image.isEmpty();
        kept.outcome = replaces ? u.outcome : merged(kept.outcome, u.outcome, true);
        n32Take(kept.image, u.image);
        n32Take(kept.digest, u.digest);
    }
    for (int i = 0; i < kN32StepCount; ++i) {
        const bool landing = f.sent[i] && f.steps[i] == N32StepOutcome::unknown;
        n32Mark(save.onItsWay[i], n32MarkNow(i == f.claimed, i == f.inFlight), f, landing);
        StoreMarks::settled(save.steps[i], save.onItsWay[i]);
    }
    for (auto &[type, u] : save.uploads) {
        const auto sent = f.uploads.find(type);
        const bool landing = sent != f.uploads.end() && sent->second.outcome == N32StepOutcome::unknown;
        n32Mark(u.onItsWay, n32MarkNow(type == f.uploadClaimed, type == f.uploadInFlight), f, landing);
        StoreMarks::settled(u.outcome, u.onItsWay);
    }
    n32Mark(save.saving, f.saving ? N32MarkNow::claimed : N32MarkNow::none, f);
}

// What the save knows now, for the record.
N32RecordFacts n32FactsOf(const N32SaveRun &run)
{
    N32RecordFacts f;
    f.patient = run.patient.patient.value_or(QString());
    f.hosp = run.hosp.hosp.value_or(QString());
    f.nps = run.hosp.nps.value_or(QString());
    f.er = run.er.er.value_or(QString());
    f.amka = run.textOf(&N32ViewModel::amkaController).trimmed();
    f.admissionDate = run.admissionDate;
    f.savedAt = run.savedAt;
    f.noteLink = run.mednoteLink.value_or(QString());
    f.linkMade = run.linkMade;
    f.linkedEr = run.linkedEr;
    f.writer = run.writer;
    f.claimed = run.claimed;
    f.inFlight = run.inFlight;
    f.uploadClaimed = run.uploadClaimed;
    f.uploadInFlight = run.uploadInFlight;
    f.leftMark = run.leftMark;
    f.saving = !run.ending;
    // A store on its way keeps the outcome it had: its mark says it left,
    // which counts as unknown until it ended.
    for (int i = 0; i < kN32StepCount; ++i) {
        f.steps[i] = i == run.inFlight ? N32StepOutcome::notSent : run.outcome[i];
        f.sent[i] = i != run.inFlight && run.outcome[i] != N32StepOutcome::notSent && run.outcome[i] != N32StepOutcome::kept;
    }
    // The visit as its insert goes, to be found when no reply comes.
    if (run.outcome[kN32StepER] != N32StepOutcome::notSent || run.inFlight == kN32StepER) {
        f.erAmka = f.amka;
        if (const auto date = N32SaveRun::erDate(run.textOf(&N32ViewModel::dateController)))
            f.erDate = date->toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    for (int i = 0; i < N32ViewModel::kSlotCount; ++i) {
        const QString type = N32ViewModel::slotTable().at(i).type;
        const N32StepOutcome outcome = run.slotOutcome[i];
        // On its way: its mark says so, and the bytes it carries are known.
        const bool onItsWay = type == run.uploadInFlight;
        if (!onItsWay && (outcome == N32StepOutcome::kept || outcome == N32StepOutcome::notSent)) {
            // A slot that names its stored document: an upload of its type
            // that got no reply is done, whoever stored it.
            const QString shown = run.slotAt(i).medImage.value_or(QString());
            if (outcome == N32StepOutcome::kept && !shown.isEmpty()) {
                N32RecordedUpload u;
                u.outcome = N32StepOutcome::kept;
                u.image = shown;
                f.uploads[type] = u;
            }
            continue;
        }
        N32RecordedUpload u;
        u.outcome = onItsWay ? N32StepOutcome::notSent : outcome;
        u.image = u.outcome == N32StepOutcome::stored ? run.slotAt(i).medImage.value_or(QString()) : QString();
        u.digest = run.slotDigest[i];
        f.uploads[type] = u;
    }
    return f;
}

// A day as "dd/MM/yyyy", from the forms the backend writes it in.
QString n32Day(const QString &text)
{
    for (const char *pattern : {"dd/MM/yyyy", "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss"})
        if (const auto read = DateReader::read(text.trimmed(), QString::fromLatin1(pattern), true))
            return read->date().toString(QStringLiteral("dd/MM/yyyy"));
    return {};
}

} // namespace

AccountStore::OnBusy N32ViewModel::_recordWait(const std::shared_ptr<N32SaveRun> &run)
{
    // Every wait is waited for and said: a claim that does not wait would
    // send unclaimed, or not at all, just when windows contend.
    return [weak = weak_from_this(), run]() {
        run->recordWaitSaid = true;
        if (const auto self = weak.lock(); self && !self->_stale(run->entry))
            self->_updateBusyMessage(kRecordBusyText);
        return true;
    };
}

void N32ViewModel::_recordAnswered(const std::shared_ptr<N32SaveRun> &run, const std::optional<Error> &failure)
{
    if (run->recordWaitSaid) {
        run->recordWaitSaid = false;
        // The step's own text again, now that the wait is over.
        if (!run->stepText.isEmpty())
            _saveBusyText(run, run->stepText);
        else if (!_stale(run->entry)) {
            _resetBusyMessage();
            Q_EMIT changed();
        }
    }
    if (!failure)
        return;
    // What only keeps the record up to date goes on; told once, at its end.
    if (run->recordTrouble.isEmpty())
        run->recordTrouble = OVError::userText(*failure);
}

QCoro::Task<bool> N32ViewModel::_openRecord(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    const SessionKey key = run->scope.key();
    run->writer = _saved->writer.id;
    run->recorded.reset();
    run->unknownStays.clear();
    const QString patient = run->patient.patient.value_or(QString());
    const Result<QList<N32RecordedSave>> read = co_await N32SaveRecord::load(key, _recordWait(run));
    _recordAnswered(run, read);
    if (read.isError() && _goUnguarded(run, read.error()))
        co_return true;
    // Unread, it cannot say what another window has on its way: nothing is
    // sent.
    if (read.isError()) {
        run->recordUnread = OVError::userText(read.error());
        co_return false;
    }
    const QList<N32RecordedSave> &all = read.value();
    if (n32SaveHas(run->hosp.hosp))
        // The stay on the form as the backend gave it: its id and patient.
        run->recorded = N32SaveRecord::findStayIn(all, *run->hosp.hosp, patient, std::nullopt);
    else
        run->unknownStays = N32SaveRecord::unknownStaysOf(all, patient);
    if (run->recorded) {
        run->recordId = run->recorded->id;
        run->admissionDate = run->recorded->admissionDate;
    } else if (run->recordId.isEmpty()) {
        run->recordId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    // A save of a stay is marked as running from its start: a debit note of
    // it waits, in any window.
    if (n32SaveHas(run->hosp.hosp))
        co_await _persist(run);
    co_return true;
}

QCoro::Task<bool> N32ViewModel::_leaving(std::shared_ptr<N32SaveRun> run, N32StoreStep step)
{
    const auto keep = weak_from_this().lock();
    run->scope.ensureCurrent();
    // Written as on its way, with when it left, before it leaves: another
    // window, or this one after a restart, knows it may land.
    run->claimed = -1;
    run->inFlight = step;
    run->leftMark = WriterMark::now(run->writer).leaving();
    const bool marked = co_await _markLeaving(run);
    if (!marked)
        co_return false;
    run->sending(step);
    co_return true;
}

QCoro::Task<bool> N32ViewModel::_markLeaving(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    std::optional<Error> unwritten;
    bool ours = true;
    if (!run->recordId.isEmpty()) {
        // Only while the store is still this save's claim: a window held up
        // between its claim and its send (a debugger, a paused machine) may
        // find another window has taken the store over meanwhile.
        const N32Store store = run->uploadInFlight.isEmpty() ? N32Store{run->inFlight, {}} : N32Store{-1, run->uploadInFlight};
        const bool claimed = !(store.upload.isEmpty() && store.step == kN32StepPatient);
        const SessionKey key = run->scope.key();
        const N32SaveRecord::Change merge = [f = n32FactsOf(*run)](N32RecordedSave &save) { n32Merge(save, f); };
        const Result<std::optional<N32RecordedSave>> left =
            co_await N32SaveRecord::leave(key, run->recordId, run->writer, store, claimed, merge, _recordWait(run));
        _recordAnswered(run, left);
        if (left.isError() && !_goUnguarded(run, left.error()))
            unwritten = left.error();
        else if (!left.value())
            ours = false;
        else if (!left.value()->id.isEmpty())
            run->recorded = *left.value();
    }
    const bool sent = !unwritten && ours && run->scope.isCurrent();
    if (!sent) {
        // Nothing leaves: not marked as on its way, nor left so.
        if (unwritten)
            run->recordUnread = OVError::userText(*unwritten);
        run->takenOver = !ours;
        run->inFlight = -1;
        run->uploadInFlight.clear();
        run->leftMark = WriterMark{};
        if (!unwritten && ours)
            co_await _persist(run);
        run->scope.ensureCurrent();
    }
    co_return sent;
}

QCoro::Task<N32Claim> N32ViewModel::_claim(std::shared_ptr<N32SaveRun> run, N32ClaimAsk ask)
{
    const auto keep = weak_from_this().lock();
    run->scope.ensureCurrent();
    if (run->recordId.isEmpty())
        co_return N32Claim::send;
    // A stay's insert names, on its way, the day and time it left with.
    if (ask.store.step == kN32StepHosp && ask.store.upload.isEmpty() && !n32SaveHas(run->hosp.hosp)) {
        if (run->savedAt.isEmpty())
            run->savedAt = Clock::now().toString(Qt::ISODate);
        if (run->admissionDate.isEmpty())
            run->admissionDate = Clock::now().toString(QStringLiteral("dd/MM/yyyy"));
    }
    ask.writer = run->writer;
    ask.seen = run->seen;
    // What the save knows goes with the claim, the store as claimed.
    if (ask.store.upload.isEmpty())
        run->claimed = ask.store.step;
    else
        run->uploadClaimed = ask.store.upload;
    const N32SaveRecord::Change merge = [f = n32FactsOf(*run)](N32RecordedSave &save) { n32Merge(save, f); };
    const SessionKey key = run->scope.key();
    const Result<N32ClaimAnswer> answer = co_await N32SaveRecord::claim(key, run->recordId, ask, merge, _recordWait(run));
    _recordAnswered(run, answer);
    if (answer.isError() && _goUnguarded(run, answer.error())) {
        run->claimed = -1;
        run->uploadClaimed.clear();
        co_return N32Claim::send;
    }
    // A claim that could not read the record is no claim: nothing leaves.
    const N32Claim claim = answer.isOk() ? answer.value().claim : N32Claim::unchecked;
    if (answer.isError())
        run->recordUnread = OVError::userText(answer.error());
    if (answer.isOk() && !answer.value().save.id.isEmpty())
        run->recorded = answer.value().save;
    if (claim == N32Claim::mayLand)
        run->landsAt = std::max(run->landsAt, Clock::now().addMSecs(answer.value().landsInMs));
    if (answer.isOk()) {
        run->claimState = answer.value().state;
        run->claimLanding = answer.value().landing;
    }
    if (claim != N32Claim::send) {
        run->claimed = -1;
        run->uploadClaimed.clear();
    }
    co_return claim;
}

QCoro::Task<> N32ViewModel::_release(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    if (run->recordId.isEmpty())
        co_return;
    // Only its own marks: what the record holds otherwise is another's.
    const SessionKey key = run->scope.key();
    N32RecordFacts none;
    none.writer = run->writer;
    none.saving = false;
    const N32SaveRecord::Change release = [none](N32RecordedSave &save) {
        n32Mark(save.saving, N32MarkNow::none, none);
        for (WriterMark &mark : save.onItsWay)
            n32Mark(mark, N32MarkNow::none, none);
        for (auto &[type, u] : save.uploads)
            n32Mark(u.onItsWay, N32MarkNow::none, none);
    };
    const Result<N32RecordedSave> written = co_await N32SaveRecord::change(key, run->recordId, run->writer, release, _recordWait(run));
    _recordAnswered(run, written);
}

QCoro::Task<std::optional<Error>> N32ViewModel::_persist(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    if (run->recordId.isEmpty())
        co_return std::nullopt;
    // Named, not temporaries in the await: the compiler destroys those twice.
    const SessionKey key = run->scope.key();
    const N32SaveRecord::Change merge = [f = n32FactsOf(*run)](N32RecordedSave &save) { n32Merge(save, f); };
    const Result<N32RecordedSave> written = co_await N32SaveRecord::change(key, run->recordId, run->writer, merge, _recordWait(run));
    _recordAnswered(run, written);
    if (written.isOk() && !written.value().id.isEmpty())
        run->recorded = written.value();
    if (written.isError() && !_goUnguarded(run, written.error()))
        co_return written.error();
    co_return std::nullopt;
}

bool N32ViewModel::_goUnguarded(const std::shared_ptr<N32SaveRun> &run, const Error &failure)
{
    // Busy or unreadable, the record may say another window sends: nothing
    // goes. Unwritable at all, it can say nothing to anyone: the save goes
    // on without it, each store once, and says so.
    if (!AccountStore::cannotWrite(failure))
        return false;
    run->unguarded = true;
    run->recordId.clear();
    run->recorded.reset();
    run->claimed = -1;
    run->uploadClaimed.clear();
    return true;
}

void N32ViewModel::_keepMarksYoung(const std::shared_ptr<N32SaveRun> &run)
{
    // A save that waits (a question, a slow reply, the record) is still
    // running: its marks are made young again before they would age out.
    // Checked each second against the boot clock, which tests step.
    auto beat = std::make_shared<QTimer>();
    beat->setInterval(1000);
    run->heartbeat = beat;
    run->markedAt = BootClock::now().ms;
    const std::weak_ptr<N32SaveRun> weakRun = run;
    QObject::connect(beat.get(), &QTimer::timeout, this, [weakRun] {
        const auto run = weakRun.lock();
        if (!run || run->ending || run->refreshing || run->recordId.isEmpty())
            return;
        if (BootClock::now().ms - run->markedAt < N32SaveRecord::refreshMs())
            return;
        run->refreshing = true;
        [](std::shared_ptr<N32SaveRun> run) -> QCoro::Task<> {
            const SessionKey key = run->scope.key();
            // Made young as of when the refresh began, at the latest.
            const qint64 began = BootClock::now().ms;
            const Result<Unit> done = co_await N32SaveRecord::refresh(key, run->recordId, run->writer);
            if (done.isOk())
                run->markedAt = began;
            run->refreshing = false;
        }(run);
    });
    beat->start();
}

QCoro::Task<Result<std::optional<QList<N32ViewModel::OpenStay>>>> N32ViewModel::_openStaysOf(SessionScope scope,
                                                                                            QString patient)
{
    const auto keep = weak_from_this().lock();
    using Answer = std::optional<QList<OpenStay>>;
    scope.ensureCurrent();
    const Result<W300ReadEnvelope> stays = co_await _hospRepository->stayListOfPatient(patient);
    if (stays.isError())
        co_return stays.error();
    if (const std::optional<Error> failure = ovEnvelope::failureOf(ovEnvelope::messages(stays.value().errors)))
        co_return *failure;
    const auto &rows = stays.value().rows;
    // A page that may not hold them all says nothing of the rest.
    if (rows.size() >= HospRepository::kPatientStaysPage || stays.value().metrics.rowsTotal > qint64(rows.size()))
        co_return Ok<Answer>{std::nullopt};
    // Open as the backend counts them for the check: neither discharged,
    // deleted nor still pending.
    scope.ensureCurrent();
    const Result<QList<HospCase>> open = co_await _patientsRepository->getPatientsWithoutDischarge();
    if (open.isError())
        co_return open.error();
    QSet<QString> openIds;
    for (const HospCase &c : open.value())
        openIds.insert(c.hosp.value_or(QString()).trimmed());
    QList<OpenStay> out;
    for (const Json &row : rows) {
        const QString id = json::textFormOf(row, "hosp").trimmed();
        if (openIds.contains(id))
            out << OpenStay{id, json::textFormOf(row, "hospNpsCode").trimmed(), n32Day(json::textFormOf(row, "hospAdmissionDate"))};
    }
    co_return Ok<Answer>{out};
}

QCoro::Task<Result<bool>> N32ViewModel::_onlyOpenStayIs(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    const QString hosp = run->hosp.hosp.value_or(QString());
    const auto open = co_await _openStaysOf(run->scope, run->patient.patient.value_or(QString()));
    if (open.isError())
        co_return open.error();
    co_return Ok<bool>{open.value() && open.value()->size() == 1 && open.value()->first().hosp == hosp};
}

namespace {

// Whether an open stay may be the one an insert without a reply stored: of
// the day the insert was sent on (or after it), with the code it was sent
// with, and named by no other admission of the record (the candidate itself,
// named since, is not another).
bool n32MayBeInsertOf(const N32RecordedSave &candidate, const QString &hosp, const QString &code, const QString &day,
                      const QList<N32RecordedSave> &all)
{
    for (const N32RecordedSave &s : all)
        if (s.id != candidate.id && s.hosp == hosp)
            return false;
    const QDate sent = QDate::fromString(candidate.admissionDate, QStringLiteral("dd/MM/yyyy"));
    const QDate admitted = QDate::fromString(day, QStringLiteral("dd/MM/yyyy"));
    if (!sent.isValid() || !admitted.isValid() || admitted < sent)
        return false;
    return candidate.nps.isEmpty() || candidate.nps == code;
}

// The advice to press «Αποθήκευση» while the save can act; while a request
// of the admission may still land, the same advice for when it can.
QString n32AdviceWhen(const N32RecordedSave &save, const QString &advice)
{
    const qint64 lands = N32SaveRecord::landsInMs(save);
    if (lands <= 0)
        return advice;
    return N32ViewModel::kUnfinishedAfterText.arg(Clock::minuteBy(Clock::now().addMSecs(lands)),
                                                  advice);
}

} // namespace

QCoro::Task<Result<bool>> N32ViewModel::_adoptUnknownStay(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    const auto open = co_await _openStaysOf(run->scope, run->patient.patient.value_or(QString()));
    if (open.isError())
        co_return open.error();
    // Only when the refusal concerns that one stay alone.
    if (!open.value() || open.value()->size() != 1)
        co_return Ok<bool>{false};
    const OpenStay stay = open.value()->first();
    const Result<QList<N32RecordedSave>> read = co_await N32SaveRecord::load(run->scope.key(), _recordWait(run));
    _recordAnswered(run, read);
    const QList<N32RecordedSave> all = read.isOk() ? read.value() : QList<N32RecordedSave>();
    for (const N32RecordedSave &candidate : std::as_const(run->unknownStays)) {
        // Its insert the same day (the refusal is for a stay admitted then).
        if (stay.admissionDate.isEmpty() || stay.admissionDate != candidate.admissionDate ||
            !n32MayBeInsertOf(candidate, stay.hosp, stay.code, stay.admissionDate, all))
            continue;
        run->recordId = candidate.id;
        run->admissionDate = candidate.admissionDate;
        n32::HospData patch;
        patch.hosp = stay.hosp;
        if (!stay.code.isEmpty())
            patch.nps = stay.code;
        // Taken over in one change of the record, unless the insert is still
        // on its way in another window: the stay is that one's then.
        const n32::HospData before = run->hosp;
        run->hosp = run->hosp.copyWith(patch);
        run->outcome[kN32StepHosp] = N32StepOutcome::stored;
        N32ClaimAsk ask;
        ask.store.step = kN32StepHosp;
        ask.update = true;
        // The stay is open on the backend: whatever insert made it landed.
        ask.shown = true;
        const N32Claim claim = co_await _claim(run, ask);
        run->claimed = -1;
        if (claim == N32Claim::held || claim == N32Claim::unchecked) {
            run->hosp = before;
            run->outcome[kN32StepHosp] = N32StepOutcome::notSent;
            if (claim == N32Claim::held)
                run->heldSteps << kN32StepHosp;
            else
                run->uncheckedSteps << kN32StepHosp;
            co_return Ok<bool>{false};
        }
        run->isHospStored = true;
        if (!_stale(run->entry)) {
            _hospData = _hospData.copyWith(patch);
            isHospStored->setValue(true);
        }
        co_await _persist(run);
        co_return Ok<bool>{true};
    }
    co_return Ok<bool>{false};
}

QCoro::Task<> N32ViewModel::_endUnknownStays(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    // The patient has no open stay: an insert without a reply that stored
    // one would have left it open (or it was closed since). Either way there
    // is nothing of it to complete; one still on its way, or that may still
    // land, or whose save runs, is not over. Decided on the record as it is
    // when it is forgotten, not on the copy read before the check.
    const N32SaveRecord::StillEnds ended = [](const N32RecordedSave &now, const QList<N32RecordedSave> &) {
        return now.stayUnknown() && N32SaveRecord::stayInsertSettled(now) && !now.savingNow();
    };
    for (const N32RecordedSave &s : std::as_const(run->unknownStays)) {
        const Result<bool> gone = co_await N32SaveRecord::forgetIf(run->scope.key(), s.id, ended, _recordWait(run));
        _recordAnswered(run, gone);
    }
    run->unknownStays.clear();
}

QCoro::Task<Result<std::optional<QString>>> N32ViewModel::_findUnknownVisit(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    using Answer = std::optional<QString>;
    const QString hosp = run->hosp.hosp.value_or(QString());
    const QString amka = run->recorded ? run->recorded->erAmka : QString();
    const QString sentDate = run->recorded ? run->recorded->erDate : QString();
    const auto sent = DateReader::read(sentDate, QStringLiteral("yyyy/MM/dd HH:mm:ss"), true);
    const Error cannot = wizardFailure(kVisitNotCheckedText);
    // The patient's visits, or the visits of the day it was sent with.
    if (amka.isEmpty() && !sent)
        co_return cannot;
    run->scope.ensureCurrent();
    const QString dayText = sent ? sent->toString(QStringLiteral("dd/MM/yyyy")) : QString();
    Result<Json> reply = Ok<Json>{Json()};
    if (amka.isEmpty())
        reply = co_await _erRepository->searchWithDate(dayText);
    else
        reply = co_await _erRepository->searchWithAMKA(amka);
    if (reply.isError())
        co_return cannot;
    try {
        const GetERResponse read = GetERResponse::fromJson(reply.value());
        const QString patient = run->patient.patient.value_or(QString()).trimmed();
        QStringList sameVisit, unnamed;
        for (const GetERResponseData &row : read.data) {
            if (!n32SaveHas(row.er) || (!amka.isEmpty() && row.erAmka.value_or(QString()).trimmed() != amka))
                continue;
            const QString named = row.hosp.value_or(QString()).trimmed();
            if (!named.isEmpty()) {
                if (named == hosp)
                    co_return Ok<Answer>{*row.er};
                continue;
            }
            // A row need not carry its stay: every row carries the date as
            // the insert sent it, and the AMKA or the patient it named.
            const auto date = N32ViewModel::_parseSqlDate(row.erDate.value_or(QString()).trimmed());
            if (!sent || !date || *date != *sent)
                continue;
            const QString rowPatient = row.patient.value_or(QString()).trimmed();
            if (!amka.isEmpty() || (!rowPatient.isEmpty() && rowPatient == patient))
                sameVisit << *row.er;
            else if (rowPatient.isEmpty())
                unnamed << *row.er;
        }
        // A visit of that moment naming nobody may be this one: not taken,
        // and none sent blindly over it.
        if (sameVisit.isEmpty() && !unnamed.isEmpty())
            co_return wizardFailure(kVisitUnnamedText);
        if (sameVisit.size() == 1)
            co_return Ok<Answer>{sameVisit.first()};
        // More than one visit of the patient at that moment: which one the
        // insert stored is not known, and none is taken or sent blindly.
        if (sameVisit.size() > 1)
            co_return wizardFailure(kVisitAmbiguousText);
    } catch (...) {
        co_return cannot;
    }
    co_return Ok<Answer>{std::nullopt};
}

QCoro::Task<Result<std::optional<MedImage>>> N32ViewModel::_findUnknownUpload(std::shared_ptr<N32SaveRun> run, MedImage slot)
{
    const auto keep = weak_from_this().lock();
    using Answer = std::optional<MedImage>;
    const QString nps = run->hosp.nps.value_or(QString());
    const QString type = slot.type.value_or(QString());
    GetMedImageRequest request;
    request.filter.npsOnCreation = nps;
    Json map = request.toJson();
    run->scope.ensureCurrent();
    const Result<Json> reply = co_await _medImageRepository->getMedImage(map);
    if (reply.isError())
        co_return reply.error();
    try {
        const N32SavedAdmission *saved = _savedOf(run->scope.key(), run->hosp.hosp);
        for (const GetMedImageResponseData &row : GetMedImageResponse::fromJson(reply.value(), imageTypes()).data) {
            const bool replaced = saved && std::any_of(saved->notDeleted.begin(), saved->notDeleted.end(),
                                                       [&row](const MedImage &m) { return m.medImage == row.medImage; });
            if (row.npsOnCreation == nps && row.type == type && !row.medImage.isEmpty() && row.medImage != slot.medImage &&
                !replaced) {
                MedImage found;
                found.medImage = row.medImage;
                found.googleLink = row.link;
                found.type = type;
                found.typeDescription = slot.typeDescription;
                co_return Ok<Answer>{found};
            }
        }
    } catch (...) {
        co_return Error::fromCurrentException();
    }
    co_return Ok<Answer>{std::nullopt};
}

namespace {

bool n32StayGone(const GetHospResponseData &stay)
{
    const QString deleted = stay.deleted.value_or(QString());
    return !stay.dischargeDate.value_or(QString()).isEmpty() || deleted == QStringLiteral("ΝΑΙ") || deleted == QLatin1String("1");
}

} // namespace

QCoro::Task<std::optional<N32RecordedSave>> N32ViewModel::_recordedStay(GetHospResponseData stay)
{
    const auto keep = weak_from_this().lock();
    const SessionKey key = _entryScope.key();
    const QString hosp = stay.hosp.value_or(QString());
    const QString patient = stay.patient.value_or(QString());
    if (hosp.isEmpty())
        co_return std::nullopt;
    const Result<QList<N32RecordedSave>> read = co_await N32SaveRecord::load(key);
    if (read.isError())
        co_return std::nullopt;
    std::optional<N32RecordedSave> recorded = N32SaveRecord::findStayIn(read.value(), hosp, patient, stay.npsCode.value_or(QString()));
    const bool gone = n32StayGone(stay);
    if (!recorded && !gone) {
        // A stay an insert without a reply stored: its patient, and the code
        // it was sent with, or without one its day.
        for (const N32RecordedSave &s : N32SaveRecord::unknownStaysOf(read.value(), patient)) {
            const bool byCode = !s.nps.isEmpty() && stay.npsCode.value_or(QString()) == s.nps;
            const bool byDay = s.nps.isEmpty() && !s.admissionDate.isEmpty() &&
                               n32Day(stay.admissionDate.value_or(QString())) == s.admissionDate &&
                               stay.er.value_or(QString()).isEmpty();
            // One still on its way is named by its own window.
            if ((!byCode && !byDay) || s.onItsWay[kN32StepHosp].heldBy(_saved->writer.id))
                continue;
            const N32SaveRecord::Change name = [hosp, code = stay.npsCode.value_or(QString())](N32RecordedSave &save) {
                save.hosp = hosp;
                n32Take(save.nps, code);
                save.steps[kN32StepHosp] = N32StepOutcome::stored;
            };
            const Result<N32RecordedSave> named = co_await N32SaveRecord::change(key, s.id, _saved->writer.id, name);
            if (named.isOk() && !named.value().id.isEmpty())
                recorded = named.value();
            break;
        }
    }
    if (!recorded)
        co_return std::nullopt;
    // No longer open: nothing is owed to it, if it still names that stay.
    if (gone) {
        const QString ended = recorded->id;
        const N32SaveRecord::StillEnds names = [hosp, patient](const N32RecordedSave &now, const QList<N32RecordedSave> &) {
            return now.hosp == hosp && now.patient == patient;
        };
        co_await N32SaveRecord::forgetIf(key, ended, names);
        co_return std::nullopt;
    }
    // What the stay's row shows done is done: its visit linked, its note
    // document there. Its initial staff it cannot show: that stays owed.
    const QString er = stay.er.value_or(QString()).trimmed();
    const QString note = stay.medNoteLink.value_or(QString()).trimmed();
    const auto shown = [&er, &note](const N32RecordedSave &s) {
        return (!er.isEmpty() && !n32StepDone(s.steps[kN32StepER])) || (!er.isEmpty() && !n32StepDone(s.steps[kN32StepLink])) ||
               (!note.isEmpty() && !n32StepDone(s.steps[kN32StepNote]));
    };
    if (!recorded->whole() && shown(*recorded) && !recorded->savingNow()) {
        const N32SaveRecord::Change take = [er, note](N32RecordedSave &save) {
            if (!er.isEmpty()) {
                n32Take(save.er, er);
                save.linkedEr = er;
                for (const int step : {int(kN32StepER), int(kN32StepLink)})
                    if (!n32StepDone(save.steps[step]))
                        save.steps[step] = N32StepOutcome::stored;
            }
            if (!note.isEmpty() && !n32StepDone(save.steps[kN32StepNote])) {
                n32Take(save.noteLink, note);
                save.steps[kN32StepNote] = N32StepOutcome::stored;
            }
        };
        const Result<N32RecordedSave> taken = co_await N32SaveRecord::change(key, recorded->id, _saved->writer.id, take);
        if (taken.isOk() && !taken.value().id.isEmpty())
            recorded = taken.value();
    }
    co_return recorded;
}

QCoro::Task<> N32ViewModel::_tellUnfinished()
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    const SessionScope scope = _entryScope;
    const SessionKey key = scope.key();
    const Result<QList<N32RecordedSave>> read = co_await N32SaveRecord::load(key);
    QStringList lines;
    for (const N32RecordedSave &s : N32SaveRecord::unfinished(read.isOk() ? read.value() : QList<N32RecordedSave>())) {
        // A save of it that runs is no earlier save's: it tells its own end.
        if (_saved->toldUnfinished.contains(s.id) || s.savingNow())
            continue;
        // Told only while it is true: what the backend shows ends it. A
        // session that ended meanwhile tells nothing of this one's.
        std::optional<QString> how;
        try {
            how = co_await _unfinishedAdvice(scope, s);
        } catch (...) {
            co_return;
        }
        if (_stale(entry) || !scope.isCurrent())
            co_return;
        _saved->toldUnfinished.insert(s.id);
        if (!how)
            continue;
        QStringList names;
        if (!s.amka.isEmpty())
            names << QStringLiteral("ΑΜΚΑ ") + s.amka;
        if (!s.admissionDate.isEmpty())
            names << QStringLiteral("εισαγωγή ") + s.admissionDate;
        if (!s.nps.isEmpty())
            names << QStringLiteral("κωδικός ΝΠΣ ") + s.nps;
        lines << QStringLiteral("• ") + names.join(QStringLiteral(", ")) + QStringLiteral(": ") + *how;
    }
    // The record was read for the session the entry opened under.
    if (_stale(entry) || !scope.isCurrent())
        co_return;
    QString told;
    if (!lines.isEmpty())
        told = kUnfinishedText + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    // Taken as it is asked (then gone for every window): said even if the
    // entry was left meanwhile, in its session.
    const QString aside = co_await N32SaveRecord::setAsideNotice(key);
    if (!aside.isEmpty())
        told += (told.isEmpty() ? QString() : QStringLiteral("\n")) + aside;
    if (told.isEmpty())
        co_return;
    if (!_stale(entry))
        _tell(told);
    else if (!aside.isEmpty())
        SnackbarService::showFor(scope, aside);
}

QCoro::Task<std::optional<QString>> N32ViewModel::_unfinishedAdvice(SessionScope scope, N32RecordedSave save)
{
    const auto keep = weak_from_this().lock();
    const SessionKey key = scope.key();
    if (save.hosp.isEmpty()) {
        // The insert's reply was lost: the patient's open stays say whether
        // it stored one (admitted that day or after, named by no other
        // admission). None: it never did, or that stay is closed.
        const auto open = co_await _openStaysOf(scope, save.patient);
        if (open.isError() || !open.value())
            co_return kUnfinishedByAmkaText;
        // Decided in the one change that forgets it, on the entry and its
        // marks as they are then: a search may have named its stay
        // meanwhile, another window may have claimed it.
        const QList<OpenStay> stays = *open.value();
        const N32SaveRecord::StillEnds ended = [stays](const N32RecordedSave &now, const QList<N32RecordedSave> &all) {
            if (!now.stayUnknown() || !N32SaveRecord::stayInsertSettled(now) || now.savingNow())
                return false;
            for (const OpenStay &stay : stays)
                if (n32MayBeInsertOf(now, stay.hosp, stay.code, stay.admissionDate, all))
                    return false;
            return true;
        };
        const Result<bool> gone = co_await N32SaveRecord::forgetIf(key, save.id, ended);
        if (gone.isOk() && gone.value())
            co_return std::nullopt;
        // Kept: told as it stands now (a search may have named its stay).
        const Result<QList<N32RecordedSave>> again = co_await N32SaveRecord::load(key);
        if (again.isError())
            co_return kUnfinishedByAmkaText;
        for (const N32RecordedSave &now : again.value())
            if (now.id == save.id) {
                if (!now.unfinished())
                    co_return std::nullopt;
                co_return n32AdviceWhen(now, now.hosp.isEmpty() ? kUnfinishedByAmkaText : kUnfinishedByCodeText);
            }
        co_return std::nullopt;
    }
    if (save.nps.isEmpty())
        co_return n32AdviceWhen(save, kUnfinishedByCodeText);
    // The stay by its code: discharged or deleted, or shown done, it ends.
    const std::optional<GetHospResponseData> row = co_await _stayRow(save.nps, save.hosp);
    if (!row || row->npsCode.value_or(QString()) != save.nps)
        co_return n32AdviceWhen(save, kUnfinishedByCodeText);
    // What the stay's row shows done is done, whatever request may still
    // land for it.
    const std::optional<N32RecordedSave> now = co_await _recordedStay(*row);
    if (!now || !now->unfinished())
        co_return std::nullopt;
    co_return n32AdviceWhen(*now, kUnfinishedByCodeText);
}

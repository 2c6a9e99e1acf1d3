// The admission save and the client's own record of its saves: each store is
// written there before it leaves and once it ended, the record read again at
// each step (another window of the account may have gone on with the same
// admission), and what an insert without a reply may have stored looked for
// on the backend before another is sent.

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
#include "utils/clock.h"
#include "utils/date_reader.h"
#include "utils/snackbar_service.h"

#include <QSet>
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
    QString patient, hosp, nps, er, amka, admissionDate, savedAt, erAmka, erDate, noteLink;
    bool linkMade = false;
    std::array<N32StepOutcome, kN32StepCount> steps{};
    // Sent by this save (or on its way).
    std::array<bool, kN32StepCount> sent{};
    std::map<QString, N32RecordedUpload> uploads;
};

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
            return now;
        return n32OutcomeRank(now) >= n32OutcomeRank(kept) && now != N32StepOutcome::notSent ? now : kept;
    };
    for (int i = 0; i < kN32StepCount; ++i)
        save.steps[i] = merged(save.steps[i], f.steps[i], f.sent[i]);
    for (const auto &[type, u] : f.uploads) {
        N32RecordedUpload &kept = save.uploads[type];
        const bool replaces = u.outcome == N32StepOutcome::stored && !u.image.isEmpty();
        kept.outcome = replaces ? u.outcome : merged(kept.outcome, u.outcome, true);
        n32Take(kept.image, u.image);
        n32Take(kept.digest, u.digest);
    }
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

void N32ViewModel::_openRecord(N32SaveRun &run) const
{
    const SessionKey key = run.scope.key();
    run.writer = _saved->writer;
    run.recorded.reset();
    run.unknownStays.clear();
    if (n32SaveHas(run.hosp.hosp)) {
        // The stay on the form as the backend gave it: its id and patient.
        run.recorded = N32SaveRecord::findStay(key, *run.hosp.hosp, run.patient.patient.value_or(QString()), std::nullopt);
        if (const N32SavedAdmission *saved = _savedOf(key, run.hosp.hosp))
            run.seen = saved->recordSeen;
    } else {
        run.unknownStays = N32SaveRecord::unknownStaysOf(key, run.patient.patient.value_or(QString()));
    }
    if (run.recorded) {
        run.recordId = run.recorded->id;
        run.admissionDate = run.recorded->admissionDate;
    } else if (run.recordId.isEmpty()) {
        run.recordId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
}

void N32ViewModel::_recordNow(N32SaveRun &run) const
{
    if (run.recordId.isEmpty())
        return;
    if (auto now = N32SaveRecord::find(run.scope.key(), run.recordId))
        run.recorded = now;
}

QCoro::Task<> N32ViewModel::_leaving(std::shared_ptr<N32SaveRun> run, N32StoreStep step)
{
    const auto keep = weak_from_this().lock();
    run->scope.ensureCurrent();
    if (step == kN32StepHosp && !n32SaveHas(run->hosp.hosp) && run->savedAt.isEmpty())
        run->savedAt = Clock::now().toString(Qt::ISODate);
    run->inFlight = step;
    co_await _persist(run);
    run->sending(step);
}

QCoro::Task<> N32ViewModel::_persist(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    if (run->recordId.isEmpty())
        co_return;
    N32RecordFacts f;
    f.patient = run->patient.patient.value_or(QString());
    f.hosp = run->hosp.hosp.value_or(QString());
    f.nps = run->hosp.nps.value_or(QString());
    f.er = run->er.er.value_or(QString());
    f.amka = run->textOf(&N32ViewModel::amkaController).trimmed();
    f.admissionDate = run->admissionDate;
    f.savedAt = run->savedAt;
    f.noteLink = run->mednoteLink.value_or(QString());
    f.linkMade = run->linkMade;
    for (int i = 0; i < kN32StepCount; ++i) {
        f.steps[i] = i == run->inFlight ? N32StepOutcome::unknown : run->outcome[i];
        f.sent[i] = i == run->inFlight || (run->outcome[i] != N32StepOutcome::notSent && run->outcome[i] != N32StepOutcome::kept);
    }
    // The visit as its insert goes, to be found when no reply comes.
    if (f.steps[kN32StepER] != N32StepOutcome::notSent) {
        f.erAmka = f.amka;
        if (const auto date = N32SaveRun::erDate(run->textOf(&N32ViewModel::dateController)))
            f.erDate = date->toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    for (int i = 0; i < kSlotCount; ++i)
        if (run->slotOutcome[i] != N32StepOutcome::kept && run->slotOutcome[i] != N32StepOutcome::notSent) {
            N32RecordedUpload u;
            u.outcome = run->slotOutcome[i];
            u.image = run->slotOutcome[i] == N32StepOutcome::stored ? run->slotAt(i).medImage.value_or(QString()) : QString();
            u.digest = run->slotDigest[i];
            f.uploads[slotTable().at(i).type] = u;
        }
    // Named, not temporaries in the await: the compiler destroys those twice.
    const SessionKey key = run->scope.key();
    const N32SaveRecord::Change merge = [f](N32RecordedSave &save) { n32Merge(save, f); };
    const Result<N32RecordedSave> written = co_await N32SaveRecord::change(key, run->recordId, run->writer, merge);
    if (written.isError()) {
        // The save goes on: the record only helps it. Told once, at its end.
        if (run->recordTrouble.isEmpty())
            run->recordTrouble = OVError::userText(written.error());
        co_return;
    }
    if (!written.value().id.isEmpty())
        run->recorded = written.value();
}

QCoro::Task<Result<std::optional<QList<N32ViewModel::OpenStay>>>> N32ViewModel::_openStaysOf(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    using Answer = std::optional<QList<OpenStay>>;
    run->scope.ensureCurrent();
    const Result<W300ReadEnvelope> stays = co_await _hospRepository->stayListOfPatient(run->patient.patient.value_or(QString()));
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
    run->scope.ensureCurrent();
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
    const auto open = co_await _openStaysOf(run);
    if (open.isError())
        co_return open.error();
    co_return Ok<bool>{open.value() && open.value()->size() == 1 && open.value()->first().hosp == hosp};
}

QCoro::Task<Result<bool>> N32ViewModel::_adoptUnknownStay(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    const auto open = co_await _openStaysOf(run);
    if (open.isError())
        co_return open.error();
    // Only when the refusal concerns that one stay alone.
    if (!open.value() || open.value()->size() != 1)
        co_return Ok<bool>{false};
    const OpenStay stay = open.value()->first();
    // A stay another admission of the record names is that one's.
    for (const N32RecordedSave &s : N32SaveRecord::all(run->scope.key()))
        if (s.hosp == stay.hosp)
            co_return Ok<bool>{false};
    for (const N32RecordedSave &candidate : std::as_const(run->unknownStays)) {
        if (stay.admissionDate.isEmpty() || stay.admissionDate != candidate.admissionDate)
            continue;
        if (!candidate.nps.isEmpty() && candidate.nps != stay.code)
            continue;
        run->recordId = candidate.id;
        run->recorded = candidate;
        run->admissionDate = candidate.admissionDate;
        n32::HospData patch;
        patch.hosp = stay.hosp;
        if (!stay.code.isEmpty())
            patch.nps = stay.code;
        run->hosp = run->hosp.copyWith(patch);
        run->isHospStored = true;
        if (!_stale(run->entry)) {
            _hospData = _hospData.copyWith(patch);
            isHospStored->setValue(true);
        }
        run->outcome[kN32StepHosp] = N32StepOutcome::stored;
        co_await _persist(run);
        co_return Ok<bool>{true};
    }
    co_return Ok<bool>{false};
}

QCoro::Task<Result<std::optional<QString>>> N32ViewModel::_findUnknownVisit(std::shared_ptr<N32SaveRun> run)
{
    const auto keep = weak_from_this().lock();
    using Answer = std::optional<QString>;
    const QString hosp = run->hosp.hosp.value_or(QString());
    const QString amka = run->recorded ? run->recorded->erAmka : QString();
    const QString sentDate = run->recorded ? run->recorded->erDate : QString();
    const auto day = DateReader::read(sentDate, QStringLiteral("yyyy/MM/dd HH:mm:ss"), true);
    const Error cannot = wizardFailure(kVisitNotCheckedText);
    // The patient's visits, or the visits of the day it was sent with.
    if (amka.isEmpty() && !day)
        co_return cannot;
    run->scope.ensureCurrent();
    const QString dayText = day ? day->toString(QStringLiteral("dd/MM/yyyy")) : QString();
    Result<Json> reply = Ok<Json>{Json()};
    if (amka.isEmpty())
        reply = co_await _erRepository->searchWithDate(dayText);
    else
        reply = co_await _erRepository->searchWithAMKA(amka);
    if (reply.isError())
        co_return cannot;
    try {
        const GetERResponse read = GetERResponse::fromJson(reply.value());
        for (const GetERResponseData &row : read.data)
            if (row.hosp.value_or(QString()).trimmed() == hosp && n32SaveHas(row.er) &&
                (amka.isEmpty() || row.erAmka.value_or(QString()) == amka))
                co_return Ok<Answer>{*row.er};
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

QCoro::Task<std::optional<N32RecordedSave>> N32ViewModel::_recordedStay(GetHospResponseData stay)
{
    const auto keep = weak_from_this().lock();
    const SessionKey key = _entryScope.key();
    const QString hosp = stay.hosp.value_or(QString());
    const QString patient = stay.patient.value_or(QString());
    if (hosp.isEmpty())
        co_return std::nullopt;
    std::optional<N32RecordedSave> recorded = N32SaveRecord::findStay(key, hosp, patient, stay.npsCode.value_or(QString()));
    const QString deleted = stay.deleted.value_or(QString());
    const bool gone = !stay.dischargeDate.value_or(QString()).isEmpty() || deleted == QStringLiteral("ΝΑΙ") ||
                      deleted == QLatin1String("1");
    if (!recorded && !gone) {
        // A stay an insert without a reply stored: its patient, and the code
        // it was sent with, or without one its day.
        for (const N32RecordedSave &s : N32SaveRecord::unknownStaysOf(key, patient)) {
            const bool byCode = !s.nps.isEmpty() && stay.npsCode.value_or(QString()) == s.nps;
            const bool byDay = s.nps.isEmpty() && !s.admissionDate.isEmpty() &&
                               n32Day(stay.admissionDate.value_or(QString())) == s.admissionDate &&
                               stay.er.value_or(QString()).isEmpty();
            if (!byCode && !byDay)
                continue;
            const N32SaveRecord::Change name = [hosp, code = stay.npsCode.value_or(QString())](N32RecordedSave &save) {
                save.hosp = hosp;
                n32Take(save.nps, code);
                save.steps[kN32StepHosp] = N32StepOutcome::stored;
            };
            const Result<N32RecordedSave> named = co_await N32SaveRecord::change(key, s.id, _saved->writer, name);
            if (named.isOk() && !named.value().id.isEmpty())
                recorded = named.value();
            break;
        }
    }
    if (!recorded)
        co_return std::nullopt;
    // Shown whole by the backend (its visit linked, its note document there),
    // or no longer open: nothing is owed to it.
    const bool shownWhole = !stay.er.value_or(QString()).isEmpty() && !stay.medNoteLink.value_or(QString()).isEmpty();
    if (gone || (shownWhole && !recorded->whole())) {
        const QString gone = recorded->id;
        co_await N32SaveRecord::forget(key, gone);
        co_return std::nullopt;
    }
    _saved->at(key, hosp).recordSeen = recorded->revision;
    co_return recorded;
}

void N32ViewModel::_tellUnfinished()
{
    const SessionKey key = _entryScope.key();
    QStringList lines;
    for (const N32RecordedSave &s : N32SaveRecord::unfinished(key)) {
        if (_saved->toldUnfinished.contains(s.id))
            continue;
        _saved->toldUnfinished.insert(s.id);
        QStringList names;
        if (!s.amka.isEmpty())
            names << QStringLiteral("ΑΜΚΑ ") + s.amka;
        if (!s.admissionDate.isEmpty())
            names << QStringLiteral("εισαγωγή ") + s.admissionDate;
        if (!s.nps.isEmpty())
            names << QStringLiteral("κωδικός ΝΠΣ ") + s.nps;
        const QString how = s.hosp.isEmpty() ? kUnfinishedByAmkaText : kUnfinishedByCodeText;
        lines << QStringLiteral("• ") + names.join(QStringLiteral(", ")) + QStringLiteral(": ") + how;
    }
    QString told;
    if (!lines.isEmpty())
        told = kUnfinishedText + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    if (const QString aside = N32SaveRecord::setAsideNotice(); !aside.isEmpty())
        told += (told.isEmpty() ? QString() : QStringLiteral("\n")) + aside;
    if (!told.isEmpty())
        SnackbarService::show(told);
}

// The admission wizard's ten document slots: reading and replacing them,
// loading them with a pending admission, picking an image for one, and
// storing one during the save.

#include "ui/screens/n32/view_model/n32_save_run.h"
#include "ui/screens/n32/view_model/n32_saved.h"

#include "models/medImage/get_med_image_request.h"
#include "models/medImage/get_med_image_response.h"
#include "models/medImage/set_med_image_request.h"
#include "models/medImage/set_med_image_response.h"
#include "repositories/image_repository.h"
#include "repositories/med_image_repository.h"
#include "ui/screens/n32/view_model/n32_picked_image.h"
#include "utils/file_picker.h"
#include "utils/picture_work.h"

#include <QCoroTimer>
#include <qcorofuture.h>

#include <QSet>

#include <algorithm>
#include <chrono>

namespace {

// Where a slot lives: the ER record's two, then the admission set's eight.
MedImage ERData::*const kN32ErSlots[] = {&ERData::erImage1, &ERData::erImage2};
MedImage AdmissionData::*const kN32AdmissionSlots[] = {
    &AdmissionData::admissionImage1, &AdmissionData::admissionImage2, &AdmissionData::admissionImage3,
    &AdmissionData::admissionImage4, &AdmissionData::admissionImage5, &AdmissionData::admissionImage6,
    &AdmissionData::admissionImage8, &AdmissionData::admissionImage9};

const QString kN32Deleted = QStringLiteral("ΝΑΙ");

} // namespace

const MedImage &N32SaveRun::slotAt(int index) const
{
    return index < 2 ? er.*kN32ErSlots[index] : admission.*kN32AdmissionSlots[index - 2];
}

void N32SaveRun::setSlot(int index, const MedImage &slot)
{
    if (index < 2)
        er.*kN32ErSlots[index] = slot;
    else
        admission.*kN32AdmissionSlots[index - 2] = slot;
}

const QList<N32Slot> &N32ViewModel::slotTable()
{
    static const QList<N32Slot> table{
        {QStringLiteral("50"), QStringLiteral("Αίτηση Εξετάσεων Τμήματος Παιδιατρικό"), true},
        {QStringLiteral("51"), QStringLiteral("Φύλλο Ασθενούς Τ.Ε.Π."), true},
        {QStringLiteral("52"), QStringLiteral("Παραπεμπτικό εισαγωγής"), false},
        {QStringLiteral("53"), QStringLiteral("Εντυπο ασφαλιστικής - Σελίδα 1"), false},
        {QStringLiteral("54"), QStringLiteral("Εντυπο ασφαλιστικής - Σελίδα 2"), false},
        {QStringLiteral("55"), QStringLiteral("Δήλωση συγκατάθεσης - Σελίδα 1"), false},
        {QStringLiteral("56"), QStringLiteral("Δήλωση συγκατάθεσης - Σελίδα 2"), false},
        {QStringLiteral("57"), QStringLiteral("Φύλλο ιστορικού"), false},
        {QStringLiteral("59"), QStringLiteral("Αντικειμενική εξέταση"), false},
        {QStringLiteral("60"), QStringLiteral("Ιατρικές οδηγίες"), false},
    };
    return table;
}

const MedImage &N32ViewModel::slot(int index) const
{
    return index < 2 ? _erData.*kN32ErSlots[index] : _admissionData.*kN32AdmissionSlots[index - 2];
}

// The record is replaced as a whole, never edited in place.
void N32ViewModel::_setSlot(int index, const MedImage &value)
{
    if (index < 2) {
        ERData next = _erData;
        next.*kN32ErSlots[index] = value;
        _erData = next;
    } else {
        AdmissionData next = _admissionData;
        next.*kN32AdmissionSlots[index - 2] = value;
        _admissionData = next;
    }
}

void N32ViewModel::onUpdateSlotImage(int index, const N32PickedFile &picked)
{
    if (slot(index).image == picked)
        return;
    MedImage::Patch patch;
    patch.image = picked;
    _setSlot(index, slot(index).copyWith(patch));
    Q_EMIT changed();
}

void N32ViewModel::onUpdateSlotStatus(int index, OVStatusValue value)
{
    if (slot(index).state == value)
        return;
    _setSlot(index, slot(index).copyWith(n32Patch(&MedImage::Patch::state, value)));
    Q_EMIT changed();
}

QCoro::Task<> N32ViewModel::pickSlotImage(int index)
{
    auto keep = weak_from_this().lock();
    const int entry = _entry;
    const std::optional<QString> path = co_await FilePicker::pickImage(slotTable().at(index).title);
    if (!path || _stale(entry))
        co_return;
    SlotPick &pick = _slotPicks[index];
    if (!pick.wait.waiting())
        pick.before = slot(index);
    const DecodeWanted wanted = pick.wait.renew();
    onUpdateSlotStatus(index, OVStatusValue::processing);
    // Read, decoded and taken down to its width off the window's thread.
    struct Read {
        std::optional<N32PickedFile> picked;
        QString refused = QStringLiteral("Το αρχείο δεν διαβάζεται ως εικόνα.");
    };
    QFuture<Read> reading = picture_work::run([path = *path, wanted] {
        Read read;
        try {
            read.picked = n32::readPickedImage(path, wanted);
        } catch (const OVFailure &failure) {
            read.refused = failure.message();
        }
        return read;
    });
    // The page left meanwhile lets the entry go, and its picks' decodes stop.
    const std::weak_ptr<N32ViewModel> entryKept = keep;
    keep.reset();
    const Read read = co_await reading;
    keep = entryKept.lock();
    // The page left, a new entry begun, or the slot picked again since: this
    // one is dropped.
    if (!keep || _stale(entry) || !_slotPicks[index].wait.isCurrent(wanted))
        co_return;
    _slotPicks[index].wait.settle();
    if (!read.picked) {
        _setSlot(index, _slotPicks[index].before);
        Q_EMIT changed();
        _tell(read.refused);
        co_return;
    }
    onUpdateSlotImage(index, *read.picked);
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    if (_stale(entry))
        co_return;
    onUpdateSlotStatus(index, OVStatusValue::warning);
}

// ---- backend ------------------------------------------------------------------

QCoro::Task<Result<QByteArray>> N32ViewModel::_getImage(QString link)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    _clearError();
    const Result<QByteArray> bytes = co_await _imageRepository->getImageByGoogleDriveLink(link);
    if (_stale(entry))
        co_return bytes;
    if (bytes.isError())
        _updateError(bytes.error());
    Q_EMIT changed();
    co_return bytes;
}

// The NPS code and sender of an upload or delete: its save's.
static SetMedImageRequest n32DocumentRequest(const N32DocumentJob &job)
{
    SetMedImageRequest request;
    request.npsOnCreation = job.run->hosp.nps;
    request.sender = job.run->staffName;
    request.type = job.slot.type;
    return request;
}

void N32ViewModel::_documentCallEnded(int entry, const std::optional<Error> &failure)
{
    if (_stale(entry))
        return;
    if (failure)
        _updateError(*failure);
    Q_EMIT changed();
}

QCoro::Task<Result<N32StoredImage>> N32ViewModel::_storeMedImage(N32DocumentJob job)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    _clearError();
    Json map = n32DocumentRequest(job).toJson();
    const N32PickedFile file = job.slot.image.value_or(N32PickedFile{});
    job.run->scope.ensureCurrent();
    const Result<Json> reply = co_await _medImageRepository->storeMedImageBytes(job.run->scope, map, file.bytes, file.fileName);
    std::optional<Error> failure;
    N32StoredImage stored;
    if (reply.isError()) {
        failure = reply.error();
    } else {
        const SetMedImageResponse read = SetMedImageResponse::fromJson(reply.value());
        // Without a row, or with the envelope's error, nothing was stored.
        if (read.data.isEmpty() || read.data.first().medImage.isEmpty() || !read.error.isEmpty())
            failure = wizardFailure(read.error.isEmpty() ? QStringLiteral("Η εικόνα δεν αποθηκεύτηκε.") : read.error);
        else
            stored = N32StoredImage{read.data.first().medImage, read.data.first().link};
    }
    _documentCallEnded(entry, failure);
    if (failure)
        co_return *failure;
    co_return Ok<N32StoredImage>{stored};
}

QCoro::Task<Result<Unit>> N32ViewModel::_deleteMedImage(N32DocumentJob job)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    _clearError();
    SetMedImageRequest request = n32DocumentRequest(job);
    request.medImage = job.slot.medImage;
    request.link = job.slot.googleLink;
    request.deleted = kN32Deleted;
    Json map = request.toJson();
    job.run->scope.ensureCurrent();
    const Result<Json> reply = co_await _medImageRepository->deleteMedImage(job.run->scope, map);
    std::optional<Error> failure;
    if (reply.isError()) {
        failure = reply.error();
    } else {
        // A reply that says it deleted nothing is a delete that did not go through.
        try {
            const SetMedImageResponse read = SetMedImageResponse::fromJson(reply.value());
            if (!read.error.isEmpty() || read.ok == QLatin1String("0"))
                failure = wizardFailure(read.error.isEmpty() ? QStringLiteral("Το έγγραφο δεν διαγράφηκε.") : read.error);
        } catch (...) {
            failure = Error::fromCurrentException();
        }
    }
    _documentCallEnded(entry, failure);
    if (failure)
        co_return *failure;
    co_return Ok<Unit>{};
}

GetMedImageResponseData N32ViewModel::_filter(const QList<GetMedImageResponseData> &rows, const QString &type)
{
    for (const GetMedImageResponseData &row : rows)
        if (row.type == type)
            return row;
    GetMedImageResponseData none;
    none.type = type;
    return none;
}

QCoro::Task<Result<std::optional<QByteArray>>> N32ViewModel::_getImageRawData(std::optional<QString> link)
{
    if (!link || link->isEmpty())
        co_return Ok<std::optional<QByteArray>>{std::nullopt};
    co_await getImage->execute(*link);
    const auto &result = getImage->result();
    if (!result)
        co_return wizardFailure(QStringLiteral("Η εικόνα δεν φορτώθηκε."));
    if (result->isError())
        co_return result->error();
    co_return Ok<std::optional<QByteArray>>{result->value()};
}

QCoro::Task<Result<MedImage>> N32ViewModel::_loadMedImage(const GetMedImageResponse &reply, QString type)
{
    const GetMedImageResponseData row = _filter(reply.data, type);
    if (row.medImage.isEmpty())
        co_return Ok<MedImage>{MedImage::empty(type, imageTypes())};
    const Result<std::optional<QByteArray>> raw = co_await _getImageRawData(row.link);
    if (raw.isError())
        co_return raw.error();
    MedImage::Patch patch;
    patch.type = type;
    patch.rawImage = raw.value();
    co_return Ok<MedImage>{MedImage::from(row, imageTypes()).copyWith(patch)};
}

QCoro::Task<Result<Unit>> N32ViewModel::_loadDocumentsStage(int entry)
{
    _updateBusyMessage(QStringLiteral("Φορτώνει έγγραφα ..."));
    const QString nps = _hospData.nps.value_or(QString());
    // Without a code there is nothing of this case to find.
    if (nps.isEmpty()) {
        _resetBusyMessage();
        co_return Ok<Unit>{};
    }
    GetMedImageRequest request;
    request.filter.npsOnCreation = nps;
    Json map = request.toJson();
    const Result<Json> reply = co_await _medImageRepository->getMedImage(map);
    if (_stale(entry))
        co_return Ok<Unit>{};
    if (reply.isError())
        co_return _fail(reply.error());
    GetMedImageResponse read;
    try {
        read = GetMedImageResponse::fromJson(reply.value(), imageTypes());
    } catch (...) {
        co_return _fail(Error::fromCurrentException());
    }
    // Only this case's documents: a replacement must never delete another's.
    // A replaced one whose delete is still to be done is not the slot's.
    const N32SavedAdmission *saved = _savedOf(_entryScope.key(), _hospData.hosp);
    const auto replaced = [saved](const GetMedImageResponseData &row) {
        return saved && std::any_of(saved->notDeleted.begin(), saved->notDeleted.end(),
                                    [&row](const MedImage &m) { return m.medImage == row.medImage; });
    };
    QList<GetMedImageResponseData> own;
    for (const GetMedImageResponseData &row : read.data)
        if (row.npsOnCreation == nps && !replaced(row))
            own << row;
    read.data = own;
    for (int i = 0; i < kSlotCount; ++i) {
        _updateBusyMessage(QStringLiteral("Φορτώνει έγγραφα ... %1/10").arg(i));
        const Result<MedImage> loaded = co_await _loadMedImage(read, slotTable().at(i).type);
        if (_stale(entry))
            co_return Ok<Unit>{};
        if (loaded.isError())
            co_return _fail(loaded.error());
        _setSlot(i, loaded.value());
    }
    _resetBusyMessage();
    co_return Ok<Unit>{};
}

// Uploads first; the replaced image is deleted only once the new one is stored,
// and the slot then names the new image, so a later replacement deletes it.
QCoro::Task<bool> N32ViewModel::_storeImage(std::shared_ptr<N32SaveRun> run, MedImage slot, int index)
{
    if (!slot.image)
        co_return true;
    if (slot.rawImage && *slot.rawImage == slot.image->bytes)
        co_return true;
    // Untagged, it would belong to no case.
    if (run->hosp.nps.value_or(QString()).isEmpty())
        co_return false;
    const QString type = slot.type.value_or(QString());
    const QString digest = n32UploadDigest(slot.image->bytes);
    run->slotDigest[index] = digest;
    // An upload of the slot that got no reply, or one another window made
    // since this one read the admission, may be with the stay's documents
    // already: looked for there before another is sent. One another window
    // has on its way is left to it.
    std::optional<MedImage> earlier;
    bool same = false;
    N32ClaimAsk ask;
    ask.store.upload = type;
    for (;;) {
        const N32Claim claim = co_await _claim(run, ask);
        // Left to the window that sends it, or that sent it before it closed
        // while it may still land; not sent unclaimed.
        if (claim == N32Claim::held || claim == N32Claim::mayLand || claim == N32Claim::unchecked) {
            (claim == N32Claim::held      ? run->slotHeld
             : claim == N32Claim::mayLand ? run->slotMayLand
                                          : run->slotUnchecked)[index] = true;
            co_return false;
        }
        if (claim != N32Claim::lookUp)
            break;
        const QString lookedOn = run->claimState;
        const bool lookedLanding = run->claimLanding;
        QString recordedDigest;
        if (run->recorded)
            if (const auto it = run->recorded->uploads.find(type); it != run->recorded->uploads.end())
                recordedDigest = it->second.digest;
        const Result<std::optional<MedImage>> found = co_await _findUnknownUpload(run, slot);
        if (found.isError()) {
            run->slotOutcome[index] = N32StepOutcome::failed;
            co_return false;
        }
        earlier = found.value();
        same = earlier && recordedDigest == digest;
        // The same picture is there: taken as this upload, not sent again.
        if (same)
            break;
        if (earlier) {
            // The backend shows the slot's upload stored: whatever request of
            // it may have been on its way has landed. Recorded so, in one
            // change; this picture then replaces it.
            const QString image = earlier->medImage.value_or(QString());
            // Seen by this window now: what it replaces is known to it.
            const N32SaveRecord::Change landed = [type, image, writer = run->writer](N32RecordedSave &save) {
                N32RecordedUpload &u = save.uploads[type];
                StoreMarks::shown(u.outcome, u.onItsWay);
                u.image = image;
                u.by = writer;
            };
            const Result<N32RecordedSave> recorded =
                co_await N32SaveRecord::change(run->scope.key(), run->recordId, run->writer, landed, _recordWait(run));
            _recordAnswered(run, recorded);
            if (recorded.isOk() && !recorded.value().id.isEmpty())
                run->recorded = recorded.value();
            if (recorded.isOk())
                continue;
        }
        ask.notFoundOn = lookedOn;
        ask.notFoundPastLanding = !lookedLanding;
    }
    N32StoredImage fresh;
    if (same) {
        fresh = N32StoredImage{earlier->medImage.value_or(QString()), earlier->googleLink.value_or(QString())};
        earlier.reset();
    } else {
        // Named, not a temporary in the await: the compiler destroys a braced
        // temporary there twice.
        const N32DocumentJob upload{run, slot};
        run->scope.ensureCurrent();
        // Written as on its way, with when it left, before it leaves.
        run->uploadClaimed.clear();
        run->uploadInFlight = type;
        run->leftMark = WriterMark::now(run->writer).leaving();
        const bool leaves = co_await _markLeaving(run);
        if (!leaves) {
            run->slotUnchecked[index] = true;
            co_return false;
        }
        run->slotOutcome[index] = N32StepOutcome::failed;
        run->slotInFlight = index;
        co_await storeMedImage->execute(upload);
        run->slotInFlight = -1;
        run->uploadInFlight.clear();
        const auto &stored = storeMedImage->result();
        if (!stored) {
            co_await _persist(run);
            co_return false;
        }
        if (stored->isError()) {
            if (stored->error().outcomeUnknown())
                run->slotOutcome[index] = N32StepOutcome::unknown;
            else if (N32SaveRun::neverLeft(stored->error()))
                run->slotOutcome[index] = N32StepOutcome::notSent;
            _saveUnsure(run, stored->error(), &_admissionInsertLock);
            co_await _persist(run);
            co_return false;
        }
        fresh = stored->value();
    }
    run->slotOutcome[index] = N32StepOutcome::stored;
    // The image the slot named, and one an earlier upload of it left, are
    // replaced by this one.
    for (const std::optional<MedImage> &old : {std::optional<MedImage>(slot), earlier}) {
        if (!old || old->medImage.value_or(QString()).isEmpty() || old->medImage == fresh.medImage)
            continue;
        MedImage replaced;
        replaced.medImage = old->medImage;
        replaced.googleLink = old->googleLink;
        replaced.type = slot.type;
        replaced.typeDescription = slot.typeDescription;
        co_await _deleteReplaced(run, replaced);
    }
    MedImage::Patch patch;
    patch.medImage = fresh.medImage;
    patch.googleLink = fresh.link;
    patch.rawImage = slot.image->bytes;
    const MedImage next = slot.copyWith(patch);
    run->setSlot(index, next);
    run->slotStoredAt[index] = ++_saved->clock;
    if (!_stale(run->entry))
        _setSlot(index, next);
    _keepSaved(run);
    co_await _persist(run);
    co_return true;
}

QCoro::Task<> N32ViewModel::_deleteReplaced(std::shared_ptr<N32SaveRun> run, MedImage replaced)
{
    const N32DocumentJob removal{run, replaced};
    try {
        co_await deleteMedImage->execute(removal);
    } catch (...) {
        // Stopped before it was sent: told with the save's stop.
        run->notDeleted << replaced.typeDescription.value_or(QString());
        throw;
    }
    const auto &deleted = deleteMedImage->result();
    // Not found there: nothing is left to delete.
    const bool done = deleted && (deleted->isOk() || deleted->error().status() == 404);
    // Kept with the hospitalization until a delete goes through, for the
    // session it was made in: once that ended, its end said what this save
    // had on its way and that nothing more went.
    if (n32SaveHas(run->hosp.hosp)) {
        N32SavedAdmission *saved = run->scope.isCurrent() ? &_saved->at(run->scope.key(), *run->hosp.hosp)
                                                          : _savedOf(run->scope.key(), run->hosp.hosp);
        if (saved) {
            saved->notDeleted.removeIf([&replaced](const MedImage &m) { return m.medImage == replaced.medImage; });
            if (!done && run->scope.isCurrent())
                saved->notDeleted << replaced;
        }
    }
    if (done)
        co_return;
    const bool unknown = deleted && deleted->isError() && deleted->error().outcomeUnknown();
    (unknown ? run->maybeDeleted : run->notDeleted) << replaced.typeDescription.value_or(QString());
}

QCoro::Task<> N32ViewModel::_retryDeletes(std::shared_ptr<N32SaveRun> run)
{
    const N32SavedAdmission *saved = _savedOf(run->scope.key(), run->hosp.hosp);
    const QString nps = run->hosp.nps.value_or(QString());
    if (!saved || saved->notDeleted.isEmpty() || nps.isEmpty())
        co_return;
    // Asked first on the backend the deletes go to: a document no longer
    // listed for the case is gone, and is not deleted again.
    GetMedImageRequest request;
    request.filter.npsOnCreation = nps;
    Json map = request.toJson();
    run->scope.ensureCurrent();
    const Result<Json> reply = co_await _medImageRepository->getMedImage(map);
    std::optional<QSet<QString>> listed;
    if (reply.isOk()) {
        try {
            listed.emplace();
            for (const GetMedImageResponseData &row : GetMedImageResponse::fromJson(reply.value(), imageTypes()).data)
                if (row.npsOnCreation == nps)
                    listed->insert(row.medImage);
        } catch (...) {
            listed.reset();
        }
    }
    saved = _savedOf(run->scope.key(), run->hosp.hosp);
    const QList<MedImage> pending = saved ? saved->notDeleted : QList<MedImage>();
    for (const MedImage &replaced : pending) {
        const QString description = replaced.typeDescription.value_or(QString());
        if (!listed) {
            // Not known to be there: not sent blind, and still told.
            run->notDeleted << description;
        } else if (!listed->contains(replaced.medImage.value_or(QString()))) {
            if (N32SavedAdmission *still = _savedOf(run->scope.key(), run->hosp.hosp))
                still->notDeleted.removeIf([&replaced](const MedImage &m) { return m.medImage == replaced.medImage; });
        } else {
            _saveBusyText(run, QStringLiteral("Διαγράφει ") + description + QStringLiteral(" ..."));
            co_await _deleteReplaced(run, replaced);
        }
    }
}

QCoro::Task<bool> N32ViewModel::_storeImage(MedImage slot, int index)
{
    const std::shared_ptr<N32SaveRun> now = _startSaveRun();
    const bool stored = co_await _storeImage(now, std::move(slot), index);
    co_return stored;
}

QCoro::Task<QStringList> N32ViewModel::_saveDocuments(std::shared_ptr<N32SaveRun> run)
{
    // What an earlier save of the admission could not delete goes first.
    co_await _retryDeletes(run);
    QStringList failed;
    for (int i = 0; i < kSlotCount; ++i) {
        const MedImage current = run->slotAt(i);
        const bool er = slotTable().at(i).er;
        const QString counter = er ? QStringLiteral(" ... %1/2").arg(i + 1) : QStringLiteral(" ... %1/8").arg(i - 1);
        _saveBusyText(run, QStringLiteral("Αποθηκεύει ") + current.typeDescription.value_or(QString()) + counter);
        const bool stored = co_await _storeImage(run, current, i);
        // Each said once, by why it was not stored.
        if (!stored && !run->slotHeld[i] && !run->slotMayLand[i] && !run->slotUnchecked[i] &&
            run->slotOutcome[i] != N32StepOutcome::unknown)
            failed << current.typeDescription.value_or(QString());
    }
    co_return failed;
}

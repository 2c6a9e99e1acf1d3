// The search step of the admission wizard: the pending-admission searches, the
// load of one pending admission, the patient look-ups, the step changes and
// the wizard's date texts.

#include "ui/screens/n32/view_model/n32_save_run.h"
#include "ui/screens/n32/view_model/n32_saved.h"

#include "models/er/get_er_response.h"
#include "models/hosp/get_hosp_response.h"
#include "models/patient/patient_request.h"
#include "models/patient/patient_response.h"
#include "repositories/er_repository.h"
#include "repositories/hosp_repository.h"
#include "repositories/patients_repository.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/date_reader.h"

#include <algorithm>

namespace {

// A reply read into its records; a reply that does not read is a failure.
template <typename T>
Result<T> n32Read(const Result<Json> &reply, T (*reader)(const Json &))
{
    if (reply.isError())
        return reply.error();
    try {
        return Ok<T>{reader(reply.value())};
    } catch (...) {
        return Error::fromCurrentException();
    }
}

template <typename Message>
bool n32HasNoResults(const QList<Message> &items)
{
    return std::any_of(items.begin(), items.end(), [](const Message &m) { return m.code == N32ViewModel::kNoResults; });
}

// The hospitalization code as an integer; a text that is not one counts as 0,
// and one past 64 bits fails the search rather than count as 0.
qint64 n32NpsNumber(const std::optional<QString> &code)
{
    return json::exactIntegerText(code.value_or(QString()).trimmed(), "hospNpsCode").value_or(0);
}

// A pending admission's card; a row without an ER id is no card.
std::optional<TempER> n32TempER(const GetERResponseData &row)
{
    if (row.er.value_or(QString()).isEmpty())
        return std::nullopt;
    TempER t;
    t.er = *row.er;
    t.patientName = row.erPatientName.value_or(QString());
    t.performingNps = row.erPerformingNps.value_or(QString());
    const auto date = N32ViewModel::_parseSqlDate(row.erDate.value_or(QString()));
    t.erDate = date ? N32ViewModel::_formatFlexibleDate(*date) : QString();
    t.npsCode = QString::number(n32NpsNumber(row.hospNpsCode));
    t.instanceCodeNps = row.erInstanceCodeNps;
    return t;
}

// A stay that this client's record names as a save stopped part way, as a
// card: listed whatever its code, since the limit reads the code of a visit's
// own hospitalization and its visit may name none. A discharged or deleted
// one is no admission to complete.
std::optional<TempER> n32HalfDoneCard(const GetHospResponseData &hosp, const GetERResponseData *visit)
{
    const QString deleted = hosp.deleted.value_or(QString());
    if (!hosp.dischargeDate.value_or(QString()).isEmpty() || deleted == QStringLiteral("ΝΑΙ") || deleted == QLatin1String("1"))
        return std::nullopt;
    TempER t = visit ? n32TempER(*visit).value_or(TempER{}) : TempER{};
    if (!visit)
        t.patientName = hosp.patientName.value_or(QString());
    t.npsCode = QString::number(n32NpsNumber(hosp.npsCode));
    t.hospNps = hosp.npsCode;
    return t;
}

} // namespace

std::optional<QDateTime> N32ViewModel::_parseSqlDate(const QString &text)
{
    return DateReader::read(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"), true);
}

std::optional<QDateTime> N32ViewModel::_parseFlexibleDate(const QString &text)
{
    for (const char *pattern : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy HH", "dd/MM/yyyy"})
        if (auto read = DateReader::read(text, QString::fromLatin1(pattern), true))
            return read;
    return std::nullopt;
}

QString N32ViewModel::_formatFlexibleDate(const QDateTime &time, bool dateOnly)
{
    return time.toString(dateOnly ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// ---- pending-admission searches ---------------------------------------------

Result<Unit> N32ViewModel::_takeERReply(const Result<Json> &reply, int entry, const GetHospResponseData *owner)
{
    Q_UNUSED(entry);
    const Result<GetERResponse> read = n32Read<GetERResponse>(reply, &GetERResponse::fromJson);
    if (read.isError())
        return _fail(read.error());
    QList<TempER> found;
    try {
        if (!n32HasNoResults(read.value().info))
            for (const GetERResponseData &row : read.value().data) {
                const bool namesBack = owner && row.hospNpsCode == owner->npsCode;
                const bool listed = n32NpsNumber(row.hospNpsCode) < kPendingNpsLimit;
                // Whether it is complete is the record's to say (an owner is
                // given only while it owes a store): a row that shows its
                // visit and note may still owe its initial staff.
                if (owner && row.er == owner->er && !(namesBack && listed)) {
                    if (auto card = n32HalfDoneCard(*owner, &row))
                        found.append(*card);
                } else if (listed) {
                    if (auto card = n32TempER(row))
                        found.append(*card);
                }
            }
    } catch (...) {
        return _fail(Error::fromCurrentException());
    }
    _pendingAdmissions = found;
    Q_EMIT changed();
    return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> N32ViewModel::_searchPendingWith(QString value, N32ERSearch search)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    _clearError();
    _pendingAdmissions.clear();
    if (value.isEmpty())
        co_return Ok<Unit>{};
    const Result<Json> reply = co_await ((*_erRepository).*search)(value);
    if (_stale(entry))
        co_return Ok<Unit>{};
    co_return _takeERReply(reply, entry);
}

QCoro::Task<Result<Unit>> N32ViewModel::_searchForPendingAdmissionsByNps(QString code)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    _clearError();
    _pendingAdmissions.clear();
    if (code.isEmpty())
        co_return Ok<Unit>{};
    const Result<Json> hospReply = co_await _hospRepository->searchWithNpsCode(code);
    if (_stale(entry))
        co_return Ok<Unit>{};
    const Result<GetHospResponse> hosp = n32Read<GetHospResponse>(hospReply, &GetHospResponse::fromJson);
    if (hosp.isError())
        co_return _fail(hosp.error());
    // Only a row for the code asked: a backend that reads a filter loosely
    // must not list another hospitalization's visit.
    const QList<GetHospResponseData> &rows = hosp.value().data;
    const bool found = !n32HasNoResults(hosp.value().info) && !rows.isEmpty() && rows.first().npsCode == code;
    if (!found) {
        Q_EMIT changed();
        co_return Ok<Unit>{};
    }
    const GetHospResponseData owner = rows.first();
    // Whether a save of this client stopped part way on this stay is its own
    // record's to say: a stay without a visit may be complete, made elsewhere.
    const std::optional<N32RecordedSave> recorded = co_await _recordedStay(owner);
    if (_stale(entry))
        co_return Ok<Unit>{};
    const bool owed = recorded && !recorded->whole();
    if (owner.er.value_or(QString()).isEmpty()) {
        if (auto card = owed ? n32HalfDoneCard(owner, nullptr) : std::nullopt)
            _pendingAdmissions = {*card};
        Q_EMIT changed();
        co_return Ok<Unit>{};
    }
    const Result<Json> erReply = co_await _erRepository->searchWithER(*owner.er);
    if (_stale(entry))
        co_return Ok<Unit>{};
    co_return _takeERReply(erReply, entry, owed ? &owner : nullptr);
}

QCoro::Task<> N32ViewModel::_runBusy(std::function<QCoro::Task<>()> work)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    isBusy->setValue(true);
    try {
        co_await work();
    } catch (...) {
        const Error thrown = Error::fromCurrentException();
        if (!_stale(entry))
            _lastError = thrown;
    }
    if (!_stale(entry))
        isBusy->setValue(false);
}

QCoro::Task<> N32ViewModel::onSearchForPendingAdmissions()
{
    auto work = [this, text = amkaSearchController->text()]() { return searchForPendingAdmissions->execute(text); };
    co_await _runBusy(std::move(work));
}

QCoro::Task<> N32ViewModel::onSearchForPendingAdmissionsByNps()
{
    auto work = [this, text = npsSearchController->text()]() { return searchForPendingAdmissionsByNps->execute(text); };
    co_await _runBusy(std::move(work));
}

QCoro::Task<> N32ViewModel::onSearchForPendingAdmissionsByDate()
{
    auto work = [this, text = dateSearchController->text()]() { return searchForPendingAdmissionsByDate->execute(text); };
    co_await _runBusy(std::move(work));
}

// ---- loading one pending admission ------------------------------------------

QCoro::Task<Result<Unit>> N32ViewModel::_getPendingAdmission(TempER card)
{
    const QString er = card.er;
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    _clearError();
    // Nothing of the previous admission may travel with this one, whatever
    // stage of this load fails: not its patient, its flags, documents or link.
    _resetAdmission();
    _loadingAdmission = true;
    _patientKnown = false;
    Q_EMIT changed();

    using Stage = std::function<QCoro::Task<Result<Unit>>()>;
    // A half-done hospitalization loads by its own code: its visit, if any,
    // does not name it.
    const auto visit = [&]() -> QCoro::Task<Result<Unit>> {
        Result<Unit> done = Ok<Unit>{};
        if (!er.isEmpty())
            done = co_await _loadERStage(er, entry);
        if (card.hospNps && done.isOk() && !_stale(entry))
            _hospData = _hospData.copyWith(n32Patch(&n32::HospData::nps, *card.hospNps));
        co_return done;
    };
    const std::pair<Stage, QString> stages[] = {
        {visit, QStringLiteral("Δεν φορτώθηκαν τα στοιχεία Τ.Ε.Π.")},
        {[&] { return _loadHospStage(entry); }, QStringLiteral("Δεν φορτώθηκαν τα στοιχεία εισαγωγής.")},
        {[&] { return _loadPatientStage(entry); }, QStringLiteral("Δεν φορτώθηκαν τα στοιχεία ασθενή.")},
        {[&] { return _loadDocumentsStage(entry); }, QStringLiteral("Δεν φορτώθηκαν τα έγγραφα.")},
    };
    for (const auto &[stage, what] : stages) {
        const Result<Unit> done = co_await stage();
        if (_stale(entry))
            co_return done;
        if (done.isError()) {
            _loadingAdmission = false;
            _failedLoad(what, done.error());
            _takeSaved();
            co_return done;
        }
    }
    // The admission is known again: a save of it may go out.
    _patientInsertLock.release();
    _admissionInsertLock.release();
    _resetBusyMessage();
    _loadingAdmission = false;
    _loadedTexts = _controllerTexts();
    // A save of this admission that went on meanwhile stored more than was read.
    _takeSaved();
    _settledTexts = _controllerTexts();
    Q_EMIT changed();
    co_return Ok<Unit>{};
}

void N32ViewModel::_failedLoad(const QString &what, const Error &error)
{
    if (!_patientKnown) {
        _patientData = PatientData::empty();
        _updatePatientControllers();
    }
    // What the load left on the form is the backend's, not typing.
    _settledTexts = _controllerTexts();
    Q_EMIT changed();
    // The error step tells its own.
    if (activeStep->value() != ActiveStep::error)
        _tell(what + QLatin1Char('\n') + OVError::userText(error));
}

QCoro::Task<Result<Unit>> N32ViewModel::_loadERStage(const QString &er, int entry)
{
    _updateBusyMessage(QStringLiteral("Αναζήτηση στοιχείων Τ.Ε.Π. ..."));
    const Result<Json> reply = co_await _erRepository->searchWithER(er);
    if (_stale(entry))
        co_return Ok<Unit>{};
    const Result<GetERResponse> read = n32Read<GetERResponse>(reply, &GetERResponse::fromJson);
    if (read.isError())
        co_return _fail(read.error());
    const QList<GetERResponseData> &rows = read.value().data;
    if (rows.isEmpty() || rows.first().er != er)
        co_return _fail(wizardFailure(QStringLiteral("Δεν βρέθηκε η επίσκεψη Τ.Ε.Π. ") + er));
    const GetERResponseData &row = rows.first();
    const std::optional<QDateTime> date = _parseSqlDate(row.erDate.value_or(QString()));
    if (!date)
        co_return _fail(wizardFailure(QStringLiteral("Μη αναγνώσιμη ημερομηνία Τ.Ε.Π. ") + row.erDate.value_or(QString())));
    _erData = ERData::from(row, imageTypes()).copyWith(n32Patch(&ERData::Patch::date, _formatFlexibleDate(*date)));
    _updateERControllers();
    _hospData = _hospData.copyWith(n32Patch(&n32::HospData::nps, row.hospNpsCode.value_or(QString())));
    _patientData = _patientData.copyWith(n32Patch(&PatientData::Patch::amka, row.erAmka.value_or(QString())));
    co_return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> N32ViewModel::_loadHospStage(int entry)
{
    _updateBusyMessage(QStringLiteral("Αναζήτηση στοιχείων εισαγωγής ..."));
    const QString nps = _hospData.nps.value_or(QString());
    GetHospResponseData row;
    // No query for an empty code: it counts as a reply without a row.
    if (!nps.isEmpty()) {
        const Result<Json> reply = co_await _hospRepository->searchWithNpsCode(nps);
        if (_stale(entry))
            co_return Ok<Unit>{};
        const Result<GetHospResponse> read = n32Read<GetHospResponse>(reply, &GetHospResponse::fromJson);
        if (read.isError())
            co_return _fail(read.error());
        if (!read.value().data.isEmpty() && read.value().data.first().npsCode == nps)
            row = read.value().data.first();
    }
    _hospData = n32::HospData::from(row);
    _updateHospControllers();
    // Without a visit there is no AMKA to find the patient by: the
    // hospitalization names them.
    if (_patientData.amka.value_or(QString()).isEmpty() && !row.patient.value_or(QString()).isEmpty())
        _patientData = _patientData.copyWith(n32Patch(&PatientData::Patch::patient, *row.patient));
    // A stored admission keeps the note document it has; one a save made
    // and the backend does not show yet stays known.
    if (!row.medNoteLink.value_or(QString()).isEmpty() && !row.hosp.value_or(QString()).isEmpty())
        _saved->at(_entryScope.key(), *row.hosp).noteLink = row.medNoteLink;
    // What the record holds of the stay up to now is on the form: this
    // entry's own mark, which a load of an entry left meanwhile never sets.
    const std::optional<N32RecordedSave> recorded = co_await _recordedStay(row);
    if (_stale(entry))
        co_return Ok<Unit>{};
    _recordSeenStay = row.hosp.value_or(QString());
    _recordSeen = recorded ? recorded->revision : 0;
    _recordOwed = recorded && recorded->unfinished();
    isHospStored->setValue(true);
    co_return Ok<Unit>{};
}

QCoro::Task<Result<Unit>> N32ViewModel::_loadPatientStage(int entry)
{
    _updateBusyMessage(QStringLiteral("Αναζήτηση στοιχείων ασθενή ..."));
    const QString amka = _patientData.amka.value_or(QString());
    const QString id = amka.isEmpty() ? _patientData.patient.value_or(QString()) : QString();
    std::optional<PatientRow> row;
    // No query for an empty AMKA (nor id): the patient counts as new.
    if (!amka.isEmpty() || !id.isEmpty()) {
        GetPatientRequest request;
        request.top = QStringLiteral("1");
        request.filter = GetPatientRequestFilter{};
        if (amka.isEmpty())
            request.filter->patient = id;
        else
            request.filter->amka = amka;
        Json map = request.toJson();
        const Result<Json> reply = co_await _patientsRepository->getPatient(map);
        if (_stale(entry))
            co_return Ok<Unit>{};
        const Result<PatientResponse> read = n32Read<PatientResponse>(reply, &PatientResponse::fromJson);
        if (read.isError())
            co_return _fail(read.error());
        if (!read.value().data.isEmpty() &&
            (amka.isEmpty() ? read.value().data.first().patient == id : read.value().data.first().amka == amka))
            row = read.value().data.first();
    }
    if (!row) {
        _patientData = PatientData::empty().copyWith(n32Patch(&PatientData::Patch::amka, amka));
        isNewPatient->setValue(true);
        _updatePatientControllers();
        _patientKnown = true;
        co_return Ok<Unit>{};
    }
    if (row->name.value_or(QString()).isEmpty())
        co_return _fail(wizardFailure(QStringLiteral("Ο ασθενής δεν έχει ονοματεπώνυμο")));
    _patientData = PatientData::from(*row);
    isNewPatient->setValue(false);
    _updatePatientControllers();
    _patientKnown = true;
    co_return Ok<Unit>{};
}

// ---- steps --------------------------------------------------------------------

QCoro::Task<> N32ViewModel::goToTep(std::optional<QString> er)
{
    TempER card;
    card.er = er.value_or(QString());
    co_await goToTep(std::move(card));
}

QCoro::Task<> N32ViewModel::goToTep(TempER card)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    _resetBusyMessage();
    activeStep->setValue(ActiveStep::admission);
    Q_EMIT changed();
    isBusy->setValue(true);
    try {
        co_await loadRefData->execute();
        if (!_stale(entry) && (!card.er.isEmpty() || card.hospNps))
            co_await getPendingAdmission->execute(card);
    } catch (...) {
        const Error thrown = Error::fromCurrentException();
        if (!_stale(entry))
            _lastError = thrown;
    }
    if (_stale(entry))
        co_return;
    _updateHospControllers();
    isBusy->setValue(false);
}

void N32ViewModel::searchIncident() { activeStep->setValue(ActiveStep::search); }

// ---- patient look-ups ---------------------------------------------------------

QCoro::Task<Result<Unit>> N32ViewModel::_searchPatient()
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    const QString amka = amkaController->text();
    OVFieldLookups::Lookup lookup = _fieldLookups->start(OVFieldLookups::field(amkaController), amka);
    _clearError();
    Result<Json> reply = co_await _patientsRepository->searchPatientByAmka(amka);
    // The patient of an AMKA the user has since changed is not theirs.
    if (!lookup.mayApply())
        co_return Ok<Unit>{};
    Result<Unit> taken = co_await _takePatientReply(std::move(reply), entry, amka, std::nullopt);
    co_return taken;
}

QCoro::Task<Result<Unit>> N32ViewModel::_searchPatientByLastName(QString lastName)
{
    const auto keep = weak_from_this().lock();
    const int entry = _entry;
    OVFieldLookups::Lookup lookup = _fieldLookups->start(OVFieldLookups::field(lastNameController), lastName);
    _clearError();
    Result<Json> reply = co_await _patientsRepository->searchPatientByLastName(lastName);
    if (!lookup.mayApply())
        co_return Ok<Unit>{};
    Result<Unit> taken = co_await _takePatientReply(std::move(reply), entry, std::nullopt, lastName);
    co_return taken;
}

QCoro::Task<Result<Unit>> N32ViewModel::_takePatientReply(Result<Json> reply, int entry, std::optional<QString> amka,
                                                          std::optional<QString> lastName)
{
    if (_stale(entry))
        co_return Ok<Unit>{};
    const Result<PatientResponse> read = n32Read<PatientResponse>(reply, &PatientResponse::fromJson);
    if (read.isError()) {
        _forgetLoadedPatient();
        co_return _fail(read.error());
    }
    const QList<PatientRow> &rows = read.value().data;
    // The AMKA look-up takes a row only for the AMKA asked.
    const bool found = !rows.isEmpty() && (!amka || rows.first().amka == *amka);
    if (found) {
        _patientData = PatientData::from(rows.first());
        isNewPatient->setValue(false);
    } else {
        _patientData = amka ? PatientData::empty().copyWith(n32Patch(&PatientData::Patch::amka, *amka))
                            : PatientData::empty().copyWith(n32Patch(&PatientData::Patch::lastName, lastName.value_or(QString())));
        isNewPatient->setValue(true);
    }
    // Found or not, the look-up answered: an insert it would have found may go.
    _patientKnown = true;
    _patientInsertLock.release();
    Q_EMIT changed();
    co_return Ok<Unit>{};
}

QCoro::Task<> N32ViewModel::onSearchForPatient()
{
    const QString lastName = lastNameController->text();
    auto work = [this, lastName]() -> QCoro::Task<> {
        if (lastName.isEmpty())
            co_return;
        const int entry = _entry;
        co_await searchPatientByLastName->execute(lastName);
        if (_stale(entry))
            co_return;
        // A failed search keeps what the user typed.
        if (const auto &result = searchPatientByLastName->result(); result && result->isError()) {
            _tell(OVError::userText(result->error()));
            co_return;
        }
        _updatePatientControllers();
        Q_EMIT changed();
    };
    co_await _runBusy(std::move(work));
}

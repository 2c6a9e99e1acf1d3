/*
 * Loads hospital cases for several modes and keeps the list, the selected index, the warnings and
 * the last error that the screens show. Each load takes a serial number first, and after its waits
 * it may change the shown state only if no later load has taken a newer one. Summary rows are
 * completed by a lookup per case code, and a row whose lookup fails or finds nothing is still
 * listed from its summary. A session scope stops a load when the session changes, and a refresh
 * counter makes a running read start over when the cache was cleared meanwhile. The current cases
 * are cached per session epoch, while the main list is remembered apart from quick search results
 * so that either can be shown again without a request.
 */
#include "ui/screens/n314/n314_view_model.h"

#include "models/grid/grid_envelope.h"
#include "models/patient/patient_response.h"
#include "models/staff/staff.h"
#include "repositories/hosp_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/core/view_model/ov_kept_action.h"
#include "utils/clock.h"
#include "utils/ordered_steps.h"
#include "ui/core/widgets/ov_error.h"

#include <QHash>

#include <algorithm>

namespace {

// Builds a case from the search row itself, for when no detailed record could be had. It carries
// more than the summary alone: dates, clinic and doctors come from the row's own columns.
N314Case n314FallbackSearchCase(const Json &row, const HospCase &summary)
{
    GetHospResponseData partial;
    partial.hosp = summary.hosp;
    partial.npsCode = summary.npsCode;
    partial.patientName = summary.patientName;
    partial.admissionDate = n314RowText(row, "hospAdmissionDate");
    partial.admissionTime = n314RowText(row, "hospAdmissionTime");
    partial.dischargeDate = n314RowText(row, "hospDischargeDate");
    partial.scheduledDischargeDate = n314RowText(row, "hospScheduledDischargeDate");
    partial.clinic = n314RowText(row, "clinicName");
    partial.attendingDoctor = n314RowText(row, "attendingDoctorName");
    partial.realAttendingDoctor = n314RowText(row, "realAttendingDoctorName");
    partial.curatorDoctor = n314RowText(row, "curatorDoctorName");
    partial.patient = n314RowText(row, "patient");
    return N314Case(std::move(partial), summary);
}

// Joins two lists by case key. A repeated key keeps its first position but takes the later
// content: [A, B] with [B2, C], where B and B2 share a key, gives [A, B2, C]. The hash holds
// positions in the output, which stay valid because nothing is removed from it.
QList<N314Case> n314Merged(const QList<N314Case> &first, const QList<N314Case> &then)
{
    QList<N314Case> out;
    QHash<QString, qsizetype> at;
    for (const QList<N314Case> *part : {&first, &then}) {
        for (const N314Case &c : *part) {
            const QString key = c.caseKey();
            if (at.contains(key)) {
                out[at.value(key)] = c;
            } else {
                at.insert(key, out.size());
                out << c;
            }
        }
    }
    return out;
}

Result<Unit> n314Ok()
{
    return makeOk(Unit{});
}

// A load stopped by the end of its session: nothing more was asked.
Error n314SessionEnded()
{
    return Error(FailureKind::Plain, SessionScope::kChangedText);
}

} // namespace

// Every command goes through kept(), so the view model outlives the action it started. The
// commands are children of this object and are destroyed with it.
N314ViewModel::N314ViewModel(std::shared_ptr<HospRepository> hospRepository,
                             std::shared_ptr<PatientsRepository> patientsRepository,
                             std::shared_ptr<StaffRepository> staffRepository, QObject *parent)
    : QObject(parent),
      loadMine(new Command0<Unit>([this] { return kept([this] { return _loadMine(); }); }, this)),
      loadAll(new Command0<Unit>([this] { return kept([this] { return _loadAll(); }); }, this)),
      searchCases(new Command1<Unit, N314SearchCriteria>(
          [this](N314SearchCriteria c) { return kept([this, c] { return _searchCases(c); }); }, this)),
      quickSearchCases(new Command1<Unit, QString>([this](QString t) { return kept([this, t] { return _quickSearchCases(t); }); }, this)),
      loadDoctors(new Command0<Unit>([this] { return kept([this] { return _loadDoctors(); }); }, this)),
      _hospRepository(std::move(hospRepository)),
      _patientsRepository(std::move(patientsRepository)),
      _staffRepository(std::move(staffRepository))
{
}

N314ViewModel::~N314ViewModel() = default;

// Holds a shared pointer to this object in the coroutine frame until the body has finished, so
// that a screen dropping its own pointer does not destroy the members the body still uses. This
// needs the object to be owned by a shared_ptr; otherwise the lock gives null.
QCoro::Task<Result<Unit>> N314ViewModel::kept(std::function<QCoro::Task<Result<Unit>>()> body)
{
    std::shared_ptr<N314ViewModel> keep = weak_from_this().lock();
    Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, std::move(body));
    co_return outcome;
}

// Makes the caller's load the latest one. Loads still waiting with a smaller serial will fail
// their isLatest() check and leave the shown state alone.
quint64 N314ViewModel::beginLoad()
{
    return ++_loadSerial;
}

// Shows the error and empties the list only for the latest load. An overtaken load still returns
// its error to its command, but does not wipe what a newer load has shown.
Result<Unit> N314ViewModel::fail(quint64 serial, const Error &error)
{
    if (isLatest(serial)) {
        _lastError = error;
        _cases.clear();
        _currentIndex = 0;
        Q_EMIT changed();
    }
    return Result<Unit>(error);
}

// Replaces the list, warnings, index and error together and signals once, so listeners never see a
// new list with an old index. Callers check isLatest() first, as there is no check here.
void N314ViewModel::applyCases(QList<N314Case> cases, QStringList warnings)
{
    _cases = std::move(cases);
    _warnings = std::move(warnings);
    _currentIndex = 0;
    _lastError.reset();
    Q_EMIT changed();
}

// Looks up one code and turns both a failed request and an unreadable reply into an error result.
// No parsing exception leaves it, so one bad reply costs a single row and not the whole list.
QCoro::Task<N314ViewModel::Lookup> N314ViewModel::lookUp(QString npsCode)
{
    const Result<Json> reply = co_await _hospRepository->searchWithNpsCode(npsCode);
    if (reply.isError())
        co_return Lookup(reply.error());
    std::optional<Error> unreadable;
    QList<GetHospResponseData> rows;
    try {
        rows = GetHospResponse::fromJson(reply.value()).data;
    } catch (...) {
        unreadable = Error::fromCurrentException();
    }
    if (unreadable)
        co_return Lookup(*unreadable);
    co_return makeOk(std::move(rows));
}

QCoro::Task<QList<N314ViewModel::Lookup>> N314ViewModel::lookUpAll(QStringList codes,
                                                                    std::shared_ptr<const SessionScope> session)
{
    // Each lookup is one round trip; one after another, a backend far away
    // makes the list wait for all of them in turn.
    std::function<QCoro::Task<Lookup>(qsizetype)> step = [this, codes](qsizetype i) { return lookUp(codes.at(i)); };
    std::function<bool()> current = [session] { return session->isCurrent(); };
    QList<Lookup> found = co_await inOrderAtMost<Lookup>(codes.size(), _lookupsInFlight, std::move(step), std::move(current));
    co_return found;
}

// Reads the cases without discharge and completes each by its code, or answers from the cache. The
// loop repeats only when a refresh came in during the read. Errors of the list request end it,
// while errors of single lookups become warnings.
QCoro::Task<Result<N314ViewModel::Hydrated>> N314ViewModel::_loadHydratedCurrentCases()
{
    const auto session = std::make_shared<const SessionScope>();
    for (;;) {
        if (!session->isCurrent())
            co_return Result<Hydrated>(n314SessionEnded());
        // The cache counts only for the session epoch it was filled in, so cases read in one
        // session are not shown in another. An empty list is a valid cached answer, which is why a
        // separate flag is kept.
        if (_currentCasesLoaded && _currentCasesEpoch == session->epoch())
            co_return makeOk(Hydrated{_currentCases, _currentWarnings});
        // The counter is noted before the request and compared after the lookups. If it went from
        // 4 to 5 in between, the data may be older than the refresh, and the read is made again.
        const quint64 refreshes = _refreshes;
        const Result<QList<HospCase>> open = co_await _patientsRepository->getPatientsWithoutDischarge();
        if (open.isError())
            co_return Result<Hydrated>(open.error());
        QList<HospCase> summaries;
        QStringList codes;
        for (const HospCase &summary : open.value()) {
            const QString code = summary.npsCode.value_or(QString()).trimmed();
            // Summaries without a code are left out of this list. Skipping them in both lists at
            // once keeps summaries, codes and found aligned by index.
            if (code.isEmpty())
                continue;
            summaries << summary;
            codes << code;
        }
        const QList<Lookup> found = co_await lookUpAll(codes, session);
        // Checked before the results are indexed or cached: a short list means the lookups were
        // stopped, and a session that ended after the last lookup must not fill the cache either.
        if (found.size() < codes.size() || !session->isCurrent())
            co_return Result<Hydrated>(n314SessionEnded());
        Hydrated out;
        for (qsizetype i = 0; i < found.size(); ++i) {
            const HospCase &summary = summaries.at(i);
            const Lookup &rows = found.at(i);
            if (rows.isOk() && !rows.value().isEmpty()) {
                // One code can return several records, and each becomes a case of its own with the
                // same summary, so the list may be longer than the summaries.
                for (const GetHospResponseData &row : rows.value())
                    out.cases << N314Case(row, summary);
                continue;
            }
            if (rows.isError())
                out.warnings << codes.at(i) + QStringLiteral(": ") + OVError::userText(rows.error());
            out.cases << N314Case::fallback(summary);
        }
        // A refresh pressed while this read ran asks for a read made after it.
        if (refreshes != _refreshes)
            continue;
        _currentCases = out.cases;
        _currentWarnings = out.warnings;
        _currentCasesLoaded = true;
        _currentCasesEpoch = session->epoch();
        co_return makeOk(std::move(out));
    }
}

QCoro::Task<Result<Unit>> N314ViewModel::_loadMine()
{
    Result<Unit> r = co_await loadCurrent(N314Mode::mine);
    co_return r;
}

QCoro::Task<Result<Unit>> N314ViewModel::_loadAll()
{
    Result<Unit> r = co_await loadCurrent(N314Mode::all);
    co_return r;
}

// Shared by the "mine" and "all" loads, which read the same cached cases and differ only in the
// filter. An overtaken load reports success to its command, since its data did arrive and was
// cached.
QCoro::Task<Result<Unit>> N314ViewModel::loadCurrent(N314Mode mode)
{
    const quint64 serial = beginLoad();
    _mode = mode;
    const Result<Hydrated> hydrated = co_await _loadHydratedCurrentCases();
    if (hydrated.isError())
        co_return fail(serial, hydrated.error());
    // A load that another one overtook keeps its result but shows nothing.
    if (!isLatest(serial))
        co_return n314Ok();
    QList<N314Case> list = hydrated.value().cases;
    if (mode == N314Mode::mine) {
        // The staff member is read after the wait, so the filter uses whoever is set at that
        // moment. With no staff member every case is removed.
        const std::optional<legacy::Staff> &staff = StaffManager::instance().staff();
        list.removeIf([&staff](const N314Case &c) { return !staff || !c.concerns(*staff); });
    } else {
        // Only the full list is remembered for restoreMainCases(); the "mine" list leaves the
        // remembered one as it was.
        _mainCases = list;
        _mainMode = N314Mode::all;
    }
    applyCases(std::move(list), hydrated.value().warnings);
    co_return n314Ok();
}

// Combines a direct lookup of the text as a case code with a text match over the current cases. An
// empty text clears the results and asks nothing, but it has taken a serial, so an earlier load
// still running cannot fill the list again.
QCoro::Task<Result<Unit>> N314ViewModel::_quickSearchCases(QString text)
{
    const quint64 serial = beginLoad();
    _mode = N314Mode::search;
    _query = text.trimmed();
    _warnings.clear();
    _cases.clear();
    _quickResults.clear();
    _currentIndex = 0;
    if (_query.isEmpty()) {
        _lastError.reset();
        Q_EMIT changed();
        co_return n314Ok();
    }
    // The search goes on with its own copy, because another quick search may replace _query while
    // this one waits.
    const QString query = _query;
    QList<N314Case> found;
    QStringList warnings;
    const Result<QList<GetHospResponseData>> lookup = co_await lookUp(query);
    if (lookup.isError())
        warnings << OVError::userText(lookup.error());
    else
        for (const GetHospResponseData &row : lookup.value())
            found << N314Case(row, HospCase{row.hosp, row.npsCode, row.patientName});
    const Result<Hydrated> hydrated = co_await _loadHydratedCurrentCases();
    // The failure is shown only when the direct lookup found nothing either. If it did find cases,
    // they are shown without the current ones.
    if (hydrated.isError() && found.isEmpty())
        co_return fail(serial, hydrated.error());
    if (!isLatest(serial))
        co_return n314Ok();
    QList<N314Case> result = found;
    if (hydrated.isOk()) {
        QList<N314Case> matching = hydrated.value().cases;
        matching.removeIf([&query](const N314Case &c) { return !c.matchesSearch(query); });
        // For a case found both ways, the entry from the current cases replaces the looked-up one
        // but stays at its place, so the direct hits remain at the top.
        result = n314Merged(found, matching);
        warnings << hydrated.value().warnings;
    }
    _quickResults = result;
    applyCases(std::move(result), warnings);
    co_return n314Ok();
}

// Searches by criteria. A given AMKA is first resolved to a patient, which goes into the request;
// the list request follows in finishSearch() with the same serial, so both steps count as one
// load. The day count is passed on separately, as it filters the rows after they arrive.
QCoro::Task<Result<Unit>> N314ViewModel::_searchCases(N314SearchCriteria criteria)
{
    const quint64 serial = beginLoad();
    _mode = N314Mode::filtered;
    _criteria = criteria;
    _warnings.clear();
    _cases.clear();
    _currentIndex = 0;
    Json request = criteria.toW300Request();
    const QString amka = criteria.amka.trimmed();
    if (!amka.isEmpty()) {
        const Result<Json> resolved = co_await resolveAmka(amka, request);
        if (resolved.isError())
            co_return fail(serial, resolved.error());
        // A null JSON value stands for "no such patient" and is kept apart from an error: the
        // empty list becomes the main list, and the command succeeds.
        if (resolved.value().is_null()) {
            // No such patient: nothing to search, and no failure.
            if (isLatest(serial)) {
                _mainCases = QList<N314Case>();
                _mainMode = N314Mode::filtered;
                applyCases({}, {});
            }
            co_return n314Ok();
        }
        request = resolved.value();
    }
    Result<Unit> r = co_await finishSearch(serial, std::move(request), criteria.days);
    co_return r;
}

// The request with "HospPatient" of the AMKA's patient; null when no patient
// row (or an empty Patient) came back.
QCoro::Task<Result<Json>> N314ViewModel::resolveAmka(QString amka, Json request)
{
    const Result<Json> reply = co_await _patientsRepository->searchPatientByAmka(amka);
    if (reply.isError())
        co_return Result<Json>(reply.error());
    std::optional<GetPatientResponse> read;
    std::optional<Error> unreadable;
    try {
        read = GetPatientResponse::fromJson(reply.value());
    } catch (...) {
        unreadable = Error::fromCurrentException();
    }
    if (unreadable)
        co_return Result<Json>(*unreadable);
    const GetPatientResponse &response = *read;
    // Errors listed inside a readable reply fail the search too, joined one per line. Without this
    // check a refused request could pass for a patient that does not exist.
    if (!response.errors.isEmpty())
        co_return Result<Json>(Error(FailureKind::Format, response.errors.join(QLatin1Char('\n'))));
    // The first row is taken if there are several. No rows, a missing patient and a blank one all
    // come out as an empty text here.
    const QString patient = response.data.isEmpty() ? QString() : response.data.first().patient.value_or(QString()).trimmed();
    if (patient.isEmpty())
        co_return makeOk(Json());
    request["HospPatient"] = json::str(patient);
    co_return makeOk(std::move(request));
}

// Asks for the first page of up to 500 rows, newest admission first, and completes them. It
// repeats the whole request when a refresh arrives during the run, and stops with an error once
// the session has changed.
QCoro::Task<Result<Unit>> N314ViewModel::finishSearch(quint64 serial, Json request, std::optional<int> days)
{
    request["Page"] = 1;
    request["PageSize"] = 500;
    request["OrderBy"] = "HospAdmitionDate";
    request["OrderDir"] = "DESC";
    const auto session = std::make_shared<const SessionScope>();
    for (;;) {
        if (!session->isCurrent())
            co_return fail(serial, n314SessionEnded());
        const quint64 refreshes = _refreshes;
        const Result<W300ReadEnvelope> reply = co_await _hospRepository->getW300List(request);
        if (reply.isError())
            co_return fail(serial, reply.error());
        // A reply that arrived can still carry errors in its envelope. They are checked before the
        // rows, so a failed search is not shown as an empty one.
        if (const std::optional<Error> failure = ovEnvelope::failureOf(ovEnvelope::messages(reply.value().errors)))
            co_return fail(serial, *failure);
        const QStringList warnings = ovEnvelope::messages(reply.value().warnings);
        Result<Hydrated> hydrated = co_await _hydrateSearchRows(reply.value().rows, days, session);
        if (hydrated.isError())
            co_return fail(serial, hydrated.error());
        // This comes before the refresh check, so an overtaken search ends here instead of asking
        // again for a list that would not be shown.
        if (!isLatest(serial))
            co_return n314Ok();
        // A refresh pressed while this search ran asks for a search made after it.
        if (refreshes != _refreshes)
            continue;
        _mainCases = hydrated.value().cases;
        _mainMode = N314Mode::filtered;
        applyCases(std::move(hydrated.value().cases), warnings + hydrated.value().warnings);
        co_return n314Ok();
    }
}

// Filters the rows by discharge date and day count, looks up those with a code, and returns cases
// in the order of the rows. Failed lookups add a warning and fall back to the row.
QCoro::Task<Result<N314ViewModel::Hydrated>> N314ViewModel::_hydrateSearchRows(QList<Json> rows, std::optional<int> days,
                                                                                std::shared_ptr<const SessionScope> session)
{
    const QDate today = Clock::now().date();
    QList<Json> kept;
    QList<HospCase> summaries;
    for (const Json &row : rows) {
        if (!n314MatchesDays(n314RowText(row, "hospDischargeDate"), days, today))
            continue;
        kept << row;
        summaries << HospCase{n314RowText(row, "hosp"), n314RowText(row, "hospNpsCode"), n314RowText(row, "patientName")};
    }
    // Only the rows with a code are looked up; the others fall back at once.
    QStringList codes;
    for (const HospCase &summary : summaries)
        if (!summary.npsCode->isEmpty())
            codes << *summary.npsCode;
    const QList<Lookup> found = co_await lookUpAll(codes, session);
    if (found.size() < codes.size() || !session->isCurrent())
        co_return Result<Hydrated>(n314SessionEnded());
    Hydrated out;
    // The lookups cover only rows with a code, so they need their own index. For the codes "A", ""
    // and "B" there are two results: the third row (i = 2) uses found.at(1), and the second uses
    // none.
    qsizetype next = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const HospCase &summary = summaries.at(i);
        const QString code = *summary.npsCode;
        if (!code.isEmpty()) {
            const Lookup &lookup = found.at(next++);
            if (lookup.isOk() && !lookup.value().isEmpty()) {
                QList<GetHospResponseData> same = lookup.value();
                // A code may return records of several hospitalisations, so those with the row's
                // own hosp are preferred. If none matches, all records of the lookup are listed
                // instead of losing the row.
                same.removeIf([&summary](const GetHospResponseData &d) { return d.hosp.value_or(QString()).trimmed() != *summary.hosp; });
                for (const GetHospResponseData &d : same.isEmpty() ? lookup.value() : same)
                    out.cases << N314Case(d, summary);
                continue;
            }
            if (lookup.isError())
                out.warnings << code + QStringLiteral(": ") + OVError::userText(lookup.error());
        }
        out.cases << n314FallbackSearchCase(kept.at(i), summary);
    }
    co_return makeOk(std::move(out));
}

// Loads the doctors for the select lists without taking a serial, so it does not overtake a
// running case load. On failure the former list stays and the error is left in the command's
// result.
QCoro::Task<Result<Unit>> N314ViewModel::_loadDoctors()
{
    const Result<QList<Staff>> reply = co_await _staffRepository->getAttendingDoctors();
    if (reply.isError())
        co_return Result<Unit>(reply.error());
    QList<Enum> doctors;
    for (const Staff &s : reply.value()) {
        const QString name = s.name.value_or(QString()).trimmed();
        // Doctors without a key or with a blank name are skipped, as they could not be sent or
        // shown. The key is stored as JSON text, not as a number.
        if (s.pk && !name.isEmpty())
            doctors << Enum(name, Json(json::str(QString::number(*s.pk))));
    }
    // Sorts by QString's own comparison, which goes by character codes and not by the rules of a
    // language. Doctors of the same name keep the order of the reply.
    std::stable_sort(doctors.begin(), doctors.end(), [](const Enum &a, const Enum &b) {
        return a.description.value_or(QString()) < b.description.value_or(QString());
    });
    _doctors = std::move(doctors);
    Q_EMIT changed();
    co_return n314Ok();
}

// Brings any index into range: with 5 cases, 9 becomes 4 and -1 becomes 0. An unchanged index
// sends no signal, while an empty list resets to 0 and does signal.
void N314ViewModel::setCurrentIndex(int index)
{
    if (_cases.isEmpty()) {
        _currentIndex = 0;
        Q_EMIT changed();
        return;
    }
    const int clamped = std::clamp(index, 0, int(_cases.size()) - 1);
    if (clamped == _currentIndex)
        return;
    _currentIndex = clamped;
    Q_EMIT changed();
}

// Goes round at the end: with 3 cases, index 2 leads to (2 + 1) % 3 = 0. The empty check also
// avoids a division by zero.
void N314ViewModel::nextCase()
{
    if (!_cases.isEmpty())
        setCurrentIndex((_currentIndex + 1) % int(_cases.size()));
}

void N314ViewModel::previousCase()
{
    // The first case is handled apart, since setCurrentIndex() would clamp -1 to 0 instead of
    // going round to the last case.
    if (!_cases.isEmpty())
        setCurrentIndex(_currentIndex == 0 ? int(_cases.size()) - 1 : _currentIndex - 1);
}

void N314ViewModel::showQuickSearch()
{
    // Takes a serial although nothing is loaded, so that a load still running cannot replace the
    // list shown here when it finishes.
    beginLoad();
    _mode = N314Mode::search;
    _currentIndex = 0;
    _cases = _quickResults;
    _lastError.reset();
    _warnings.clear();
    Q_EMIT changed();
}

// Returns false and changes nothing when no full or filtered list has been remembered yet. A
// remembered empty list counts as present, so a search without hits can be restored as well.
bool N314ViewModel::restoreMainCases()
{
    if (!_mainCases)
        return false;
    beginLoad();
    _mode = _mainMode;
    _cases = *_mainCases;
    _currentIndex = 0;
    _lastError.reset();
    Q_EMIT changed();
    return true;
}

void N314ViewModel::clearCache()
{
    // Clearing the flag is not enough while a read is running, because that read would fill the
    // cache again with older data. The raised counter makes it start over. The list on screen is
    // left as it is until the next load.
    ++_refreshes;
    _currentCasesLoaded = false;
    _currentCases.clear();
    _currentWarnings.clear();
}

#include "moc_n314_view_model.cpp"

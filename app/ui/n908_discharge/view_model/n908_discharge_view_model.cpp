/*
 * Loads the open cases and the choice lists of the discharge pages, and finds, renders, stores and
 * retires discharge certificates through the repositories. Requests for a note check their
 * SessionScope before they are sent, and list loads check theirs again before a reply is kept. For
 * each note, _certificateTurns admits one run at a time and _marks holds what is known of its
 * stored certificate. A turn taken with takeCertificateTurn() has to be given back with
 * endCertificateTurn(), or later runs for that note wait until the session ends. changed() tells
 * the pages to read the state again.
 */
#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"

#include "models/legacy/staff.h"
#include "models/medImage/get_med_image_request.h"
#include "models/medImage/set_med_image_request.h"
#include "models/medImage/set_med_image_response.h"
#include "models/room/get_room_request.h"
#include "models/room/get_room_response.h"
#include "repositories/discharge_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/med_image_repository.h"
#include "repositories/patients_repository.h"
#include "repositories/print_repository.h"
#include "repositories/room_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/view_model/ov_choice_items.h"
#include "utils/whole_pdf.h"
#include "utils/writer_mark.h"

#include <qcorosignal.h>

#include <algorithm>

namespace {

// Replaces a good reply that arrived after its session ended, so that the caller sees a failure
// and not a success without cases.
Error n908SessionChanged()
{
    return Error(FailureKind::Plain, SessionScope::kChangedText);
}

// Handed to the reply parser in findCertificates; built on the first call and kept.
const QList<Enum> &n908CertificateTypes()
{
    static const QList<Enum> types{Enum(QStringLiteral("Εξιτήριο"), json::fromText(QStringLiteral("41")))};
    return types;
}

} // namespace

// The command for the cases is only created here and waits for its execute, whereas the three
// choice lists start loading at once.
N908DischargeViewModel::N908DischargeViewModel(std::shared_ptr<DischargeRepository> dischargeRepository,
                                               std::shared_ptr<DoctorRepository> doctorRepository,
                                               std::shared_ptr<EnumsRepository> enumsRepository,
                                               std::shared_ptr<MedImageRepository> medImageRepository,
                                               std::shared_ptr<PatientsRepository> patientsRepository,
                                               std::shared_ptr<PrintRepository> printRepository,
                                               std::shared_ptr<RoomRepository> roomRepository,
                                               std::shared_ptr<StaffRepository> staffRepository, QObject *parent)
    : QObject(parent),
      loadHospCases(new Command0<QList<HospCase>>([this] { return _loadHospCases(); }, this)),
      _dischargeRepository(std::move(dischargeRepository)), _doctorRepository(std::move(doctorRepository)),
      _enumsRepository(std::move(enumsRepository)), _medImageRepository(std::move(medImageRepository)),
      _patientsRepository(std::move(patientsRepository)), _printRepository(std::move(printRepository)),
      _roomRepository(std::move(roomRepository)), _staffRepository(std::move(staffRepository))
{
    // The lists load once per session, the first time now: they are the
    // backend's (a doctor's id on one is no doctor on another). A newer
    // session's start replaces a load still on its way. Each body catches
    // everything, so nothing is lost with the unawaited tasks.
    const auto list = [this](auto body) {
        // The epoch given to execute is not passed on; the body gets only the check that tells
        // whether its run is still the current one.
        return new LatestCommand1<Unit, quint64>([body](quint64, std::function<bool()> current) { return body(std::move(current)); },
                                                 this);
    };
    _listLoads = {list([this](auto current) { return _loadEnumValues(kEnumNames, std::move(current)); }),
                  list([this](auto current) { return _loadAttendingDoctors(std::move(current)); }),
                  list([this](auto current) { return _loadDoctors(std::move(current)); })};
    loadListsOfThisSession();
    connect(&Session::instance(), &Session::ended, this, &N908DischargeViewModel::_sessionEnded);
}

// Can be called as often as a page likes: within one epoch only the first call starts the loads.
// The epoch is noted before they start, so a call made while they run does nothing, and a list
// that failed is not asked for again from here until the epoch changes.
void N908DischargeViewModel::loadListsOfThisSession()
{
    const quint64 epoch = Session::epoch();
    if (_listsEpoch == epoch)
        return;
    _listsEpoch = epoch;
    for (LatestCommand1<Unit, quint64> *load : _listLoads)
        load->execute(epoch);
}

// The turns and marks are left in place, as their keys carry the session they belong to. The lists
// are emptied but not loaded again here; that takes a call of loadListsOfThisSession() in the next
// session.
void N908DischargeViewModel::_sessionEnded()
{
    // Nothing of the session that ended is offered in the next one; runs
    // waiting for a turn give back what they would have sent, and the pages
    // look again at whether their notes are still of this session.
    _hospCases.clear();
    _dischargeStatuses.clear();
    _genders.clear();
    _attendingDoctors.clear();
    _doctors.clear();
    Q_EMIT certificateTurnsChanged();
    Q_EMIT changed();
}

N908DischargeViewModel::~N908DischargeViewModel() = default;

namespace {

// The outcome of a step whose reply is read into the view model's state.
template <typename T>
Result<Unit> n908Done(const Result<T> &r)
{
    return r.isOk() ? makeOk(Unit{}) : Result<Unit>(r.error());
}

} // namespace

// A reply is kept only if the run has not been replaced and the session it started in still holds.
// Otherwise the state stays as it is and changed() is not emitted, though the awaiting caller
// still gets the result. The lambdas refer to locals and parameters, which live in the coroutine's
// frame until the step is over.
template <typename T, typename Call>
QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadList(Call call, std::function<void(const T &)> read,
                                                            std::function<bool()> current)
{
    const SessionScope scope;
    const auto mine = [&current, &scope] { return current() && scope.isCurrent(); };
    const std::function<void(const T &)> readMine = [&mine, &read](const T &value) {
        if (mine())
            read(value);
    };
    const Result<T> r = co_await _step<T>(call, readMine);
    if (mine())
        Q_EMIT changed();
    co_return n908Done(r);
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadEnumValues(QString names, std::function<bool()> current)
{
    const auto read = [this](const EnumMap &lists) {
        _dischargeStatuses = lists.value(QStringLiteral("ExitirioStatus"));
        _genders = lists.value(QStringLiteral("Gender"));
        // Cleared once the enum lists have arrived, while the two doctor loads clear it before
        // they ask.
        _lastError.reset();
    };
    co_return co_await _loadList<EnumMap>([this, names] { return _enumsRepository->getMultipleEnumValues(names); }, read,
                                          std::move(current));
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadAttendingDoctors(std::function<bool()> current)
{
    _lastError.reset();
    const auto read = [this](const QList<Staff> &staff) { _attendingDoctors = ovNameIdItems(staff, OVNameIds::KeepGaps); };
    co_return co_await _loadList<QList<Staff>>([this] { return _staffRepository->getAttendingDoctors(); }, read,
                                               std::move(current));
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadDoctors(std::function<bool()> current)
{
    _lastError.reset();
    const auto read = [this](const QList<Doctor> &doctors) { _doctors = ovNameIdItems(doctors, OVNameIds::KeepGaps); };
    co_return co_await _loadList<QList<Doctor>>([this] { return _doctorRepository->getDoctorsForDropdown(); }, read,
                                                std::move(current));
}

QCoro::Task<Result<QList<HospCase>>> N908DischargeViewModel::_loadHospCases()
{
    _lastError.reset();
    // Cases of the backend and account they were asked of, or none.
    const SessionScope scope;
    const auto read = [this, &scope](const QList<HospCase> &cases) {
        if (scope.isCurrent())
            _hospCases = cases;
    };
    Result<QList<HospCase>> r =
        co_await _step<QList<HospCase>>([&] { return _patientsRepository->getPatientsWithoutDischarge(); }, read);
    // readMine's counterpart above has skipped such a reply, so Ok would pass for a load that
    // stored nothing. A reply that failed keeps its own error.
    if (r.isOk() && !scope.isCurrent()) {
        r = Result<QList<HospCase>>(n908SessionChanged());
        _lastError = r.error();
    }
    Q_EMIT changed();
    co_return r;
}

// Asks for one row at most. A reply without rows is still Ok, with the texts left as constructed,
// so a caller cannot take Ok to mean that a room was found.
QCoro::Task<Result<N908RoomTexts>> N908DischargeViewModel::fetchRoom(QString hospId, SessionScope scope)
{
    // The calls keep a reference to what they send: it lives here.
    Json body;
    const auto call = [&] {
        // Checked inside the call, just before the request is built, so that a run which waited a
        // while does not send for a session that is gone.
        scope.ensureCurrent();
        GetRoomRequest request;
        request.mode = QString();
        request.orderBy = QString();
        request.filter.hosp = hospId;
        request.paging.pageKey = QString();
        request.paging.pageMaxSize = QStringLiteral("1");
        body = request.toJson();
        return _roomRepository->getRoom(body);
    };
    N908RoomTexts texts;
    const auto read = [&texts](const Json &replyBody) {
        const GetRoomResponse reply = GetRoomResponse::fromJson(replyBody);
        if (!reply.data.isEmpty()) {
            texts.floor = reply.data.first().floorDescription;
            // The room's name and the bed share one text: "12" and "B" become "12 B".
            texts.room = reply.data.first().roomName + QLatin1Char(' ') + reply.data.first().bedDescription;
        }
    };
    const Result<Json> r = co_await ovStep<Json>(call, read);
    co_return r.isOk() ? makeOk(texts) : Result<N908RoomTexts>(r.error());
}

QCoro::Task<Result<QByteArray>> N908DischargeViewModel::render(Discharge discharge, SessionScope scope)
{
    // Declared outside the lambda so that it lives until the reply is in and not just until call
    // returns.
    QString text;
    const auto call = [&] {
        scope.ensureCurrent();
        Json print = Json::object();
        // The document is generated from a list of patients, here with this discharge as its one
        // entry.
        print["Ασθενείς"] = Json::array({discharge.toJson()});
        text = json::qs(print.dump());
        return _printRepository->generateDocument(text);
    };
    co_return co_await ovStep<QByteArray>(call, [](const QByteArray &) {});
}

// Filters by certificate type and by hosp together. hospId must not be empty, which
// lookUpCertificate makes sure of before it calls this.
QCoro::Task<Result<QList<GetMedImageResponseData>>> N908DischargeViewModel::findCertificates(QString hospId, SessionScope scope)
{
    Json body;
    const auto call = [&] {
        scope.ensureCurrent();
        GetMedImageRequest request;
        request.filter.type = kCertificateType;
        request.filter.hosp = hospId;
        request.options = GetMedImageOptions{QStringLiteral("false")};
        body = request.toJson();
        return _medImageRepository->getMedImage(body);
    };
    QList<GetMedImageResponseData> found;
    const auto read = [&found](const Json &replyBody) {
        found = GetMedImageResponse::fromJson(replyBody, n908CertificateTypes()).data;
    };
    const Result<Json> r = co_await ovStep<Json>(call, read);
    co_return r.isOk() ? makeOk(found) : Result<QList<GetMedImageResponseData>>(r.error());
}

// Sends the row's own fields back with deleted set to "ΝΑΙ", Greek for yes. image therefore has to
// be a row as findCertificates returned it, and of the reply only success or failure is passed on.
QCoro::Task<Result<Unit>> N908DischargeViewModel::retireCertificate(GetMedImageResponseData image, SessionScope scope)
{
    Json body;
    const auto call = [&] {
        scope.ensureCurrent();
        SetMedImageRequest request;
        request.medImage = image.medImage;
        request.npsOnCreation = image.npsOnCreation;
        request.sender = image.sender;
        request.link = image.link;
        request.type = image.type;
        request.deleted = QStringLiteral("ΝΑΙ");
        body = request.toJson();
        return _medImageRepository->deleteMedImage(scope, body);
    };
    const Result<Json> r = co_await ovStep<Json>(call, [](const Json &) {});
    co_return n908Done(r);
}

// On success the result is the medImage of the reply's first row, the same field by which
// stillLanding tells a new certificate from the earlier ones.
QCoro::Task<Result<QString>> N908DischargeViewModel::uploadCertificate(N908Certificate certificate, SessionScope scope)
{
    // Refers into the parameter, which the coroutine keeps until it ends, so it stays valid across
    // the await.
    const QString &nps = certificate.npsCode;
    Json body;
    const QString fileName = kCertificateType + QStringLiteral(" - ") + nps;
    const auto call = [&] {
        // The sender is the account the run started under, or nothing is sent.
        scope.ensureCurrent();
        // Stored, a page or a cut document would stand as the patient's certificate.
        if (!isWholePdf(certificate.pdf))
            throw OVFailure(FailureKind::Format, kNotWholePdfText);
        SetMedImageRequest request;
        request.npsOnCreation = nps;
        request.sender = scope.staffName();
        request.type = kCertificateType;
        body = request.toJson();
        return _medImageRepository->storeMedImageBytes(scope, body, certificate.pdf, fileName);
    };
    QString stored;
    const auto read = [&stored](const Json &replyBody) {
        const SetMedImageResponse reply = SetMedImageResponse::fromJson(replyBody);
        // A reply without a row stored nothing that could be found again.
        if (reply.data.isEmpty())
            throw OVFailure(FailureKind::Format, QStringLiteral("MedImage API response: no row"));
        stored = reply.data.first().medImage;
    };
    const Result<Json> r = co_await ovStep<Json>(call, read);
    co_return r.isOk() ? makeOk(stored) : Result<QString>(r.error());
}

// Asks the backend for the discharge anew and leaves the view model's state alone.
QCoro::Task<Result<Discharge>> N908DischargeViewModel::fetchStored(QString code, SessionScope scope)
{
    const auto call = [&] {
        scope.ensureCurrent();
        return _dischargeRepository->getDischarge(code);
    };
    co_return co_await ovStep<Discharge>(call, [](const Discharge &) {});
}

// Waits until no other run holds the note. The signal wakes runs waiting for other notes too, so
// the condition is tested again after each one. Nothing is awaited between the last test and the
// insert, so two runs cannot both take the turn. False means that the session ended and no turn
// was taken, so there is none to give back.
QCoro::Task<bool> N908DischargeViewModel::takeCertificateTurn(N908NoteKey key, SessionScope scope)
{
    while (scope.isCurrent() && _certificateTurns.contains(key))
        co_await qCoro(this, &N908DischargeViewModel::certificateTurnsChanged);
    if (!scope.isCurrent())
        co_return false;
    _certificateTurns.insert(key);
    Q_EMIT changed();
    co_return true;
}

// The key is removed before the signals go out, since a woken run looks for it straight away. A
// second call for the same turn finds nothing to remove and emits nothing.
void N908DischargeViewModel::endCertificateTurn(const N908NoteKey &key)
{
    if (!_certificateTurns.remove(key))
        return;
    Q_EMIT changed();
    Q_EMIT certificateTurnsChanged();
}

// Does nothing for a note of another session, while a run holds the note's turn, or while a lookup
// for it is already out.
QCoro::Task<> N908DischargeViewModel::lookUpCertificate(N908NoteKey key, QString hosp)
{
    const SessionScope scope;
    if (scope.key() != key.session || _certificateTurns.contains(key) || _marks.value(key).looking)
        co_return;
    // An unfiltered lookup would find another patient's certificate.
    if (hosp.isEmpty()) {
        _marks[key].stored = N908Stored::Unread;
        Q_EMIT changed();
        co_return;
    }
    // Remembered to notice a store that ends while the lookup is out: if the count goes from 3 to
    // 4, the answer may predate that store and is dropped.
    const quint64 stores = _marks[key].stores;
    _marks[key].looking = true;
    Q_EMIT changed();
    const Result<QList<GetMedImageResponseData>> found = co_await findCertificates(std::move(hosp), scope);
    // Fetched again after the await, since _marks may have changed in the meantime.
    CertificateMark &mark = _marks[key];
    // Reset even when the answer is dropped, or the note could not be looked up again.
    mark.looking = false;
    if (mark.stores == stores && !_certificateTurns.contains(key)) {
        // Errors are sorted out first, because stillLanding needs a real list: an empty one in its
        // place could settle an open upload as not stored.
        if (found.isError())
            mark.stored = N908Stored::Unread;
        else if (mark.stillLanding(found.value()))
            mark.stored = N908Stored::MayLand;
        else
            mark.stored = found.value().isEmpty() ? N908Stored::None : N908Stored::Some;
    }
    Q_EMIT changed();
}

// Counts from the BootClock reading that endCertificateStore took for MayBeStored; stillLanding
// takes zero or less as time run out.
qint64 N908DischargeViewModel::Unconfirmed::landsInMs() const
{
    return WriterMark::landsInMs(left.boot, left.ms);
}

// More than a question, as a false answer also settles an open upload. With A known before it and
// time left, finding only A gives true. Finding A and B gives false and counts the upload as
// landed. Finding only A once the time is up gives false and sets newNotStored.
bool N908DischargeViewModel::CertificateMark::stillLanding(const QList<GetMedImageResponseData> &found)
{
    if (!unconfirmed)
        return false;
    const bool landed = std::any_of(found.cbegin(), found.cend(), [this](const GetMedImageResponseData &image) {
        return !unconfirmed->before.contains(image.medImage);
    });
    if (!landed && unconfirmed->landsInMs() > 0)
        return true;
    // Shown, or its time has passed without it: it never landed.
    unconfirmed.reset();
    newNotStored = !landed;
    return false;
}

// Settles the mark against a list just found, then gives the time left, or 0 when there is nothing
// to wait for. It uses find, so asking about an unknown note adds no mark.
qint64 N908DischargeViewModel::certificateLandsInMs(const N908NoteKey &key, const QList<GetMedImageResponseData> &found)
{
    const auto at = _marks.find(key);
    if (at == _marks.end() || !at->stillLanding(found))
        return 0;
    return at->unconfirmed->landsInMs();
}

// Without a list there is nothing to compare, so this only reads the time; the open upload stays
// until a lookup or a later store settles it.
qint64 N908DischargeViewModel::certificateLandsInMs(const N908NoteKey &key) const
{
    const auto at = _marks.constFind(key);
    return at != _marks.cend() && at->unconfirmed ? at->unconfirmed->landsInMs() : 0;
}

// Records how a run's store ended. earlier lists the certificates found before the upload, and is
// not set when they are not known.
void N908DischargeViewModel::endCertificateStore(const N908NoteKey &key, N908StoreEnd end, std::optional<QStringList> earlier)
{
    CertificateMark &mark = _marks[key];
    // Counted for each kind of end, so that a lookup still out drops its answer and does not
    // overwrite what is set below.
    ++mark.stores;
    switch (end) {
    case N908StoreEnd::Stored:
        mark.stored = N908Stored::Some;
        mark.newNotStored = false;
        mark.unconfirmed.reset();
        break;
    case N908StoreEnd::MayBeStored:
        // Only a certificate the store did not find before its upload shows
        // that upload stored; until its time has passed it may still land.
        mark.stored = N908Stored::Unknown;
        mark.newNotStored = false;
        // Without an earlier list the set is empty, so whichever certificate is found next counts
        // as this upload.
        mark.unconfirmed = Unconfirmed{earlier.value_or(QStringList()), BootClock::now()};
        break;
    case N908StoreEnd::NotStored:
        mark.newNotStored = true;
        // Nothing new was stored, so the earlier list still describes the store: empty gives None,
        // one entry gives Some. Without it the previous state stands.
        if (earlier)
            mark.stored = earlier->isEmpty() ? N908Stored::None : N908Stored::Some;
        break;
    case N908StoreEnd::Held:
        // unconfirmed is kept, so the next lookup can still settle the upload being waited for.
        mark.stored = N908Stored::MayLand;
        break;
    }
    Q_EMIT changed();
}

#include "moc_n908_discharge_view_model.cpp"

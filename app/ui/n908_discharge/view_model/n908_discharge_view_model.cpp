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

#include <qcorosignal.h>

namespace {

const QList<Enum> &n908CertificateTypes()
{
    static const QList<Enum> types{Enum(QStringLiteral("Εξιτήριο"), json::fromText(QStringLiteral("41")))};
    return types;
}

} // namespace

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
      printDischarge(new Command1<Unit, Discharge>([this](Discharge d) { return _printDischarge(std::move(d)); }, this)),
      loadDischarge(new LatestCommand1<Discharge, QString>(
          [this](QString code, std::function<bool()> current) { return _loadDischarge(std::move(code), std::move(current)); },
          this)),
      loadRoom(new Command1<Unit, QString>([this](QString id) { return _loadRoom(std::move(id)); }, this)),
      loadMedImage(new Command1<Unit, QString>([this](QString id) { return _loadMedImage(std::move(id)); }, this)),
      deleteMedImage(new Command1<Unit, GetMedImageResponseData>(
          [this](GetMedImageResponseData image) { return _deleteMedImage(std::move(image)); }, this)),
      storeMedImage(new Command1<QString, N908Certificate>(
          [this](N908Certificate certificate) { return _storeMedImage(std::move(certificate)); }, this)),
      _dischargeRepository(std::move(dischargeRepository)), _doctorRepository(std::move(doctorRepository)),
      _enumsRepository(std::move(enumsRepository)), _medImageRepository(std::move(medImageRepository)),
      _patientsRepository(std::move(patientsRepository)), _printRepository(std::move(printRepository)),
      _roomRepository(std::move(roomRepository)), _staffRepository(std::move(staffRepository))
{
    // Started once and kept nowhere else: the lists load once per run. Each
    // body catches everything, so nothing is lost with the unawaited tasks.
    auto *enums = new Command1<Unit, QString>([this](QString names) { return _loadEnumValues(std::move(names)); }, this);
    auto *attending = new Command0<Unit>([this] { return _loadAttendingDoctors(); }, this);
    auto *doctors = new Command0<Unit>([this] { return _loadDoctors(); }, this);
    enums->execute(kEnumNames);
    attending->execute();
    doctors->execute();
}

N908DischargeViewModel::~N908DischargeViewModel() = default;

bool N908DischargeViewModel::holdsNoteOf(const QString &code) const
{
    const auto &r = loadDischarge->result();
    return !loadDischarge->running() && r && r->isOk() && _heldCode == code && _lastLoadCode == code;
}

namespace {

// The outcome of a step whose reply is read into the view model's state.
template <typename T>
Result<Unit> n908Done(const Result<T> &r)
{
    return r.isOk() ? makeOk(Unit{}) : Result<Unit>(r.error());
}

} // namespace

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadEnumValues(QString names)
{
    const auto read = [this](const EnumMap &lists) {
        _dischargeStatuses = lists.value(QStringLiteral("ExitirioStatus"));
        _genders = lists.value(QStringLiteral("Gender"));
        _lastError.reset();
    };
    const Result<EnumMap> r = co_await _step<EnumMap>([&] { return _enumsRepository->getMultipleEnumValues(names); }, read);
    Q_EMIT changed();
    co_return n908Done(r);
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadAttendingDoctors()
{
    _lastError.reset();
    const auto read = [this](const QList<Staff> &staff) { _attendingDoctors = ovNameIdItems(staff, OVNameIds::KeepGaps); };
    const Result<QList<Staff>> r = co_await _step<QList<Staff>>([&] { return _staffRepository->getAttendingDoctors(); }, read);
    Q_EMIT changed();
    co_return n908Done(r);
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadDoctors()
{
    _lastError.reset();
    const auto read = [this](const QList<Doctor> &doctors) { _doctors = ovNameIdItems(doctors, OVNameIds::KeepGaps); };
    const Result<QList<Doctor>> r = co_await _step<QList<Doctor>>([&] { return _doctorRepository->getDoctorsForDropdown(); }, read);
    Q_EMIT changed();
    co_return n908Done(r);
}

QCoro::Task<Result<QList<HospCase>>> N908DischargeViewModel::_loadHospCases()
{
    _lastError.reset();
    const auto read = [this](const QList<HospCase> &cases) { _hospCases = cases; };
    Result<QList<HospCase>> r =
        co_await _step<QList<HospCase>>([&] { return _patientsRepository->getPatientsWithoutDischarge(); }, read);
    Q_EMIT changed();
    co_return r;
}

QCoro::Task<Result<Discharge>> N908DischargeViewModel::_loadDischarge(QString npsCode, std::function<bool()> current)
{
    _lastLoadCode = npsCode;
    // A reply that another note's load overtook changes nothing.
    const auto read = [this, &npsCode, &current](const Discharge &discharge) {
        if (!current())
            return;
        _discharge = discharge;
        _heldCode = npsCode;
        _lastError.reset();
    };
    const auto failed = [this, &current](const Error &error) {
        if (current())
            _lastError = error;
    };
    Result<Discharge> r =
        co_await ovStep<Discharge>([&] { return _dischargeRepository->getDischarge(npsCode); }, read, failed);
    if (current())
        Q_EMIT changed();
    co_return r;
}

QCoro::Task<Result<Discharge>> N908DischargeViewModel::reloadSaved(QString code)
{
    loadDischarge->clearResult();
    co_await loadDischarge->execute(code);
    if (holdsNoteOf(code))
        co_return makeOk(_discharge.copy());
    const auto &reloaded = loadDischarge->result();
    if (_lastLoadCode == code && reloaded && reloaded->isError())
        co_return Result<Discharge>(reloaded->error());
    co_return co_await fetchStored(std::move(code));
}

QCoro::Task<Result<N908RoomTexts>> N908DischargeViewModel::fetchRoom(QString hospId)
{
    // The calls keep a reference to what they send: it lives here.
    Json body;
    const auto call = [&] {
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
            texts.room = reply.data.first().roomName + QLatin1Char(' ') + reply.data.first().bedDescription;
        }
    };
    const Result<Json> r = co_await _step<Json>(call, read);
    co_return r.isOk() ? makeOk(texts) : Result<N908RoomTexts>(r.error());
}

QCoro::Task<Result<QByteArray>> N908DischargeViewModel::render(Discharge discharge)
{
    QString text;
    const auto call = [&] {
        Json print = Json::object();
        print["Ασθενείς"] = Json::array({discharge.toJson()});
        text = json::qs(print.dump());
        return _printRepository->generateDocument(text);
    };
    co_return co_await _step<QByteArray>(call, [](const QByteArray &) {});
}

QCoro::Task<Result<QList<GetMedImageResponseData>>> N908DischargeViewModel::findCertificates(QString hospId)
{
    Json body;
    const auto call = [&] {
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
    const Result<Json> r = co_await _step<Json>(call, read);
    co_return r.isOk() ? makeOk(found) : Result<QList<GetMedImageResponseData>>(r.error());
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::retireCertificate(GetMedImageResponseData image)
{
    Json body;
    const auto call = [&] {
        SetMedImageRequest request;
        request.medImage = image.medImage;
        request.npsOnCreation = image.npsOnCreation;
        request.sender = image.sender;
        request.link = image.link;
        request.type = image.type;
        request.deleted = QStringLiteral("ΝΑΙ");
        body = request.toJson();
        return _medImageRepository->deleteMedImage(body);
    };
    const Result<Json> r = co_await _step<Json>(call, [](const Json &) {});
    co_return n908Done(r);
}

QCoro::Task<Result<QString>> N908DischargeViewModel::uploadCertificate(N908Certificate certificate)
{
    const QString &nps = certificate.npsCode;
    Json body;
    const QString fileName = kCertificateType + QStringLiteral(" - ") + nps;
    const auto call = [&] {
        SetMedImageRequest request;
        request.npsOnCreation = nps;
        const auto &staff = StaffManager::instance().staff();
        request.sender = staff ? std::optional<QString>(staff->staffName) : std::nullopt;
        request.type = kCertificateType;
        body = request.toJson();
        return _medImageRepository->storeMedImageBytes(body, certificate.pdf, fileName);
    };
    QString stored;
    const auto read = [&stored](const Json &replyBody) {
        const SetMedImageResponse reply = SetMedImageResponse::fromJson(replyBody);
        // A reply without a row stored nothing that could be found again.
        if (reply.data.isEmpty())
            throw OVFailure(FailureKind::Format, QStringLiteral("MedImage API response: no row"));
        stored = reply.data.first().medImage;
    };
    const Result<Json> r = co_await _step<Json>(call, read);
    co_return r.isOk() ? makeOk(stored) : Result<QString>(r.error());
}

QCoro::Task<Result<Discharge>> N908DischargeViewModel::fetchStored(QString code)
{
    co_return co_await ovStep<Discharge>([&] { return _dischargeRepository->getDischarge(code); }, [](const Discharge &) {});
}

QCoro::Task<> N908DischargeViewModel::takeCertificateTurn(QString code)
{
    while (_certificateTurns.contains(code))
        co_await qCoro(this, &N908DischargeViewModel::certificateTurnEnded);
    _certificateTurns.insert(code);
    Q_EMIT changed();
}

void N908DischargeViewModel::endCertificateTurn(const QString &code)
{
    if (!_certificateTurns.remove(code))
        return;
    Q_EMIT changed();
    Q_EMIT certificateTurnEnded(code);
}

void N908DischargeViewModel::setCertificateMissing(const QString &code, bool missing)
{
    if (missing == _missingCertificates.contains(code))
        return;
    if (missing)
        _missingCertificates.insert(code);
    else
        _missingCertificates.remove(code);
    Q_EMIT changed();
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadRoom(QString hospId)
{
    _lastError.reset();
    _floorText.clear();
    _roomText.clear();
    const Result<N908RoomTexts> r = co_await fetchRoom(std::move(hospId));
    if (r.isOk()) {
        _floorText = r.value().floor;
        _roomText = r.value().room;
    }
    Q_EMIT changed();
    // The room is a hint on the page: its failure is kept, the step still ends well.
    co_return makeOk(Unit{});
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_printDischarge(Discharge discharge)
{
    _lastError.reset();
    _pdfBytes.clear();
    const Result<QByteArray> r = co_await render(std::move(discharge));
    if (r.isOk())
        _pdfBytes = r.value();
    Q_EMIT changed();
    co_return n908Done(r);
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadMedImage(QString hospId)
{
    _storedImage.reset();
    _lastError.reset();
    const Result<QList<GetMedImageResponseData>> r = co_await findCertificates(std::move(hospId));
    if (r.isOk() && !r.value().isEmpty())
        _storedImage = r.value().first();
    Q_EMIT changed();
    co_return n908Done(r);
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_deleteMedImage(GetMedImageResponseData image)
{
    _lastError.reset();
    const Result<Unit> r = co_await retireCertificate(std::move(image));
    Q_EMIT changed();
    co_return r;
}

QCoro::Task<Result<QString>> N908DischargeViewModel::_storeMedImage(N908Certificate certificate)
{
    _lastError.reset();
    Result<QString> r = co_await uploadCertificate(std::move(certificate));
    Q_EMIT changed();
    co_return r;
}

#include "moc_n908_discharge_view_model.cpp"

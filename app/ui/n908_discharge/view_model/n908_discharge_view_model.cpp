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

namespace {

// {pk, name} records as drop-down choices: the name shown, the pk as text.
template <typename Record>
QList<Enum> n908Choices(const QList<Record> &records)
{
    QList<Enum> out;
    out.reserve(records.size());
    for (const Record &r : records)
        out.append(Enum(r.name, r.pk ? std::optional<Json>(json::fromText(QString::number(*r.pk))) : std::nullopt));
    return out;
}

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
      loadDischarge(new Command1<Discharge, QString>([this](QString code) { return _loadDischarge(std::move(code)); }, this)),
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

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadEnumValues(QString names)
{
    Result<Unit> out = Result<Unit>(Error());
    try {
        Result<EnumMap> r = co_await _enumsRepository->getMultipleEnumValues(names);
        if (r.isOk()) {
            _dischargeStatuses = r.value().value(QStringLiteral("ExitirioStatus"));
            _genders = r.value().value(QStringLiteral("Gender"));
            _lastError.reset();
            out = makeOk(Unit{});
        } else {
            out = failWith<Unit>(r.error());
        }
    } catch (...) {
        out = failWith<Unit>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadAttendingDoctors()
{
    Result<Unit> out = Result<Unit>(Error());
    try {
        _lastError.reset();
        Result<QList<Staff>> r = co_await _staffRepository->getAttendingDoctors();
        out = r.isOk() ? makeOk(Unit{}) : failWith<Unit>(r.error());
        if (r.isOk())
            _attendingDoctors = n908Choices(r.value());
    } catch (...) {
        out = failWith<Unit>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadDoctors()
{
    Result<Unit> out = Result<Unit>(Error());
    try {
        _lastError.reset();
        Result<QList<Doctor>> r = co_await _doctorRepository->getDoctorsForDropdown();
        out = r.isOk() ? makeOk(Unit{}) : failWith<Unit>(r.error());
        if (r.isOk())
            _doctors = n908Choices(r.value());
    } catch (...) {
        out = failWith<Unit>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

QCoro::Task<Result<QList<HospCase>>> N908DischargeViewModel::_loadHospCases()
{
    Result<QList<HospCase>> out = Result<QList<HospCase>>(Error());
    try {
        _lastError.reset();
        Result<QList<HospCase>> r = co_await _patientsRepository->getPatientsWithoutDischarge();
        if (r.isOk())
            _hospCases = r.value();
        out = r.isOk() ? std::move(r) : failWith<QList<HospCase>>(r.error());
    } catch (...) {
        out = failWith<QList<HospCase>>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

QCoro::Task<Result<Discharge>> N908DischargeViewModel::_loadDischarge(QString npsCode)
{
    _lastLoadCode = npsCode;
    Result<Discharge> out = Result<Discharge>(Error());
    try {
        Result<Discharge> r = co_await _dischargeRepository->getDischarge(npsCode);
        if (r.isOk()) {
            _discharge = r.value();
            _heldCode = npsCode;
            _lastError.reset();
        }
        out = r.isOk() ? std::move(r) : failWith<Discharge>(r.error());
    } catch (...) {
        out = failWith<Discharge>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadRoom(QString hospId)
{
    try {
        _lastError.reset();
        _floorText.clear();
        _roomText.clear();
        GetRoomRequest request;
        request.mode = QString();
        request.orderBy = QString();
        request.filter.hosp = hospId;
        request.paging.pageKey = QString();
        request.paging.pageMaxSize = QStringLiteral("1");
        Json body = request.toJson();
        Result<Json> r = co_await _roomRepository->getRoom(body);
        if (r.isOk()) {
            const GetRoomResponse reply = GetRoomResponse::fromJson(r.value());
            if (!reply.data.isEmpty()) {
                _floorText = reply.data.first().floorDescription;
                _roomText = reply.data.first().roomName + QLatin1Char(' ') + reply.data.first().bedDescription;
            }
        } else {
            _lastError = r.error();
        }
    } catch (...) {
        _lastError = Error::fromCurrentException();
    }
    Q_EMIT changed();
    co_return makeOk(Unit{});
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_printDischarge(Discharge discharge)
{
    Result<Unit> out = Result<Unit>(Error());
    try {
        _lastError.reset();
        _pdfBytes.clear();
        Json print = Json::object();
        print["Ασθενείς"] = Json::array({discharge.toJson()});
        Result<QByteArray> r = co_await _printRepository->generateDocument(json::qs(print.dump()));
        if (r.isOk())
            _pdfBytes = r.value();
        out = r.isOk() ? makeOk(Unit{}) : failWith<Unit>(r.error());
    } catch (...) {
        out = failWith<Unit>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_loadMedImage(QString hospId)
{
    Result<Unit> out = Result<Unit>(Error());
    try {
        _storedImage.reset();
        _lastError.reset();
        GetMedImageRequest request;
        request.filter.type = kCertificateType;
        request.filter.hosp = hospId;
        request.options = GetMedImageOptions{QStringLiteral("false")};
        Json body = request.toJson();
        Result<Json> r = co_await _medImageRepository->getMedImage(body);
        if (r.isOk()) {
            const GetMedImageResponse reply = GetMedImageResponse::fromJson(r.value(), n908CertificateTypes());
            if (!reply.data.isEmpty())
                _storedImage = reply.data.first();
        }
        out = r.isOk() ? makeOk(Unit{}) : failWith<Unit>(r.error());
    } catch (...) {
        out = failWith<Unit>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

QCoro::Task<Result<Unit>> N908DischargeViewModel::_deleteMedImage(GetMedImageResponseData image)
{
    Result<Unit> out = Result<Unit>(Error());
    try {
        _lastError.reset();
        SetMedImageRequest request;
        request.medImage = image.medImage;
        request.npsOnCreation = image.npsOnCreation;
        request.sender = image.sender;
        request.link = image.link;
        request.type = image.type;
        request.deleted = QStringLiteral("ΝΑΙ");
        Json body = request.toJson();
        Result<Json> r = co_await _medImageRepository->deleteMedImage(body);
        out = r.isOk() ? makeOk(Unit{}) : failWith<Unit>(r.error());
    } catch (...) {
        out = failWith<Unit>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

QCoro::Task<Result<QString>> N908DischargeViewModel::_storeMedImage(N908Certificate certificate)
{
    Result<QString> out = Result<QString>(Error());
    try {
        _lastError.reset();
        const QString &nps = certificate.npsCode;
        SetMedImageRequest request;
        request.npsOnCreation = nps;
        const auto &staff = StaffManager::instance().staff();
        request.sender = staff ? std::optional<QString>(staff->staffName) : std::nullopt;
        request.type = kCertificateType;
        Json body = request.toJson();
        Result<Json> r = co_await _medImageRepository->storeMedImageBytes(body, certificate.pdf, kCertificateType + QStringLiteral(" - ") + nps);
        if (r.isError())
            throw OVFailure(r.error().kind(), r.error().message(), r.error().status());
        const SetMedImageResponse reply = SetMedImageResponse::fromJson(r.value());
        // A reply without a row stored nothing that could be found again.
        if (reply.data.isEmpty())
            throw OVFailure(FailureKind::Format, QStringLiteral("MedImage API response: no row"));
        out = makeOk(reply.data.first().medImage);
    } catch (...) {
        out = failWith<QString>(Error::fromCurrentException());
    }
    Q_EMIT changed();
    co_return out;
}

#include "moc_n908_discharge_view_model.cpp"

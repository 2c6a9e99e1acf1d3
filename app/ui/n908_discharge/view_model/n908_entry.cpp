#include "ui/n908_discharge/view_model/n908_entry.h"

#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"

namespace {

Error n908EntrySessionChanged() { return Error(FailureKind::Plain, SessionScope::kChangedText); }

Result<Unit> n908EntryDone(const Error *failure) { return failure ? Result<Unit>(*failure) : makeOk(Unit{}); }

} // namespace

N908Entry::N908Entry(std::shared_ptr<N908DischargeViewModel> vm, QString code)
    : printDischarge(new Command1<Unit, Discharge>([this](Discharge d) { return _printDischarge(std::move(d)); }, this)),
      loadRoom(new Command1<Unit, QString>([this](QString id) { return _loadRoom(std::move(id)); }, this)),
      loadMedImage(new Command1<Unit, QString>([this](QString id) { return _loadMedImage(std::move(id)); }, this)),
      deleteMedImage(new Command1<Unit, GetMedImageResponseData>(
          [this](GetMedImageResponseData image) { return _deleteMedImage(std::move(image)); }, this)),
      storeMedImage(new Command1<QString, N908Certificate>(
          [this](N908Certificate certificate) { return _storeMedImage(std::move(certificate)); }, this)),
      _vm(std::move(vm)), _code(std::move(code)),
      _load(new LatestCommand1<Discharge, QString>(
          [this](QString c, std::function<bool()> current) { return _loadDischarge(std::move(c), std::move(current)); }, this))
{
}

N908Entry::~N908Entry() = default;

std::shared_ptr<N908Entry> N908Entry::open(std::shared_ptr<N908DischargeViewModel> vm, QString code)
{
    auto entry = std::make_shared<N908Entry>(std::move(vm), std::move(code));
    entry->load();
    return entry;
}

Command<Discharge> *N908Entry::loadDischarge() const { return _load; }

QCoro::Task<> N908Entry::load() { return _load->execute(_code); }

bool N908Entry::holdsNote() const
{
    const auto &r = _load->result();
    return !_load->running() && r && r->isOk() && _heldScope && _heldScope->isCurrent();
}

bool N908Entry::noteOutlivedItsSession() const
{
    const auto &r = _load->result();
    return !_load->running() && r && r->isOk() && _heldScope && !_heldScope->isCurrent();
}

QCoro::Task<Result<Discharge>> N908Entry::_loadDischarge(QString code, std::function<bool()> current)
{
    // Whoever holds the entry may let it go while its note loads.
    const auto keep = weak_from_this().lock();
    _vm->loadListsOfThisSession();
    // The note is of the backend and account it was asked of: a page of
    // another session never shows or saves it.
    const SessionScope scope;
    Result<Discharge> r = co_await _vm->fetchStored(std::move(code), scope);
    // A reply that a newer load of this entry overtook changes nothing.
    if (!current())
        co_return r;
    if (r.isOk() && !scope.isCurrent())
        r = Result<Discharge>(n908EntrySessionChanged());
    if (r.isOk()) {
        _discharge = r.value();
        _heldScope = scope;
        _lastError.reset();
    } else {
        _lastError = r.error();
    }
    Q_EMIT changed();
    co_return r;
}

QCoro::Task<Result<Discharge>> N908Entry::reloadSaved(SessionScope scope)
{
    const auto keep = weak_from_this().lock();
    // The reload's request is built as it starts, in this turn of the event loop.
    if (!scope.isCurrent())
        co_return Result<Discharge>(n908EntrySessionChanged());
    _load->clearResult();
    co_await load();
    if (holdsNote())
        co_return makeOk(_discharge.copy());
    const auto &reloaded = _load->result();
    if (reloaded && reloaded->isError())
        co_return Result<Discharge>(reloaded->error());
    co_return Result<Discharge>(n908EntrySessionChanged());
}

template <typename T>
Result<T> N908Entry::_ended(Result<T> r)
{
    if (r.isError())
        _lastError = r.error();
    Q_EMIT changed();
    return r;
}

QCoro::Task<Result<Unit>> N908Entry::_loadRoom(QString hospId)
{
    const auto keep = weak_from_this().lock();
    _lastError.reset();
    _floorText.clear();
    _roomText.clear();
    // The commands work in the session they start in. Named: g++ 12
    // mishandles temporaries made inside a co_await expression.
    const SessionScope scope;
    const Result<N908RoomTexts> r = co_await _vm->fetchRoom(std::move(hospId), scope);
    if (r.isOk()) {
        _floorText = r.value().floor;
        _roomText = r.value().room;
    }
    _ended(r);
    // The room is a hint on the page: its failure is kept, the step still ends well.
    co_return makeOk(Unit{});
}

QCoro::Task<Result<Unit>> N908Entry::_printDischarge(Discharge discharge)
{
    const auto keep = weak_from_this().lock();
    _lastError.reset();
    _pdfBytes.clear();
    const SessionScope scope;
    const Result<QByteArray> r = co_await _vm->render(std::move(discharge), scope);
    if (r.isOk())
        _pdfBytes = r.value();
    _ended(r);
    co_return n908EntryDone(r.isOk() ? nullptr : &r.error());
}

QCoro::Task<Result<Unit>> N908Entry::_loadMedImage(QString hospId)
{
    const auto keep = weak_from_this().lock();
    _storedImage.reset();
    _lastError.reset();
    const SessionScope scope;
    const Result<QList<GetMedImageResponseData>> r = co_await _vm->findCertificates(std::move(hospId), scope);
    if (r.isOk() && !r.value().isEmpty())
        _storedImage = r.value().first();
    _ended(r);
    co_return n908EntryDone(r.isOk() ? nullptr : &r.error());
}

QCoro::Task<Result<Unit>> N908Entry::_deleteMedImage(GetMedImageResponseData image)
{
    const auto keep = weak_from_this().lock();
    _lastError.reset();
    const SessionScope scope;
    Result<Unit> r = co_await _vm->retireCertificate(std::move(image), scope);
    co_return _ended(std::move(r));
}

QCoro::Task<Result<QString>> N908Entry::_storeMedImage(N908Certificate certificate)
{
    const auto keep = weak_from_this().lock();
    _lastError.reset();
    const SessionScope scope;
    Result<QString> r = co_await _vm->uploadCertificate(std::move(certificate), scope);
    co_return _ended(std::move(r));
}

#include "moc_n908_entry.cpp"

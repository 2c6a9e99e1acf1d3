/*
 * Loads one discharge note into an entry and runs the single print steps for it, handing each
 * server call to the view model and copying the reply into the entry's own fields. A load goes
 * through _loadDischarge, which sets the note, its JSON as read and its session scope together;
 * holdsNote, hasUnsavedEdits and noteOutlivedItsSession are worked out from these and the load
 * command's result. The print commands go through _run, which clears the shared last error at the
 * start and emits changed() at the end.
 */
#include "ui/n908_discharge/view_model/n908_entry.h"

#include "ui/n908_discharge/view_model/n908_discharge_view_model.h"

namespace {

Error n908EntrySessionChanged() { return Error(FailureKind::Plain, SessionScope::kChangedText); }

// Drops a reply's value and keeps only how it ended: null means success. The error is copied, so
// the pointer has to live only for the call.
Result<Unit> n908EntryDone(const Error *failure) { return failure ? Result<Unit>(*failure) : makeOk(Unit{}); }

} // namespace

// The lambdas capture this and read _vm when a command runs, so the commands declared before _vm
// can be built before it.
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
    // Needs shared ownership: the coroutines hold the entry through weak_from_this().lock(), which
    // gives null when no shared_ptr owns it.
    auto entry = std::make_shared<N908Entry>(std::move(vm), std::move(code));
    entry->load();
    return entry;
}

Command<Discharge> *N908Entry::loadDischarge() const { return _load; }

QCoro::Task<> N908Entry::load() { return _load->execute(_code); }

// A failed reload makes this false although _discharge still has the earlier note, since the
// failure branch of _loadDischarge leaves the note and its scope as they were.
bool N908Entry::holdsNote() const
{
    const auto &r = _load->result();
    return !_load->running() && r && r->isOk() && _heldScope && _heldScope->isCurrent();
}

// Compares the whole note as JSON, so an edit that was typed and then undone counts as none.
bool N908Entry::hasUnsavedEdits() const { return holdsNote() && _discharge.toJson() != _asRead; }

// Not the opposite of holdsNote: while a load runs, or after one failed, both are false.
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
    // fetchStored checks the scope only as the request is built; the session may still end while
    // the reply is on its way.
    if (r.isOk() && !scope.isCurrent())
        r = Result<Discharge>(n908EntrySessionChanged());
    if (r.isOk()) {
        _discharge = r.value();
        _asRead = _discharge.toJson();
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
    // Without this, an earlier good result could pass for the reload's if load() ended without
    // setting one.
    _load->clearResult();
    co_await load();
    // The caller gets a copy because the page's tabs go on changing _discharge in place.
    if (holdsNote())
        co_return makeOk(_discharge.copy());
    const auto &reloaded = _load->result();
    if (reloaded && reloaded->isError())
        co_return Result<Discharge>(reloaded->error());
    co_return Result<Discharge>(n908EntrySessionChanged());
}

// call and read are taken by value and so live in the coroutine's frame: _deleteMedImage and
// _storeMedImage can pass temporaries and return the task without awaiting it.
template <typename T>
QCoro::Task<Result<T>> N908Entry::_run(N908Call<T> call, std::function<void(const T &)> read)
{
    // Whoever holds the entry may let it go while a command of it runs.
    const auto keep = weak_from_this().lock();
    _lastError.reset();
    // The commands work in the session they start in.
    const SessionScope scope;
    Result<T> r = co_await call(scope);
    if (r.isOk())
        read(r.value());
    else
        _lastError = r.error();
    Q_EMIT changed();
    co_return r;
}

QCoro::Task<Result<Unit>> N908Entry::_loadRoom(QString hospId)
{
    // Cleared before the call, so a failed lookup leaves empty texts and not those of the previous
    // one.
    _floorText.clear();
    _roomText.clear();
    // Named: g++ 12 mishandles temporaries made inside a co_await expression.
    const std::function<void(const N908RoomTexts &)> read = [this](const N908RoomTexts &texts) {
        _floorText = texts.floor;
        _roomText = texts.room;
    };
    const N908Call<N908RoomTexts> call = [vm = _vm, hospId](SessionScope scope) { return vm->fetchRoom(hospId, std::move(scope)); };
    co_await _run(call, read);
    // The room is a hint on the page: its failure is kept, the step still ends well.
    co_return makeOk(Unit{});
}

QCoro::Task<Result<Unit>> N908Entry::_printDischarge(Discharge discharge)
{
    _pdfBytes.clear();
    const std::function<void(const QByteArray &)> read = [this](const QByteArray &pdf) { _pdfBytes = pdf; };
    const N908Call<QByteArray> call = [vm = _vm, discharge](SessionScope scope) { return vm->render(discharge, std::move(scope)); };
    // Only locals are used after this await, because _run's hold on the entry ends with it.
    const Result<QByteArray> r = co_await _run(call, read);
    co_return n908EntryDone(r.isOk() ? nullptr : &r.error());
}

QCoro::Task<Result<Unit>> N908Entry::_loadMedImage(QString hospId)
{
    using Found = QList<GetMedImageResponseData>;
    _storedImage.reset();
    // Finding nothing is a success too: the command ends well and storedImage() stays empty. Of
    // three certificates found, only the first is kept.
    const std::function<void(const Found &)> read = [this](const Found &found) {
        if (!found.isEmpty())
            _storedImage = found.first();
    };
    const N908Call<Found> call = [vm = _vm, hospId](SessionScope scope) { return vm->findCertificates(hospId, std::move(scope)); };
    const Result<Found> r = co_await _run(call, read);
    co_return n908EntryDone(r.isOk() ? nullptr : &r.error());
}

QCoro::Task<Result<Unit>> N908Entry::_deleteMedImage(GetMedImageResponseData image)
{
    return _run<Unit>([vm = _vm, image](SessionScope scope) { return vm->retireCertificate(image, std::move(scope)); },
                      [](const Unit &) {});
}

// The new image's id is not kept in the entry; it reaches the caller only as the command's result.
QCoro::Task<Result<QString>> N908Entry::_storeMedImage(N908Certificate certificate)
{
    return _run<QString>(
        [vm = _vm, certificate](SessionScope scope) { return vm->uploadCertificate(certificate, std::move(scope)); },
        [](const QString &) {});
}

#include "moc_n908_entry.cpp"

/*
 * Loads, edits and stores one doctor's record for the detail form. The record lives in _data and
 * its id in _doctor; without an id the form is for a new doctor. A load reads the lookup lists
 * first and then the record, and a store sends _data and takes over the row that comes back. Both
 * are coroutines during which clear() may start another form, so they note the form number
 * beforehand and touch the record only if it is still current. Outcomes reach the page through
 * _errors, _storeFailure, _state and the changed() signal.
 */
#include "ui/w201_doctors/view_model/w201_doctor_view_model.h"

#include "registry.h"
#include "repositories/doctor_repository.h"
#include "ui/core/widgets/ov_error.h"
#include "utils/utils.h"

namespace {

// A list with the empty item in front, unless it starts with one already.
QList<Enum> w201WithEmptyFirst(QList<Enum> items)
{
    // A missing description counts as empty. So [] becomes [""], ["A"] becomes ["", "A"], and ["",
    // "A"] stays as it is.
    if (items.isEmpty() || !items.first().description.value_or(QString()).isEmpty())
        items.prepend(Enum(QString(), json::fromText(QString())));
    return items;
}

// The items of a lookup list that have a name and a pk, the empty item first;
// the empty item alone when the read failed.
template <typename T>
QList<Enum> w201LookupItems(const QList<T> &records)
{
    QList<Enum> out;
    for (const T &r : records) {
        const QString name = r.name.value_or(QString());
        // A record without a pk gets an empty code and is dropped below, as is one whose name is
        // only blanks. A record named "A" with pk 7 becomes an item "A" with code "7".
        const QString code = r.pk ? QString::number(*r.pk) : QString();
        if (!name.trimmed().isEmpty() && !code.trimmed().isEmpty())
            out.append(Enum(name, json::fromText(code)));
    }
    return w201WithEmptyFirst(out);
}

using W201List = OVLookupLists::List;

// The six enumerations must come; a lookup list that fails leaves its drop-down
// with the empty item alone.
QList<OVLookupLists::Step> w201LookupSteps()
{
    return {{W201List::Enums},
            {W201List::Cities, false},
            {W201List::Specialties, false},
            {W201List::Institutions, false},
            {W201List::AttendingStaff, false}};
}

QString w201FailureText(const Error &error)
{
    return OVError::userText(error);
}

} // namespace

// Each repository is moved out of its own member, so the moves do not disturb one another.
// kEnumNames is a single comma-separated string, split here and again in getItems(), so both work
// on the same names.
W201DoctorViewModel::W201DoctorViewModel(W201Repositories repositories, QObject *parent)
    : QObject(parent), loadDoctor(new Command0<Unit>([this] { return _loadDoctor(); }, this)),
      storeDoctor(new Command0<Json>([this] { return _storeDoctor(); }, this)), _doctors(std::move(repositories.doctors)),
      _lookups({.enums = std::move(repositories.enums),
                .cities = std::move(repositories.cities),
                .specialties = std::move(repositories.specialties),
                .institutions = std::move(repositories.institutions),
                .staff = std::move(repositories.staff)},
               kEnumNames.split(QLatin1Char(',')), w201LookupSteps())
{
}

W201DoctorViewModel::~W201DoctorViewModel() = default;

std::shared_ptr<W201DoctorViewModel> W201DoctorViewModel::fromRegistry(Registry &registry)
{
    // The object has to be owned by a shared_ptr: the load and store coroutines lock
    // weak_from_this() to stay alive, and that gives null for an object owned any other way.
    return std::make_shared<W201DoctorViewModel>(W201Repositories::fromRegistry(registry));
}

DetailFieldList W201DoctorViewModel::fields()
{
    auto text = [](const char *label, const char *key, bool required = false) {
        return std::make_shared<TextDetailField>(QString::fromUtf8(label), QString::fromLatin1(key), false, required);
    };
    auto shown = [](const char *label, const char *key) {
        return std::make_shared<TextDetailField>(QString::fromUtf8(label), QString::fromLatin1(key), true);
    };
    // The key serves twice, as the record's key and as the name of the list of choices. getItems()
    // must therefore file a list under exactly this spelling, "DoctorCurrrentCooperation"
    // included.
    auto select = [](const char *label, const char *key) {
        return std::make_shared<SelectDetailField>(QString::fromUtf8(label), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    return DetailFieldList{
        shown("Doctor", "Doctor"),
        text("Ονοματεπώνυμο ιατρού", "DoctorName", true),
        text("Ονοματεπώνυμο ιατρού στο ΝΠΣ", "DoctorHospitalName"),
        text("eMail", "DoctorEmail"),
        text("eMail 2", "DoctorEmail2"),
        text("Κινητό τηλέφωνο", "DoctorMobile"),
        text("Σταθερό τηλέφωνο ιατρείου", "DoctorPhone"),
        text("Διεύθυνση", "DoctorAddress"),
        select("Ειδικότητα ιατρού", "DoctorSpecialty"),
        text("Ηλικία", "DoctorAge"),
        text("Facebook", "DoctorFacebook"),
        select("Περιοχή", "DoctorCity"),
        select("Κατάσταση ιατρού", "DoctorState"),
        select("Ενεργός ιατρός", "DoctorActive"),
        select("Τρόπος συνεργασίας", "DoctorCooperation"),
        select("Κατάσταση λογιστηρίου", "DoctorLogistirioStatus"),
        select("Συνεργάτης του ιατρού", "DoctorCurrrentCooperation"),
        select("Υπεύθυνος επικοινωνίας", "DoctorCurrentCommunication"),
        select("Εργασία σε ίδρυμα", "DoctorInstitution"),
        shown("Συνολικές εισαγωγές", "DoctorTotalAdmitions"),
        shown("Συνολικές εισαγωγές σε κλινική", "DoctorTotalAdmitionsToAClinic"),
        shown("Συνολικές επισκέψεις", "DoctorTotalVisits"),
        shown("Συνολικοί ασθενείς", "DoctorTotalPatients"),
        shown("Συνολικές ημέρες", "DoctorTotalDays"),
        shown("Capitation εισαγωγές", "DoctorCapitationAdmitions"),
        shown("Πραγματικές εισαγωγές", "DoctorTrueAdmitions"),
        shown("Δημιουργία εγγραφής από", "DoctorCreator"),
        shown("Δημιουργία εγγραφής", "DoctorCreated"),
        shown("Καταχώρηση από", "DoctorOperator"),
        shown("Τελευταία αλλαγή", "DoctorModified"),
        select("Deleted", "Deleted"),
    };
}

// Asks for a single record: the first page, of size one, filtered by the doctor's id. The other
// filters are sent as null.
Json W201DoctorViewModel::_defaultFilter() const
{
    Json inner = Json::object();
    inner["Doctor"] = _doctor ? json::fromText(QString::number(*_doctor)) : Json(nullptr);
    for (const char *key : {"DoctorName", "NameLike", "DoctorSpecialty", "DoctorState", "DoctorActive", "DoctorCity"})
        inner[key] = nullptr;
    // Deleted records are asked for too, so a doctor marked as deleted can still be opened by id.
    inner["IncludeDeleted"] = "ΝΑΙ";
    Json map = Json::object();
    map["Top"] = "1";
    map["OrderBy"] = "Doctor ASC";
    map["PageKey"] = "1";
    map["PageMaxSize"] = "1";
    map["Filter"] = std::move(inner);
    map["Options"] = Json{{"IncludeEnumValues", "ΝΑΙ"}, {"IncludeMetrics", "ΝΑΙ"}};
    return map;
}

void W201DoctorViewModel::refresh()
{
    // Without an id there is no stored record to read again. retryLoad() has no such check and
    // then reloads the lists alone.
    if (!_doctor)
        return;
    retryLoad();
}

void W201DoctorViewModel::retryLoad()
{
    loadDoctor->clearResult();
    loadDoctor->execute();
}

// Turns the card into an empty new-doctor form. The id must go before the load starts, because
// _loadDoctor() fetches a record whenever it finds one. newForm() makes a load or store still
// under way fail its isCurrent() check, so its late answer leaves the new form's record alone.
void W201DoctorViewModel::clear()
{
    _data = Json::object();
    _doctor.reset();
    _errors.clear();
    _storeFailure.reset();
    _state.newForm();
    loadDoctor->clearResult();
    loadDoctor->execute();
}

void W201DoctorViewModel::updateField(const QString &key, const Json &value)
{
    const std::string k = key.toStdString();
    const Json *old = json::find(_data, k);
    // A field that writes back the value it was just given causes no signal, which keeps the form
    // and this model from triggering each other without end. A key not yet in the record is stored
    // and signalled even when its value is null.
    if (old && *old == value)
        return;
    _data[k] = value;
    Q_EMIT changed();
}

// Matches the code or the description, ignoring case and outer blanks, and returns the first hit
// in list order. For example, " YES " finds an item described as "Yes".
std::optional<Enum> W201DoctorViewModel::getItemForValue(const QString &refDataKey, const QString &value) const
{
    if (value.isEmpty())
        return std::nullopt;
    const QString wanted = value.trimmed().toLower();
    for (const Enum &item : getItems(refDataKey))
        if (item.valueText().trimmed().toLower() == wanted
            || item.description.value_or(QString()).trimmed().toLower() == wanted)
            return item;
    return std::nullopt;
}

QList<Enum> W201DoctorViewModel::getItems(const QString &refDataKey) const
{
    // The lists are built once for each revision of the lookups. When the revision has moved on,
    // the whole map is rebuilt, and a key with no entry gives an empty list.
    if (_itemsRevision == _lookups.revision())
        return _items.value(refDataKey);
    _items.clear();
    _itemsRevision = _lookups.revision();
    if (_lookups.holds(W201List::Enums)) {
        for (const QString &name : kEnumNames.split(QLatin1Char(',')))
            _items.insert(name, w201WithEmptyFirst(_lookups.enumList(name)));
        // The test asks _lookups rather than _items, because the entry just inserted holds at
        // least the empty item and so is never empty. The YesNo list has to be in the map by now,
        // which is why this follows the loop.
        if (_lookups.enumList(QStringLiteral("DoctorActive")).isEmpty())
            _items.insert(QStringLiteral("DoctorActive"), _items.value(QStringLiteral("YesNo")));
    }
    if (_lookups.holds(W201List::Cities))
        _items.insert(QStringLiteral("DoctorCity"), w201LookupItems(_lookups.cities()));
    if (_lookups.holds(W201List::Specialties))
        _items.insert(QStringLiteral("DoctorSpecialty"), w201LookupItems(_lookups.specialties()));
    if (_lookups.holds(W201List::Institutions))
        _items.insert(QStringLiteral("DoctorInstitution"), w201LookupItems(_lookups.institutions()));
    if (_lookups.holds(W201List::AttendingStaff)) {
        // One staff list serves two fields, so it is converted once and filed under both keys.
        const QList<Enum> attending = w201LookupItems(_lookups.attendingStaff());
        _items.insert(QStringLiteral("DoctorCurrrentCooperation"), attending);
        _items.insert(QStringLiteral("DoctorCurrentCommunication"), attending);
    }
    return _items.value(refDataKey);
}

QCoro::Task<Result<Unit>> W201DoctorViewModel::_loadDoctor()
{
    // Keeps the object alive across the awaits below, even if its last outside owner lets go
    // meanwhile.
    const std::shared_ptr<W201DoctorViewModel> keep = weak_from_this().lock();
    // Noted before the first await, so that each later step can tell whether clear() has started
    // another form.
    const int form = _state.form();
    auto fail = [this, form](const Error &error) {
        // A new form started meanwhile has nothing to do with this failure.
        if (_state.isCurrent(form))
            _state.loadFailed(error);
        Q_EMIT changed();
        return Result<Unit>(error);
    };
    try {
        _state.loadStarted();
        // Each load drops the lists and reads them afresh, also when only the record is being
        // reloaded.
        _lookups.clear();
        const Result<Unit> lists = co_await _lookups.load();
        if (lists.isError())
            co_return fail(lists.error());

        _state.listsLoaded();
        // The id is read after the await, so the form is checked first. A new doctor's form skips
        // this block and finishes with the lists alone.
        if (_doctor && _state.isCurrent(form)) {
            // A copy, because _doctor may change during the next await while the message below
            // still has to name the doctor asked for.
            const qint64 id = *_doctor;
            Json request = _defaultFilter();
            const Result<Json> row = co_await _doctors->getDoctor(request);
            if (row.isError())
                co_return fail(row.error());
            // No such doctor: the card must not turn into a new-doctor form.
            if (!row.value().is_object() || row.value().empty())
                co_return fail(Error(FailureKind::Plain, QStringLiteral("Δεν βρέθηκε ιατρός με κωδικό %1.").arg(id)));
            // Checked once more, since the form may have changed during the second await.
            // asStored() comes after the assignment so that it receives the record just loaded.
            if (_state.isCurrent(form)) {
                _data = row.value();
                _state.recordShown();
                _state.asStored(_data);
            }
        }
        Q_EMIT changed();
        co_return Result<Unit>(Ok<Unit>{});
    } catch (...) {
        // An exception ends like any other failed load, with the same form check and the same
        // signal.
        co_return fail(Error::fromCurrentException());
    }
}

// Sorts a reply into refused or accepted. A refusal is recorded even when apply is false; an
// accepted reply then changes nothing, because the record on show belongs to another form.
void W201DoctorViewModel::_readStoreReply(const Json &reply, bool apply, bool inserted)
{
    const QString code = json::textFormOf(reply, "ResultCode");
    const Json *rows = json::find(reply, "Data");
    // Acceptance needs both a code from 0 to 3 and a "Data" member; code 0 without "Data" counts
    // as a refusal.
    const bool accepted = rows && (code == u"0" || code == u"1" || code == u"2" || code == u"3");
    if (!accepted) {
        if (const Json *errors = json::find(reply, "Errors"); errors && errors->is_array())
            for (const Json &e : *errors)
                _errors << json::textForm(e).value_or(QString());
        // The backend's own error lines stand alone when there are any. Otherwise the general text
        // is used, so code 7 adds " (ResultCode: 7)" and an empty code adds nothing.
        if (_errors.isEmpty())
            _storeFailure = code.isEmpty() ? kNotSavedText : kNotSavedText + QStringLiteral(" (ResultCode: %1)").arg(code);
        return;
    }
    if (!apply)
        return;
    // If no row object comes back, the values in the form stay and are themselves marked as
    // stored.
    if (rows->is_array() && !rows->empty() && (*rows)[0].is_object())
        _data = (*rows)[0];
    _state.asStored(_data);
    if (!inserted)
        return;
    // A new doctor takes the id the backend gave it; without one, this card
    // cannot tell its doctor apart from a second new one.
    const std::optional<qint64> id = DropdownRecord::parseInteger(json::textFormOf(_data, "Doctor").trimmed());
    // With the id in place the next save is an update, because _storeDoctor() treats a missing
    // _doctor as an insert.
    if (id) {
        _doctor = id;
        _state.recordShown();
    } else {
        _state.lockInserts();
        _storeFailure = kNoIdText;
    }
}

QCoro::Task<Result<Json>> W201DoctorViewModel::_storeDoctor()
{
    const std::shared_ptr<W201DoctorViewModel> keep = weak_from_this().lock();
    const SessionScope session;
    try {
        // Cleared before the refusal check, so that messages from an earlier save do not mix with
        // the outcome of this one.
        _errors.clear();
        _storeFailure.reset();
        // A refused save ends here, before a request is built or sent, and returns the refusal as
        // its error.
        if (const std::optional<QString> refusal = saveRefusal()) {
            _storeFailure = *refusal;
            Q_EMIT changed();
            co_return Result<Json>(Error(FailureKind::Plain, *refusal));
        }
        // The form number and the kind of save are fixed before the await, because clear() may
        // reset _doctor while the request is under way.
        const int form = _state.form();
        const bool inserting = !_doctor;
        Json body = Json::object();
        // A null id in "Match" goes with a new doctor; an existing one is matched by its number.
        body["Match"] = Json{{"Doctor", _doctor ? json::fromText(QString::number(*_doctor)) : Json(nullptr)}};
        body["Data"] = _data;
        body["Options"] = Json{{"StrictNames", 1}, {"NormalizePhones", 1}};
        Result<Json> reply = co_await _doctors->storeDoctor(session, body);
        // A new form started meanwhile keeps its own record; the outcome is still told.
        const bool apply = _state.isCurrent(form);
        // An ok result means only that a reply arrived. A store the backend refused still returns
        // ok from this coroutine, so callers must look at _errors and _storeFailure to learn the
        // outcome.
        if (reply.isOk()) {
            _readStoreReply(reply.value(), apply, inserting);
        } else if (reply.error().outcomeUnknown()) {
            // The doctor may have been stored: saying it was not would invite a second one.
            _storeFailure = w201FailureText(reply.error());
            // Only an insert can create a second doctor when repeated; an update names the same id
            // again. A form started since is left unlocked.
            if (apply && inserting)
                _state.lockInsertsIfUnknown(reply.error());
        } else {
            _storeFailure = kNotSavedText + QLatin1Char('\n') + w201FailureText(reply.error());
        }
        Q_EMIT changed();
        co_return reply;
    } catch (...) {
        // Exceptions are reported in the same form as an ordinary failure, with the general text
        // on the first line and the cause beneath it.
        const Error e = Error::fromCurrentException();
        _storeFailure = kNotSavedText + QLatin1Char('\n') + w201FailureText(e);
        Q_EMIT changed();
        co_return Result<Json>(e);
    }
}

#include "moc_w201_doctor_view_model.cpp"

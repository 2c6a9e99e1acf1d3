/*
 * Loads, edits and stores one visit for its editor. A load fetches the choice lists once, maps the
 * reply row to a flat record of texts and keeps a copy as the baseline; edits are compared with
 * that copy to track the changed keys. A store passes through refusal, validation, a no-changes
 * test and a check of the linked stay before anything is sent, and a store whose visit can be
 * named ends in a fresh load. Results reach the view through state fields followed by the changed
 * signal.
 */
#include "ui/w12_er/view_model/w12_er_detail_view_model.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "repositories/w12_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "ui/core/view_model/ov_kept_action.h"

#include <QRegularExpression>

namespace {

// How a record key is read from a reply row: its reply keys (the first
// non-empty wins) and, for a code, its reference list.
struct W12ReadKey {
    const char *recordKey;
    std::vector<const char *> replyKeys;
    const char *list = nullptr;
};

const QList<W12ReadKey> &w12ReadTable()
{
    // This table also defines which keys a record has, since emptyER and mapReadRow both walk it.
    // Several reply keys cover spelling variants, tried from left to right. Keys such as
    // "ClinicName" or "ERModified" are for display: the store table lacks them, so they are not
    // sent back.
    static const QList<W12ReadKey> table{
        {"ER", {"er"}},
        {"ERClinic", {"clinic"}, "ERClinic"},
        {"ClinicName", {"clinicName"}},
        {"ERDate", {"erDate"}},
        {"ERDoctor", {"doctor"}, "ERDoctor"},
        {"DoctorName", {"doctorName"}},
        {"ERFamilyDoctor", {"familyDoctor"}, "ERFamilyDoctor"},
        {"FamilyDoctorName", {"familyDoctorName"}},
        {"ERInsurance", {"insurance"}, "ERInsurance"},
        {"InsuranceName", {"insuranceName"}},
        {"ERHosp", {"hosp"}, "ERHosp"},
        {"HospNpsCode", {"hospNpsCode"}},
        {"EROutcome", {"erOutcome"}, "EROutcome"},
        {"EROutcomeDescription", {"erOutcomeDescription"}},
        {"ERGradeDescription", {"erGradeDescription"}},
        {"ERMatchStatusDescription", {"erMatchStatusDescription"}},
        {"ERExaminationTime", {"erExaminationTime"}},
        {"ERInstanceCodeNPS", {"erInstanceCodeNps", "erInstanceCodeNPS"}},
        {"ERPerformingNPS", {"erPerformingNps", "erPerformingNPS"}},
        {"ERRefferalNPS", {"erRefferalNps", "erRefferalNPS"}},
        {"ERDAttendingNPS", {"erDAttendingNps", "erDAttendingNPS"}},
        {"ERCuractorNPS", {"erCuractorNps", "erCuractorNPS"}},
        {"ERPrintNPS", {"erPrintNps", "erPrintNPS"}},
        {"EROrderNPS", {"erOrderNps", "erOrderNPS"}},
        {"ERRequestNPS", {"erRequestNps", "erRequestNPS"}},
        {"ERPatientNameNPS", {"erPatientNameNps", "erPatientNameNPS"}},
        {"ERAdressNPS", {"erAdressNps", "erAdressNPS", "erAddressNps", "erAddressNPS"}},
        {"ERTypeOfService", {"erTypeOfService"}},
        {"ERReport", {"erReport"}},
        {"ERLink", {"erLink"}},
        {"ERMedicalInfoLink", {"erMedicalInfoLink"}},
        {"EROCRText", {"erOcrText", "erOCRText"}},
        {"ERComments", {"erComments"}},
        {"ERMobilePhone", {"erMobilePhone"}},
        {"ERIdentityNumber", {"erIdentityNumber"}},
        {"ERPassportNumber", {"erPassportNumber"}},
        {"ERScannedOCR", {"erScannedOcr", "erScannedOCR"}, "YesNo"},
        {"ERRemakePhoto", {"erRemakePhoto"}, "YesNo"},
        {"ERAMKA", {"erAmka"}},
        {"ERPatientDOB", {"erPatientDob"}},
        {"Deleted", {"deleted"}},
        {"ERPatientName", {"erPatientName"}},
        {"ERModified", {"erModified"}},
    };
    return table;
}

// The store body's keys, in order; a coded key names its list and whether an
// unresolved value is sent as null (else as "").
struct W12StoreKey {
    const char *key;
    const char *list = nullptr;
    bool nullWhenUnset = false;
};

const QList<W12StoreKey> &w12StoreTable()
{
    // A key missing here is not sent, so an edit to it would be lost on the reload after a save.
    // The clinic, the stay and the insurance go out as null when unresolved; the doctors, the
    // outcome and the yes/no fields go out as "".
    static const QList<W12StoreKey> table{
        {"ER"}, {"ERClinic", "ERClinic", true}, {"ERDoctor", "ERDoctor"}, {"ERFamilyDoctor", "ERFamilyDoctor"},
        {"ERHosp", "ERHosp", true}, {"ERInsurance", "ERInsurance", true}, {"ERDate"}, {"ERExaminationTime"},
        {"EROutcome", "EROutcome"}, {"ERInstanceCodeNPS"}, {"ERPerformingNPS"}, {"ERRefferalNPS"},
        {"ERDAttendingNPS"}, {"ERCuractorNPS"}, {"ERPrintNPS"}, {"EROrderNPS"}, {"ERRequestNPS"},
        {"ERPatientNameNPS"}, {"ERAdressNPS"}, {"ERTypeOfService"}, {"ERReport"}, {"ERLink"},
        {"ERMedicalInfoLink"}, {"EROCRText"}, {"ERComments"}, {"ERMobilePhone"}, {"ERIdentityNumber"},
        {"ERPassportNumber"}, {"ERScannedOCR", "YesNo"}, {"ERRemakePhoto", "YesNo"}, {"ERAMKA"},
        {"ERPatientDOB"}, {"Deleted"}, {"ERPatientName"},
    };
    return table;
}

// The one value that marks a visit as deleted. Reading and storing both compare with it after
// trimming and upper-casing, and treat any other text as not deleted.
const QString kW12Deleted = QStringLiteral("ΝΑΙ");

// These keys keep their leading and trailing spaces and line breaks in updateField; the other keys
// are trimmed there.
bool w12IsLongText(const QString &key)
{
    return key == u"ERReport" || key == u"ERComments" || key == u"EROCRText";
}

QString w12Text(const Json &map, const QString &key) { return json::textFormOf(map, json::str(key)); }

// The name becomes the description and the primary key the value, behind a blank first choice that
// lets the user clear the field.
QList<Enum> w12LookupItems(const QList<W12Lookup> &lookups)
{
    QList<Enum> out;
    out.reserve(lookups.size());
    for (const W12Lookup &l : lookups)
        out.append(Enum(l.name, json::fromText(l.pk)));
    return ovWithEmptyFirst(out);
}

Result<Unit> w12Ok() { return Result<Unit>(Ok<Unit>{}); }

} // namespace

// The current and the loaded record start out as the same blank, so nothing counts as changed
// before the first load or edit.
W12ERDetailViewModel::W12ERDetailViewModel(std::shared_ptr<W12Repository> repository, OVVisitOfStay visitOfStay,
                                           QObject *parent)
    : QObject(parent), loadER(new Command0<Unit>([this] { return _loadER(); }, this)),
      storeER(new Command0<Unit>([this] { return _storeER(); }, this)), _repository(std::move(repository)),
      _visitOfStay(std::move(visitOfStay)), _record(emptyER()), _loadedRecord(emptyER())
{
}

W12ERDetailViewModel::~W12ERDetailViewModel() = default;

// Gives each key of the read table an empty text, so a blank record and a loaded one have the same
// keys.
Json W12ERDetailViewModel::emptyER()
{
    Json r = Json::object();
    for (const W12ReadKey &k : w12ReadTable())
        r[k.recordKey] = "";
    return r;
}

QString W12ERDetailViewModel::getValue(const QString &key) const { return w12Text(_record, key); }

std::optional<Enum> W12ERDetailViewModel::getItemForValue(const QString &list, const QString &code) const
{
    return ovItemForValue(_refItems.value(list), code);
}

// Accepts a code or a description and returns the code, or no value for blank or unlisted text.
// Matching is exact and case-sensitive after trimming, and it depends on the lists that
// buildRefData filled.
std::optional<QString> W12ERDetailViewModel::resolveRefValue(const QString &list, const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QList<Enum> items = _refItems.value(list);
    // Codes are tried on the whole list before any description: if "5" is one item's code and
    // another item's description, the code wins.
    for (const Enum &e : items) {
        const QString code = e.valueText().trimmed();
        if (!code.isEmpty() && code == t)
            return code;
    }
    // Among equal descriptions the first item in the list that has a code is taken.
    for (const Enum &e : items) {
        const QString description = e.description.value_or(QString()).trimmed();
        if (!description.isEmpty() && description == t && !e.valueText().isEmpty())
            return e.valueText();
    }
    return std::nullopt;
}

// A key is dirty when it differs from the loaded record, not from the previous text: changing "A"
// to "B" marks it, and typing "A" again clears the mark, so a store may then find nothing to send.
void W12ERDetailViewModel::updateField(const QString &key, const std::optional<QString> &value)
{
    std::optional<QString> v = value;
    if (v && !w12IsLongText(key))
        v = v->trimmed();
    const QString newText = v.value_or(QString());
    // An unchanged text returns without a signal, so a view that writes back what it was just
    // shown does not start a loop. No value and an empty text count as equal here.
    if (getValue(key) == newText)
        return;
    _record[json::str(key)] = json::fromOptText(v);
    if (newText == w12Text(_loadedRecord, key))
        _dirty.remove(key);
    else
        _dirty.insert(key);
    // The load and the stay check read erId rather than the record, so it has to follow an edit of
    // this field.
    if (key == u"ER")
        erId = newText;
    Q_EMIT changed();
}

// Turns a reply row into a full record in which coded fields hold codes. The choice lists must be
// loaded first; without them, no code or description could be resolved and the text would just be
// trimmed.
Json W12ERDetailViewModel::mapReadRow(const Json &row) const
{
    Json out = Json::object();
    for (const W12ReadKey &k : w12ReadTable()) {
        QString text;
        for (const char *replyKey : k.replyKeys) {
            text = json::textFormOf(row, replyKey);
            if (!text.isEmpty())
                break;
        }
        if (k.list) {
            // A code the lists lack (a retired doctor, an older clinic) is
            // kept: clearing it would change the stored visit on any edit.
            const std::optional<QString> code = resolveRefValue(QString::fromLatin1(k.list), text);
            text = code ? *code : text.trimmed();
        } else if (qstrcmp(k.recordKey, "Deleted") == 0) {
            // " ναι " becomes "ΝΑΙ", and anything else becomes empty, which buildStoreRequest
            // later sends as null.
            text = text.trimmed().toUpper() == kW12Deleted ? kW12Deleted : QString();
        }
        out[k.recordKey] = json::str(text);
    }
    return out;
}

// Gathers all the messages instead of stopping at the first, so the user sees them together; an
// empty list lets the store go on.
QStringList W12ERDetailViewModel::validateForSave() const
{
    QStringList out;
    for (const char *key : {"ERDate", "ERDoctor", "ERFamilyDoctor", "ERPerformingNPS"})
        if (getValue(QString::fromLatin1(key)).trimmed().isEmpty())
            out << QStringLiteral("Το %1 είναι υποχρεωτικό.").arg(QString::fromLatin1(key));
    static const QRegularExpression elevenDigits(QStringLiteral("^[0-9]{11}$"));
    const QString amka = getValue(QStringLiteral("ERAMKA")).trimmed();
    // Exactly eleven digits pass, so ten digits or a space in the middle fail. An empty AMKA is
    // left to the next test.
    if (!amka.isEmpty() && !elevenDigits.match(amka).hasMatch())
        out << QStringLiteral("Το ERAMKA πρέπει να έχει ακριβώς 11 ψηφία.");
    // One of the two identifiers is enough. A malformed AMKA is not empty, so it yields the digits
    // message without this one.
    if (amka.isEmpty() && getValue(QStringLiteral("ERInstanceCodeNPS")).trimmed().isEmpty())
        out << QStringLiteral("Πρέπει να συμπληρωθεί τουλάχιστον ένα από ERAMKA ή ERInstanceCodeNPS.");
    return out;
}

Json W12ERDetailViewModel::buildStoreRequest() const
{
    Json body = Json::object();
    for (const W12StoreKey &k : w12StoreTable()) {
        const QString key = QString::fromLatin1(k.key);
        const QString value = getValue(key);
        // A blank number is left out of the body altogether, not sent as "".
        if (key == u"ER") {
            if (!value.isEmpty())
                body["ER"] = json::str(value);
        } else if (key == u"Deleted") {
            body["Deleted"] = value.trimmed().toUpper() == kW12Deleted ? Json(json::str(kW12Deleted)) : Json(nullptr);
        } else if (k.list) {
            // A resolved value goes out as its code. If a loaded "77" is missing from the lists
            // and was not touched, "77" goes back unchanged; if the user typed an unlisted "78"
            // instead, the clinic is sent as null and the doctor as "".
            const std::optional<QString> code = resolveRefValue(QString::fromLatin1(k.list), value);
            if (code)
                body[k.key] = json::str(*code);
            else if (!value.trimmed().isEmpty() && value == w12Text(_loadedRecord, key))
                body[k.key] = json::str(value); // a loaded code the lists lack, not changed by the user
            else
                body[k.key] = k.nullWhenUnset ? Json(nullptr) : Json("");
        } else {
            body[k.key] = json::str(value);
        }
    }
    return body;
}

// Drops a leading exception name, so "TimeoutException: no answer" becomes "no answer". If nothing
// is left, as with "Exception:", the general failure text is used.
QString W12ERDetailViewModel::toFailureMessage(const QString &text)
{
    static const QRegularExpression kind(QStringLiteral("^[A-Za-z]*Exception:\\s*"));
    QString t = text.trimmed();
    t.remove(kind);
    return t.isEmpty() ? QStringLiteral("Η αποθήκευση απέτυχε.") : t;
}

// Returns the reason a store may not start, or an empty text. The insert lock comes first and
// blocks whatever the record holds. An existing visit that is not loaded is refused, because its
// fields would not be the stored ones; a new visit needs no load.
QString W12ERDetailViewModel::storeRefusal() const
{
    if (_insertLock.isLocked())
        return _insertLock.refusal();
    if (!isNew() && !_loaded)
        return kNotLoaded;
    return QString();
}

// Needs _bootstrap to be set, as it dereferences it. The names used here must match the list names
// in the read and store tables, otherwise resolveRefValue would search an empty list and find
// nothing.
void W12ERDetailViewModel::buildRefData()
{
    const W12Data &b = *_bootstrap;
    _refItems.insert(QStringLiteral("EROutcome"), ovWithEmptyFirst(b.erOutcome));
    _refItems.insert(QStringLiteral("YesNo"), ovWithEmptyFirst(b.yesNo));
    _refItems.insert(QStringLiteral("Deleted"),
                     QList<Enum>{Enum(QString(), json::fromText(QString())), Enum(kW12Deleted, json::fromText(kW12Deleted))});
    _refItems.insert(QStringLiteral("ERClinic"), w12LookupItems(b.clinics));
    _refItems.insert(QStringLiteral("ERDoctor"), w12LookupItems(b.staff));
    _refItems.insert(QStringLiteral("ERFamilyDoctor"), w12LookupItems(b.familyDoctors));
    _refItems.insert(QStringLiteral("ERInsurance"), w12LookupItems(b.insurances));
    _refItems.insert(QStringLiteral("ERHosp"), w12LookupItems(b.hosps));
    ++_refRevision;
}

// Load errors and load warnings are left standing, since they speak of the last load and not of a
// save.
void W12ERDetailViewModel::clearSaveMessages()
{
    _saveErrors.clear();
    _saveWarnings.clear();
    _saveInfo.clear();
    _storeSentNothing = false;
}

// Clearing _loaded makes storeRefusal block an existing visit until a load succeeds. The record is
// not emptied, so the previous texts remain.
Result<Unit> W12ERDetailViewModel::failLoad(const Error &error)
{
    _loadError = error;
    _loaded = false;
    Q_EMIT changed();
    return Result<Unit>(error);
}

QCoro::Task<Result<Unit>> W12ERDetailViewModel::_loadER()
{
    // The shared pointer goes to ovKeptAction to keep this object alive across the awaits, because
    // the lambdas below hold a plain this and the editor may close in the middle of a load.
    const std::shared_ptr<W12ERDetailViewModel> keep = weak_from_this().lock();
    std::function<QCoro::Task<Result<Unit>>()> body = [this] { return _loadERInternal(); };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failLoad(e); };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    co_return outcome;
}

// The reference data is fetched once per view model. A failed fetch leaves _bootstrap empty, so
// the next load asks again.
QCoro::Task<Result<Unit>> W12ERDetailViewModel::_loadBootstrap()
{
    if (_bootstrap)
        co_return w12Ok();
    const Result<W12Data> data = co_await _repository->getW12Data();
    if (data.isError())
        co_return Result<Unit>(data.error());
    _bootstrap = data.value();
    buildRefData();
    co_return w12Ok();
}

// The lists are loaded first because mapReadRow needs them to resolve codes. An empty erId gives a
// blank record for a new visit. A failure at any step returns before _record is touched, so a
// half-loaded visit is not shown.
QCoro::Task<Result<Unit>> W12ERDetailViewModel::_loadERInternal()
{
    const Result<Unit> boot = co_await _loadBootstrap();
    if (boot.isError())
        co_return failLoad(boot.error());
    _loadWarnings.clear();
    const QString id = erId.trimmed();
    if (!id.isEmpty()) {
        Json request{{"ER", json::str(id)}};
        const Result<W12Envelope> reply = co_await _repository->getW12Detail(request);
        if (reply.isError())
            co_return failLoad(reply.error());
        const W12Envelope &envelope = reply.value();
        // A reply that arrived can still carry errors; these count as a failed load even if rows
        // came with them.
        if (const std::optional<Error> failure = ovEnvelope::failureOf(ovEnvelope::messages(envelope.errors)))
            co_return failLoad(*failure);
        if (envelope.rows.isEmpty()) {
            // Not a blank new visit: a store would insert a second one.
            co_return failLoad(Error(FailureKind::Plain, QStringLiteral("Δεν βρέθηκε η επίσκεψη με κωδικό ER %1.").arg(id)));
        }
        _loadWarnings = ovEnvelope::messages(envelope.warnings);
        Json merged = emptyER();
        merged.update(mapReadRow(envelope.rows.first()));
        _record = merged;
        erId = getValue(QStringLiteral("ER"));
    } else {
        _record = emptyER();
    }
    // The baseline is copied once the record is final. Taken earlier, it would make updateField
    // compare with the wrong texts and buildStoreRequest misjudge which unlisted codes are
    // unchanged.
    _loadedRecord = _record;
    _dirty.clear();
    _loadError.reset();
    _loaded = true;
    // The editor now stands on a freshly loaded or blank record, so a lock left by an earlier
    // insert no longer applies.
    _insertLock.release();
    Q_EMIT changed();
    co_return w12Ok();
}

// Finds the stored visit's number in the first row, then in the "targetER" metric, then in the
// record itself. The last one serves an update whose reply names nothing; an empty result means
// that no number is known anywhere.
QString W12ERDetailViewModel::extractTargetER(const W12Envelope &envelope) const
{
    if (!envelope.rows.isEmpty()) {
        const Json &row = envelope.rows.first();
        QString id = json::textFormOf(row, "er").trimmed();
        if (id.isEmpty())
            id = json::textFormOf(row, "ER").trimmed();
        if (!id.isEmpty())
            return id;
    }
    if (const std::optional<Json> target = envelope.metrics.valueFor(QStringLiteral("targetER"))) {
        const QString id = json::textForm(*target).value_or(QString()).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return getValue(QStringLiteral("ER")).trimmed();
}

QCoro::Task<Result<Unit>> W12ERDetailViewModel::_storeER()
{
    const std::shared_ptr<W12ERDetailViewModel> keep = weak_from_this().lock();
    // The SessionScope is created here, before anything is awaited, and travels down to upsertW12,
    // so it dates from the start of the store and not from the end of the stay check.
    std::function<QCoro::Task<Result<Unit>>()> body = [this, session = SessionScope()] { return _sendStore(session); };
    // A thrown error is shown among the save errors, not as a load error, and the loaded state
    // stays as it was.
    std::function<void(const Error &)> onThrow = [this](const Error &e) {
        _saveErrors = QStringList{toFailureMessage(OVError::userText(e, QString()))};
        Q_EMIT changed();
    };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    co_return outcome;
}

// The checks that need no backend run first, then the stay check, then the send. An exit that sets
// messages emits changed afterwards, since the view learns of them by that signal.
QCoro::Task<Result<Unit>> W12ERDetailViewModel::_sendStore(SessionScope session)
{
    // Nothing changed since a save that succeeded: its message stays, rather
    // than turning into "no changes".
    if (!isNew() && _dirty.isEmpty() && storeRefusal().isEmpty() && _saveErrors.isEmpty() && !_saveInfo.isEmpty())
        co_return w12Ok();
    clearSaveMessages();
    // What an earlier save said does not stand over this one while it runs.
    Q_EMIT changed();
    if (const QString refusal = storeRefusal(); !refusal.isEmpty()) {
        _saveErrors = QStringList{refusal};
        Q_EMIT changed();
        co_return Result<Unit>(Error(FailureKind::Plain, refusal));
    }
    _loadError.reset();
    // Validation comes before the no-changes test, so an invalid record reports its faults even if
    // the user edited nothing.
    const QStringList invalid = validateForSave();
    if (!invalid.isEmpty()) {
        _saveErrors = invalid;
        Q_EMIT changed();
        co_return Result<Unit>(Error(FailureKind::Plain, invalid.join(QLatin1Char('\n'))));
    }
    if (!isNew() && _dirty.isEmpty()) {
        _saveInfo = QStringList{kNoChanges};
        _storeSentNothing = true;
        Q_EMIT changed();
        co_return w12Ok();
    }
    // Fixed before the awaits: the record and erId can change while they run, but the reply has to
    // be handled as the answer to what was sent.
    const bool wasNew = isNew();
    Json request = buildStoreRequest();
    if (const std::optional<QString> refusal = co_await stayRefusal(request)) {
        _saveErrors = QStringList{*refusal};
        Q_EMIT changed();
        co_return Result<Unit>(Error(FailureKind::Plain, *refusal));
    }
    const Result<W12Envelope> reply = co_await _repository->upsertW12(session, request);
    if (reply.isError()) {
        // An insert whose outcome is unknown may have been stored, and a second press could add
        // the visit twice. An update names its visit, so it can be repeated without a lock.
        if (wasNew)
            _insertLock.lockIfUnknown(reply.error());
        _saveErrors = QStringList{toFailureMessage(OVError::userText(reply.error(), QString()))};
        Q_EMIT changed();
        co_return Result<Unit>(reply.error());
    }
    const W12Envelope &envelope = reply.value();
    _saveErrors = ovEnvelope::messages(envelope.errors);
    _saveWarnings = ovEnvelope::messages(envelope.warnings);
    _saveInfo = ovEnvelope::messages(envelope.info);
    // Errors in a reply that arrived mean a refusal. Its warnings and information are kept beside
    // them, and the record and _dirty stay untouched, so the user can correct the fields and try
    // again.
    if (!_saveErrors.isEmpty()) {
        Q_EMIT changed();
        co_return Result<Unit>(Error(FailureKind::Plain, _saveErrors.join(QLatin1Char('\n'))));
    }
    // The backend's own information takes precedence; the standard text fills in when there is
    // none.
    if (_saveInfo.isEmpty())
        _saveInfo = QStringList{wasNew ? kInserted : kUpdated};
    const QString target = extractTargetER(envelope);
    if (!target.isEmpty()) {
        // The load reads erId, so it must be set first. The load then replaces the record with
        // what the backend now holds and clears _dirty, while the save messages survive because it
        // does not touch them. Its outcome becomes the outcome of the store.
        erId = target;
        _record["ER"] = json::str(target);
        const Result<Unit> reload = co_await _loadERInternal();
        co_return reload;
    }
    if (wasNew) {
        // Stored, but this editor cannot name it: a second press would insert it again.
        _insertLock.lock();
        _saveWarnings << kInsertedWithoutId;
    }
    // With no number there is nothing to load again, so the texts on screen become the new
    // baseline.
    _loadedRecord = _record;
    _dirty.clear();
    Q_EMIT changed();
    co_return w12Ok();
}

// Answers with no value when the store may go on, otherwise with the message to show. It compares
// the patient of the linked stay with what is known of the visit's patient.
QCoro::Task<std::optional<QString>> W12ERDetailViewModel::stayRefusal(Json request)
{
    // What is checked is what goes: the body's link and AMKA, whatever is typed meanwhile.
    const QString stay = json::textFormOf(request, "ERHosp").trimmed();
    // The backend is asked only when a stay is linked and the link or the AMKA was edited; other
    // edits cannot alter the match.
    if (stay.isEmpty() || !(_dirty.contains(QStringLiteral("ERHosp")) || _dirty.contains(QStringLiteral("ERAMKA"))))
        co_return std::nullopt;
    // A code that is not a number cannot name a stay, so it is refused without a request.
    const std::optional<qint64> stayNumber = OVVisitOfStay::codeNumber(stay);
    if (!stayNumber)
        co_return kNoSuchStay.arg(stay);
    // A lookup that fails also refuses the store, so an unanswered question does not pass for a
    // match.
    const auto failed = [&stay](const Error &why) { return kStayCheckFailed.arg(stay) + QLatin1Char('\n') + why.message(); };
    const Result<std::optional<OVVisitOfStay::Stay>> found = co_await _visitOfStay.stay(*stayNumber);
    if (found.isError())
        co_return failed(found.error());
    // The outer result says whether the lookup was answered, the inner optional whether the stay
    // exists; the line below may dereference it only after both tests.
    if (!found.value())
        co_return kNoSuchStay.arg(stay);
    const std::optional<qint64> patient = found.value()->patient;
    if (!patient)
        co_return kStayWithoutPatient.arg(stay);
    // The visit's row, when the backend has it, may name its patient; the
    // AMKA is the one this store sends.
    OVVisitOfStay::Visit visit{std::nullopt, json::textFormOf(request, "ERAMKA").trimmed()};
    // A new visit has no number, so it is judged by its AMKA alone. From a stored row just the
    // patient is taken, because its AMKA may be older than the one being sent.
    if (const std::optional<qint64> er = OVVisitOfStay::codeNumber(erId.trimmed())) {
        const Result<std::optional<OVVisitOfStay::Visit>> row = co_await _visitOfStay.visit(*er);
        if (row.isError())
            co_return failed(row.error());
        if (row.value())
            visit.patient = row.value()->patient;
    }
    const Result<OVVisitOfStay::Verdict> judged = co_await _visitOfStay.judge(*patient, std::nullopt, visit);
    if (judged.isError())
        co_return failed(judged.error());
    const OVVisitOfStay::Verdict &verdict = judged.value();
    const QString patientCode = QString::number(*patient);
    // Ours is the one verdict that leads to the final empty answer. AnotherPatient dereferences
    // the owner, so the judge has to supply one with that verdict.
    switch (verdict.kind) {
    case OVVisitOfStay::Kind::Ours:
        break;
    case OVVisitOfStay::Kind::AnotherPatient:
        co_return kStayOfAnotherPatient.arg(stay, patientCode, QString::number(*verdict.owner));
    case OVVisitOfStay::Kind::AmkasDiffer:
        co_return kStayAmkasDiffer.arg(stay, patientCode, OVVisitOfStay::amkasText(verdict));
    }
    co_return std::nullopt;
}

#include "moc_w12_er_detail_view_model.cpp"

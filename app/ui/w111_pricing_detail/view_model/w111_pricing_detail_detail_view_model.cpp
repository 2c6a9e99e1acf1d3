/*
 * Loads one pricing detail line, tracks the edits made to it and writes it back in one of four
 * modes. The load command fetches the reference data once, then the line of the held id, and lays
 * the returned row over an empty record. updateField() changes the record and notes the key as
 * dirty; a write passes validate(), then buildBody(), then the repository, and acceptWrite()
 * merges the reply. The held id, _lineLoaded, _dirtyKeys and _insertLock together decide whether a
 * write may go out and what it carries.
 */
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_detail_view_model.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "models/grid/grid_envelope.h"
#include "repositories/pricing_detail_repository.h"
#include "services/grid_body.h"
#include "ui/core/view_model/ov_kept_action.h"
#include "ui/w111_pricing_detail/view_model/w111_pricing_detail_list_view_model.h"
#include "utils/typed_number.h"
#include "utils/stack_trace.h"

namespace {

const QString kW111Yes = QStringLiteral("ΝΑΙ");

bool w111IsKeyOf(const char *const *keys, std::size_t count, const QString &key)
{
    for (std::size_t i = 0; i < count; ++i)
        if (key == QLatin1String(keys[i]))
            return true;
    return false;
}

// Matched by exact key in normalizeValue(). A key in neither this list nor the decimal one is sent
// through json::fromText.
const char *const kW111IntegerKeys[] = {"pricingDetail", "pricingDetailQuantity", "pricing", "hosp", "arbitrationCount"};
const char *const kW111DecimalKeys[] = {"pricingDetailPrice", "pricingDetailTotal", "moneyTransferTotal",
                                        "pricingTotalForPricing", "accountingDifference"};
// The numbers a user types; one that is not a number is refused before sending.
const TypedNumberField kW111TypedNumbers[] = {
    {"pricingDetailQuantity", "Ποσότητα"}, {"pricingDetailPrice", "Τιμή"}, {"pricingDetailTotal", "Σύνολο"}};

QString w111Joined(const QStringList &texts) { return texts.join(QLatin1Char('\n')); }

} // namespace

// The commands are declared before _repository and so are built first; that works because their
// lambdas touch the members only when run. Save passes an empty mode, which _writeBody() resolves
// to INSERT or UPDATE at that moment.
W111PricingDetailDetailViewModel::W111PricingDetailDetailViewModel(std::shared_ptr<PricingDetailRepository> repository,
                                                                   QObject *parent)
    : QObject(parent), loadPricingDetail(new Command0<Unit>([this] { return _load(); }, this)),
      savePricingDetail(new Command0<Unit>([this] { return _write(QString()); }, this)),
      softDeletePricingDetail(new Command0<Unit>([this] { return _write(QStringLiteral("SOFT_DELETE")); }, this)),
      restorePricingDetail(new Command0<Unit>([this] { return _write(QStringLiteral("UNDO_SOFT_DELETE")); }, this)),
      _repository(std::move(repository)), _record(emptyRecord())
{
}

W111PricingDetailDetailViewModel::~W111PricingDetailDetailViewModel() = default;

const QStringList &W111PricingDetailDetailViewModel::recordKeys()
{
    static const QStringList keys{
        "pricingDetail", "pricingDetailDate", "pricingDetailRecipient", "pricingDetailRecipientName",
        "pricingDetailRealRecipient", "pricingDetailRealRecipientName", "pricingDetailOperator",
        "pricingDetailOperatorName", "pricingDetailMailer", "pricingDetailMailerName", "pricingDetailStatus",
        "pricingDetailStatusDescription", "pricingDetailNotValid", "pricingDetailNotValidDescription",
        "pricingDetailTypeOfPay", "pricingDetailTypeOfPayDescription", "pricingDetailPriceCategory",
        "pricingDetailPriceCategoryDescription", "pricingDetailMedicalAction", "pricingDetailMedicalActionDescription",
        "pricingDetailQuantity", "pricingDetailPrice", "pricingDetailTotal", "pricingDetailReceiptNo",
        "pricingDetailRecipientReceiptNo", "pricingDetailCollectionDate", "pricingDetailComments",
        "pricingDetailService", "pricingDetailServiceDescription", "pricing", "pricingDate", "hosp", "hospNpsCode",
        "hospPatient", "hospPatientName", "hospInsurance", "hospInsuranceName", "hospAttendingDoctor",
        "hospAttendingDoctorName", "hospSecondAttendingDoctor", "hospSecondAttendingDoctorName", "hospFamilyDoctor",
        "hospFamilyDoctorName", "pricingClinic", "pricingClinicName", "pricingErPatientName", "arbitrationCount",
        "arbitrationOutcome", "arbitrationOutcomeDescription", "moneyTransferTotal", "pricingTotalForPricing",
        "accountingDifference", "deleted"};
    return keys;
}

// Decides which fields are editable, what an INSERT carries and which dirty keys an UPDATE sends.
// pricingDetail is absent on purpose of the body's layout: buildBody() adds the id itself for
// every mode but INSERT.
const QStringList &W111PricingDetailDetailViewModel::writableKeys()
{
    static const QStringList keys{
        "pricingDetailDate", "hospNpsCode", "pricingDetailRecipient", "pricingDetailRecipientName",
        "pricingDetailRealRecipient", "pricingDetailRealRecipientName", "pricingDetailService",
        "pricingDetailServiceDescription", "pricingDetailStatus", "pricingDetailStatusDescription",
        "pricingDetailNotValid", "pricingDetailNotValidDescription", "pricingDetailTypeOfPay",
        "pricingDetailTypeOfPayDescription", "pricingDetailPriceCategory", "pricingDetailPriceCategoryDescription",
        "pricingDetailPrice", "pricingDetailTotal", "pricingDetailQuantity", "pricingDetailMailer",
        "pricingDetailReceiptNo", "pricingDetailRecipientReceiptNo", "pricingDetailCollectionDate",
        "pricingDetailComments", "pricing", "hosp"};
    return keys;
}

// Checked for INSERT only, in this order, so the first blank key is the one named in the refusal.
const QStringList &W111PricingDetailDetailViewModel::requiredKeys()
{
    static const QStringList keys{"hospNpsCode",        "pricingDetailRecipient", "pricingDetailTypeOfPay",
                                  "pricingDetailPriceCategory", "pricingDetailTotal", "pricingDetailQuantity"};
    return keys;
}

// Gives each known key an empty text, so a row that omits a key cannot leave the previous line's
// value behind when it is laid over this record.
Json W111PricingDetailDetailViewModel::emptyRecord()
{
    Json record = Json::object();
    for (const QString &key : recordKeys())
        record[json::str(key)] = "";
    return record;
}

QString W111PricingDetailDetailViewModel::getValue(const QString &key) const
{
    return json::textFormOf(_record, json::str(key));
}

bool W111PricingDetailDetailViewModel::isFieldEditable(const QString &key) const { return writableKeys().contains(key); }

bool W111PricingDetailDetailViewModel::isExistingRecord() const { return !heldId().isEmpty(); }

bool W111PricingDetailDetailViewModel::isDeleted() const { return getValue(QStringLiteral("deleted")).trimmed() == kW111Yes; }

bool W111PricingDetailDetailViewModel::isBusy() const
{
    return loadPricingDetail->running() || savePricingDetail->running() || softDeletePricingDetail->running()
           || restorePricingDetail->running();
}

// A missing value is stored as empty text. The key need not be writable: such a key can become
// dirty, but validate() and buildBody() filter it out of an UPDATE.
void W111PricingDetailDetailViewModel::updateField(const QString &key, const std::optional<QString> &value)
{
    const QString text = value.value_or(QString());
    const Json *held = json::find(_record, json::str(key));
    // Setting the text already held is no edit: it neither marks the key nor emits changed().
    if (held && json::textForm(*held).value_or(QString()) == text)
        return;
    _record[json::str(key)] = json::str(text);
    // Dirty means touched, not different from the loaded value: going from 5 to 6 and back to 5
    // leaves the key here, and the next UPDATE sends 5.
    if (!_dirtyKeys.contains(key))
        _dirtyKeys.append(key);
    if (key == u"pricingDetail" && text.trimmed() != heldId()) {
        // Another line: it is written only once it has been read.
        pricingDetailId = text;
        _lineLoaded = false;
    }
    Q_EMIT changed();
}

Json W111PricingDetailDetailViewModel::normalizeValue(const QString &key, const QString &text)
{
    // Of the integer keys, only pricingDetailQuantity is also a typed number, so only its text
    // goes through typedNumberAsSent first.
    if (w111IsKeyOf(kW111IntegerKeys, std::size(kW111IntegerKeys), key))
        return gridbody::integerOrText(isTypedNumberKey(key) ? typedNumberAsSent(text) : text);
    if (w111IsKeyOf(kW111DecimalKeys, std::size(kW111DecimalKeys), key)) {
        // A text that realNumber rejects by throwing is sent as text instead, so building a body
        // does not fail on it. The typed fields have already been checked by validate() in a
        // normal write.
        try {
            return gridbody::realNumber(key, text);
        } catch (...) {
            return json::fromText(text);
        }
    }
    return json::fromText(text);
}

bool W111PricingDetailDetailViewModel::isTypedNumberKey(const QString &key)
{
    // The leading :: selects the free function; without it the lookup would stop at this member,
    // which takes one argument.
    return ::isTypedNumberKey(kW111TypedNumbers, key);
}

// Returns the first refusal found, so the order of the checks is also the order of the messages.
// _writeBody() compares the result with kNoChangesText and kNoIdText, so those two must be
// returned unchanged.
std::optional<QString> W111PricingDetailDetailViewModel::validate(const QString &mode) const
{
    const QString id = heldId();
    // The lock stops only INSERT and UPDATE; a delete or restore is still judged by the id checks
    // below.
    if (_insertLock.isLocked() && (mode == u"INSERT" || mode == u"UPDATE"))
        return _insertLock.refusal();
    // Applies to every mode: with an id held but its line unread, the record on screen may belong
    // to another line or be empty.
    if (!id.isEmpty() && !_lineLoaded)
        return QStringLiteral("Η εγγραφή με pricingDetail %1 δεν έχει φορτωθεί· πατήστε «Επαναφόρτωση».").arg(id);
    QStringList sent;
    if (mode == u"INSERT") {
        for (const QString &key : requiredKeys())
            if (getValue(key).trimmed().isEmpty())
                return QStringLiteral("Το πεδίο %1 είναι υποχρεωτικό για νέα εγγραφή.").arg(key);
        sent = writableKeys();
    } else {
        if (id.isEmpty())
            return kNoIdForUpdateText;
        // A delete or restore sends no fields, so a loaded id is enough and unsaved edits are not
        // examined.
        if (mode != u"UPDATE")
            return std::nullopt;
        // Only writable dirty keys count: an editor whose sole dirty key is pricingDetail has
        // nothing to save.
        for (const QString &key : _dirtyKeys)
            if (writableKeys().contains(key))
                sent << key;
        if (sent.isEmpty())
            return kNoChangesText;
    }
    // A key that is not being sent yields nullopt, so a number the user did not touch is not
    // offered for checking in an UPDATE.
    return typedNumberRefusal(kW111TypedNumbers, [this, &sent](const QString &key) {
        return sent.contains(key) ? std::optional(getValue(key)) : std::nullopt;
    });
}

Json W111PricingDetailDetailViewModel::buildBody(const QString &mode) const
{
    Json body = Json::object();
    body["mode"] = json::str(mode);
    if (mode == u"INSERT") {
        for (const QString &key : writableKeys()) {
            const Json *v = json::find(_record, json::str(key));
            // An INSERT leaves out null and blank values, so an unfilled optional field is absent
            // from the body.
            if (!v || v->is_null())
                continue;
            const QString text = json::textForm(*v).value_or(QString());
            if (v->is_string() && text.trimmed().isEmpty())
                continue;
            body[json::str(key)] = normalizeValue(key, text);
        }
        return body;
    }
    body["pricingDetail"] = gridbody::integerOrText(heldId());
    // Unlike INSERT, blank values are kept here: a field the user emptied has to reach the server
    // as a change.
    if (mode == u"UPDATE")
        for (const QString &key : _dirtyKeys)
            if (writableKeys().contains(key))
                body[json::str(key)] = normalizeValue(key, getValue(key));
    return body;
}

// The names given here are the keys getItems() and getItemForValue() look up, so a renamed list
// must be renamed at its users too.
void W111PricingDetailDetailViewModel::buildReferenceData(const W111Data &data)
{
    for (const char *name : {"PricingStatus", "YesNo", "TypeOfPay", "PriceCategory", "MedicalAction",
                             "ArbitrationDetailOutcome"})
        _refData.insert(QLatin1String(name), ovEmptyThen(data.enums.value(QLatin1String(name))));
    _refData.insert(QStringLiteral("Staff"), ovGridLookupItems(data.staff));
    _refData.insert(QStringLiteral("Doctors"), ovGridLookupItems(data.doctors));
    _refData.insert(QStringLiteral("Insurances"), ovGridLookupItems(data.insurances));
    _refData.insert(QStringLiteral("Clinics"), ovGridLookupItems(data.clinics));
    _refData.insert(QStringLiteral("Mailers"), ovGridLookupItems(data.mailers));
}

// Leaves the record, the dirty keys and _lineLoaded alone. After a failed reload of a loaded line,
// only the error is shown and the line can still be edited and saved; the second message appears
// only when the held line has not been loaded.
Result<Unit> W111PricingDetailDetailViewModel::failLoad(const Error &error)
{
    _loadErrors = QStringList{OVError::userText(error)};
    const QString id = heldId();
    if (!id.isEmpty() && !_lineLoaded)
        _loadErrors << QStringLiteral("Η εγγραφή με pricingDetail %1 δεν φορτώθηκε.").arg(id);
    _lastStackTrace = error.stackTrace();
    Q_EMIT changed();
    return Result<Unit>(error);
}

// Keeps the record and the dirty keys, so the same edits can be sent again. The text shown may
// differ from the message inside the returned error.
Result<Unit> W111PricingDetailDetailViewModel::failWrite(const QString &text, const Error &error)
{
    _saveErrors = QStringList{text};
    _lastStackTrace = error.stackTrace();
    Q_EMIT changed();
    return Result<Unit>(error);
}

void W111PricingDetailDetailViewModel::clearSaveMessages()
{
    _saveErrors.clear();
    _saveWarnings.clear();
    _saveInfo.clear();
}

QCoro::Task<Result<Unit>> W111PricingDetailDetailViewModel::_loadReferenceData()
{
    // Only a success is cached: after a failure _w111Data stays empty and the next load asks
    // again.
    if (_w111Data)
        co_return Result<Unit>(Ok<Unit>{});
    Result<W111Data> data = co_await _repository->getW111Data();
    if (data.isError())
        co_return Result<Unit>(data.error());
    _w111Data = data.value();
    buildReferenceData(*_w111Data);
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Unit>> W111PricingDetailDetailViewModel::_load()
{
    // Holds the view model alive while the command is suspended. weak_from_this().lock() gives
    // null where no shared_ptr owns the object, whereas shared_from_this() would throw.
    auto keep = weak_from_this().lock();
    std::function<QCoro::Task<Result<Unit>>()> body = [this] { return _loadBody(); };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failLoad(e); };
    Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, std::move(body), std::move(onThrow));
    co_return outcome;
}

QCoro::Task<Result<Unit>> W111PricingDetailDetailViewModel::_loadBody()
{
    Result<Unit> reference = co_await _loadReferenceData();
    // Leaves before the old messages are cleared and before the line is requested, so a reference
    // data failure does not disturb the record.
    if (reference.isError())
        co_return failLoad(reference.error());
    _loadErrors.clear();
    _loadWarnings.clear();
    _loadInfo.clear();
    clearSaveMessages();
    const QString id = heldId();
    // No id means a new line: the form is emptied, edits are dropped and the insert lock is
    // lifted, so this editor may insert again.
    if (id.isEmpty()) {
        _record = emptyRecord();
        _dirtyKeys.clear();
        _insertLock.release();
        Q_EMIT changed();
        co_return Result<Unit>(Ok<Unit>{});
    }
    Json request = Json::object();
    request["pricingDetail"] = gridbody::integerOrText(id);
    Result<PricingDetailResponse> reply = co_await _repository->getPricingDetail(request);
    // The record and dirty keys are replaced only after this point, so a failed request does not
    // cost the user the edits.
    if (reply.isError())
        co_return failLoad(reply.error());
    const PricingDetailResponse &page = reply.value();
    _loadErrors = page.errors;
    _loadWarnings = page.warnings;
    _loadInfo = page.info;
    _dirtyKeys.clear();
    _record = emptyRecord();
    if (page.rows.isEmpty()) {
        // Still the line it was opened for: never a new-line form.
        _record["pricingDetail"] = json::str(id);
        // With the id kept and this false, validate() refuses all four modes until a later load
        // finds the line.
        _lineLoaded = false;
        _loadErrors << QStringLiteral("Δεν βρέθηκε εγγραφή με pricingDetail %1.").arg(id);
    } else {
        const Json row = W111PricingDetailListViewModel::normalizeRow(page.rows.first());
        // Row values win over the empty defaults, and keys outside recordKeys() are kept as well.
        for (const auto &[key, value] : row.items())
            _record[key] = value;
        // The id in the row becomes the held one, so later writes use the server's form of it. A
        // row without an id falls back to the id that was asked for.
        const QString loadedId = getValue(QStringLiteral("pricingDetail")).trimmed();
        if (!loadedId.isEmpty())
            pricingDetailId = loadedId;
        else
            _record["pricingDetail"] = json::str(id);
        // A returned row counts as loaded even if the reply also carried errors, which stay in
        // _loadErrors.
        _lineLoaded = true;
        _insertLock.release();
    }
    _lastStackTrace.reset();
    Q_EMIT changed();
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Unit>> W111PricingDetailDetailViewModel::_write(QString mode)
{
    auto keep = weak_from_this().lock();
    // SessionScope is constructed here, as the command starts, and handed through to the
    // repository, so the write is tied to the session it began in. Both captures are passed by
    // value and so live on in _writeBody()'s frame.
    std::function<QCoro::Task<Result<Unit>>()> body = [this, mode, session = SessionScope()] { return _writeBody(session, mode); };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failWrite(OVError::userText(e), e); };
    Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, std::move(body), std::move(onThrow));
    co_return outcome;
}

QCoro::Task<Result<Unit>> W111PricingDetailDetailViewModel::_writeBody(SessionScope session, QString mode)
{
    // Resolved from the held id, not from the record: an id gives UPDATE, none gives INSERT.
    if (mode.isEmpty())
        mode = isExistingRecord() ? QStringLiteral("UPDATE") : QStringLiteral("INSERT");
    // Nothing changed since a write that succeeded: its message stays, rather
    // than turning into a "no changes" failure.
    if (validate(mode) == kNoChangesText && _saveErrors.isEmpty() && !_saveInfo.isEmpty())
        co_return Result<Unit>(Ok<Unit>{});
    clearSaveMessages();
    // What an earlier write said does not stand over this one while it runs.
    Q_EMIT changed();
    // Validated again after the messages are cleared; nothing is sent unless this passes.
    if (const std::optional<QString> refusal = validate(mode)) {
        if (*refusal != kNoIdText)
            co_return failWrite(*refusal, Error(FailureKind::Format, *refusal, std::nullopt, currentStackTrace()));
        // Not an error of the user's: why this editor no longer saves.
        _saveInfo = QStringList{kNoIdText};
        Q_EMIT changed();
        co_return Result<Unit>(Error(FailureKind::Format, kNoIdText));
    }
    const Json body = buildBody(mode);
    Result<PricingDetailResponse> reply = co_await _repository->upsertPricingDetail(session, body);
    if (reply.isError()) {
        // Repeating an UPDATE writes the same line again, but repeating an INSERT could add a
        // second one, so only an INSERT's error is passed to the lock.
        if (mode == u"INSERT")
            _insertLock.lockIfUnknown(reply.error());
        co_return failWrite(OVError::userText(reply.error(), ovWriteActOf(mode)), reply.error());
    }
    _saveErrors = reply.value().errors;
    _saveWarnings = reply.value().warnings;
    _saveInfo = reply.value().info;
    // A reply can arrive without a transport error and still carry errors. acceptWrite() is then
    // skipped, which leaves the record and _dirtyKeys as they were.
    if (!_saveErrors.isEmpty()) {
        // Refused: what was typed stays, and stays to be written.
        Q_EMIT changed();
        co_return Result<Unit>(Error(FailureKind::Format, w111Joined(_saveErrors)));
    }
    acceptWrite(mode, reply.value());
    Q_EMIT changed();
    co_return Result<Unit>(Ok<Unit>{});
}

void W111PricingDetailDetailViewModel::acceptWrite(const QString &mode, const PricingDetailResponse &reply)
{
    // Only the write that sent the fields stored them: after a delete or a
    // restore an edit on screen stays as typed, still to be saved.
    const bool sentFields = ovWriteActOf(mode) == OVWriteAct::Save;
    // A reply without rows leaves the record's values as typed; the id and messages are still
    // settled below.
    if (!reply.rows.isEmpty()) {
        const Json row = W111PricingDetailListViewModel::normalizeRow(reply.rows.first());
        Json next = emptyRecord();
        for (const auto &[key, value] : _record.items())
            next[key] = value;
        // Layers are applied from weakest to strongest: empty defaults, the record on screen, then
        // the row. After SOFT_DELETE with edited comments, the row's deleted value is taken while
        // the typed comments stay, because their key is dirty.
        for (const auto &[key, value] : row.items())
            if (sentFields || !_dirtyKeys.contains(json::qs(key)))
                next[key] = value;
        _record = std::move(next);
    }
    // The row's id comes first; the metrics entry is used only when there is no row or its id is
    // blank.
    QString id = reply.rows.isEmpty() ? QString() : json::textFormOf(reply.rows.first(), "pricingDetail").trimmed();
    if (id.isEmpty())
        id = reply.metrics.value(QStringLiteral("pricingDetail")).trimmed();
    // Only an INSERT may take its id from the reply; the other modes stay on the line the editor
    // already holds.
    if (mode != u"INSERT")
        id = heldId();
    // The default text stands in only when the server sent none. _saveInfo must not stay empty
    // here, since _writeBody() relies on it to recognise a repeated save after a success.
    if (_saveInfo.isEmpty())
        _saveInfo = QStringList{kSavedText};
    if (id.isEmpty()) {
        // Accepted, but without an id nothing ties this editor to the new
        // line: a second save would insert it again.
        _saveInfo << kNoIdText;
        _insertLock.lock();
    } else {
        // From here the editor holds an existing line: after an INSERT that returned 1204, the
        // next save is an UPDATE of 1204.
        pricingDetailId = id;
        _record["pricingDetail"] = json::str(id);
        _lineLoaded = true;
    }
    // Must follow the merge above, which reads _dirtyKeys.
    if (sentFields)
        _dirtyKeys.clear();
    _lastStackTrace.reset();
}

#include "moc_w111_pricing_detail_detail_view_model.cpp"

/*
 * Holds one mailer log entry for a form that either creates an entry or maintains an existing one.
 * The entry lives in _record as typed, beside _baseline, the state last read or prepared; in
 * update mode _dirty names the fields whose trimmed texts differ between the two. Commands run the
 * coroutines: loading fetches the reference lists once and then the entry, while a write
 * validates, sends a request, takes the reply's messages and reads the entry again. Errors are
 * kept for the view, and changed() tells it to redraw.
 */
#include "ui/w57_mailer_log/view_model/w57_mailer_log_detail_view_model.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "repositories/mailer_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QDateTime>

namespace {

// The one text that means "deleted" here: it is compared with the trimmed field, offered as a
// choice and sent in requests.
const QString kW57Yes = QStringLiteral("ΝΑΙ");

// A value's text: null or absent as "".
QString w57TextOf(const Json &record, const QString &key)
{
    return json::textFormOf(record, key.toStdString());
}

// The bootstrap's list as received, a blank choice first unless one has an
// empty value already.
QList<Enum> w57DetailDeletedList() { return {Enum(QString(), std::nullopt), Enum(kW57Yes, json::fromText(kW57Yes))}; }

// The success value shared by the coroutines below.
Result<Unit> w57Done() { return Result<Unit>(Ok<Unit>{}); }

// What failed, when nothing more is known of why.
QString w57FailedText(OVWriteAct act)
{
    switch (act) {
    case OVWriteAct::Delete:
        return QStringLiteral("Η διαγραφή απέτυχε.");
    case OVWriteAct::Restore:
        return QStringLiteral("Η επαναφορά απέτυχε.");
    case OVWriteAct::Save:
        break;
    }
    // Save leaves the switch to share this return, which also gives the function a result after
    // the switch.
    return QStringLiteral("Η αποθήκευση απέτυχε.");
}

} // namespace

// Nothing is loaded here. The commands are children of this object and call back into it, and
// record and baseline start from the same empty entry, so there is no difference between them.
W57MailerLogDetailViewModel::W57MailerLogDetailViewModel(std::shared_ptr<MailerRepository> repository, QObject *parent)
    : QObject(parent), initializeCreate(new Command0<Unit>([this] { return _initializeCreate(); }, this)),
      loadMailer(new Command0<Unit>([this] { return _loadMailer(); }, this)),
      saveMailer(new Command0<Unit>([this] { return _saveMailer(); }, this)),
      softDeleteMailer(new Command0<Unit>([this] { return _setDeletedState(true); }, this)),
      restoreMailer(new Command0<Unit>([this] { return _setDeletedState(false); }, this)),
      _repository(std::move(repository)), _record(_emptyMailer()), _baseline(_emptyMailer())
{
}

W57MailerLogDetailViewModel::~W57MailerLogDetailViewModel() = default;

// Besides pairing keys with labels, this list is the template for _emptyMailer(): a key added here
// also appears in every blank record.
const QList<QPair<QString, QString>> &W57MailerLogDetailViewModel::fieldLabels()
{
    static const QList<QPair<QString, QString>> labels{
        {"mailer", "Mailer"},
        {"subject", "Θέμα"},
        {"fromAddress", "Από"},
        {"toAddress", "Προς"},
        {"cc", "Κοινοποίηση"},
        {"bcc", "Κρυφή κοινοποίηση"},
        {"blocked", "Μπλοκαρισμένο"},
        {"body", "Σώμα"},
        {"bodyFullBytes", "Συνολικά bytes σώματος"},
        {"bodyReturnedBytes", "Επιστρεφόμενα bytes σώματος"},
        {"bodyIsComplete", "Το σώμα είναι πλήρες"},
        {"payloadIsComplete", "Το payload είναι πλήρες"},
        {"attachmentLink", "Σύνδεσμος συνημμένου"},
        {"staffCalledBy", "Χρήστης κλήσης"},
        {"staffCalledByName", "Όνομα χρήστη κλήσης"},
        {"displayName", "Όνομα εμφάνισης"},
        {"mailerTable", "Πίνακας Mailer"},
        {"spreadsheetName", "Όνομα spreadsheet"},
        {"mailerPk", "Mailer PK"},
        {"functionCalledBy", "Συνάρτηση κλήσης"},
        {"noReply", "Χωρίς απάντηση"},
        {"noReplyDescription", "Περιγραφή χωρίς απάντηση"},
        {"replyToName", "Όνομα απάντησης προς"},
        {"replyTo", "Απάντηση προς"},
        {"mailerType", "Τύπος Mailer"},
        {"mailerTypeDescription", "Περιγραφή τύπου Mailer"},
        {"daemon", "Daemon"},
        {"sendDate", "Ημερομηνία αποστολής"},
        {"sendDateTime", "Ημερομηνία και ώρα αποστολής"},
        {"created", "Δημιουργία"},
        {"modified", "Τροποποίηση"},
        {"sendSuccess", "Επιτυχία αποστολής"},
        {"sendSuccessDescription", "Περιγραφή επιτυχίας αποστολής"},
        {"errorText", "Κείμενο σφάλματος"},
        {"operator", "Χειριστής ID"},
        {"operatorName", "Χειριστής"},
        {"retryCounter", "Μετρητής επανάληψης"},
        {"retryLimit", "Όριο επανάληψης"},
        {"sentTimes", "Πλήθος αποστολών"},
        {"comments", "Σχόλια"},
        {"deleted", "Διαγραμμένο"},
    };
    return labels;
}

// The fields that can be typed for a new entry, and the only ones a create request may carry.
// Fields such as mailer, created, modified and operator are left out, so they are read-only even
// in create mode.
const QStringList &W57MailerLogDetailViewModel::createKeys()
{
    static const QStringList keys{"subject",      "fromAddress",      "toAddress",   "cc",
                                  "bcc",          "blocked",          "body",        "attachmentLink",
                                  "staffCalledBy", "staffCalledByName", "displayName", "mailerTable",
                                  "spreadsheetName", "mailerPk",       "functionCalledBy", "noReply",
                                  "noReplyDescription", "replyToName", "replyTo",     "mailerType",
                                  "mailerTypeDescription", "daemon",  "sendDate",    "sendDateTime",
                                  "sendSuccess",  "sendSuccessDescription", "errorText", "retryCounter",
                                  "retryLimit",   "sentTimes",        "comments",    "deleted"};
    return keys;
}

// The fields that can be changed on an existing entry. Their order is also the order in which
// dirtyKeys() lists the edits; subject, addresses and body are not among them.
const QStringList &W57MailerLogDetailViewModel::updateKeys()
{
    static const QStringList keys{"sendDate",  "sendDateTime", "sendSuccess", "sendSuccessDescription", "errorText",
                                  "retryCounter", "retryLimit", "sentTimes",  "comments",               "deleted"};
    return keys;
}

Json W57MailerLogDetailViewModel::_emptyMailer()
{
    Json record = Json::object();
    // Only "deleted" starts as null, the same value updateField() stores for an entry that is not
    // deleted; the others start as empty text.
    for (const auto &[key, label] : fieldLabels())
        record[key.toStdString()] = key == u"deleted" ? Json(nullptr) : Json("");
    return record;
}

// True while any of the five commands runs, loads and writes alike.
bool W57MailerLogDetailViewModel::isBusy() const
{
    return initializeCreate->running() || loadMailer->running() || saveMailer->running() || softDeleteMailer->running()
           || restoreMailer->running();
}

QString W57MailerLogDetailViewModel::getValue(const QString &key) const { return w57TextOf(_record, key); }

bool W57MailerLogDetailViewModel::isEditable(const QString &key) const
{
    return _createMode ? createKeys().contains(key) : updateKeys().contains(key);
}

bool W57MailerLogDetailViewModel::isRequired(const QString &key) const
{
    // Marks only the fields a new entry needs unconditionally. The either-or groups, such as
    // toAddress, cc and bcc, are checked in _validateCreate() and carry no mark, because none of
    // them is required by itself.
    return _createMode && (key == u"fromAddress" || key == u"daemon" || key == u"sendDateTime" || key == u"sentTimes");
}

bool W57MailerLogDetailViewModel::isDeleted() const { return getValue(QStringLiteral("deleted")).trimmed() == kW57Yes; }

QStringList W57MailerLogDetailViewModel::dirtyKeys() const
{
    // Walking updateKeys() instead of the set gives a stable order, since a QSet has none, and
    // drops a dirty key that an update may not send.
    QStringList out;
    for (const QString &key : updateKeys())
        if (_dirty.contains(key))
            out << key;
    return out;
}

// Takes one edit from the form, stores it and works out again whether the field counts as changed.
void W57MailerLogDetailViewModel::updateField(const QString &key, const Json &value)
{
    const QString text = json::textForm(value).value_or(QString());
    // Held as typed, so that the field is never handed back a trimmed text
    // while the user types; what is sent is trimmed.
    Json next;
    // The deleted field has two states only: the trimmed yes text is stored as such, and anything
    // else, the blank choice included, becomes null.
    if (key == u"deleted")
        next = text.trimmed() == kW57Yes ? json::fromText(kW57Yes) : Json(nullptr);
    else
        next = json::fromText(text);
    const QString nextText = json::textForm(next).value_or(QString());
    // Compared untrimmed, so a typed space is still stored. An unchanged text returns without
    // changed(), which keeps a form that writes back what it was shown from causing another round
    // of refreshes.
    if (getValue(key) == nextText)
        return;
    _record[key.toStdString()] = next;
    if (!_createMode) {
        // Spaces around a value do not make it an edit. With "3" in the baseline, "3 " leaves the
        // field unmarked, "4" marks it, and typing "3" again removes the mark. Create mode skips
        // this, as a create request is built from the whole record.
        if (w57TextOf(_baseline, key).trimmed() == nextText.trimmed())
            _dirty.remove(key);
        else
            _dirty.insert(key);
    }
    Q_EMIT changed();
}

std::optional<QString> W57MailerLogDetailViewModel::_validate() const
{
    return _createMode ? _validateCreate() : _validateUpdate();
}

std::optional<QString> W57MailerLogDetailViewModel::_validateUpdate() const
{
    // An update is addressed by its mailer id, so a record without one is refused before a request
    // is built. _setDeletedState() relies on this check too.
    if (getValue(QStringLiteral("mailer")).trimmed().isEmpty())
        return QStringLiteral("Η συντήρηση W57 απαιτεί υπάρχον mailer.");
    return std::nullopt;
}

std::optional<QString> W57MailerLogDetailViewModel::_validateCreate() const
{
    // Blank means empty after trimming, so a field holding only spaces is refused. The checks stop
    // at the first failure, which makes their order the order in which the user meets the
    // messages.
    auto empty = [this](const char *key) { return getValue(QString::fromLatin1(key)).trimmed().isEmpty(); };
    if (empty("fromAddress"))
        return QStringLiteral("Το πεδίο fromAddress είναι υποχρεωτικό.");
    if (empty("toAddress") && empty("cc") && empty("bcc"))
        return QStringLiteral("Απαιτείται τουλάχιστον ένα από τα toAddress / cc / bcc.");
    if (empty("mailerType") && empty("mailerTypeDescription"))
        return QStringLiteral("Το mailerType ή το mailerTypeDescription είναι υποχρεωτικό.");
    if (empty("daemon"))
        return QStringLiteral("Το πεδίο daemon είναι υποχρεωτικό.");
    if (empty("sendDateTime"))
        return QStringLiteral("Το πεδίο sendDateTime είναι υποχρεωτικό.");
    if (empty("sendSuccess") && empty("sendSuccessDescription"))
        return QStringLiteral("Το sendSuccess ή το sendSuccessDescription είναι υποχρεωτικό.");
    bool whole = false;
    // The conversion clears the flag for an empty text, a fraction or one out of range. So " 2 "
    // passes, while "", "1.5" and "0" are all refused with the same message.
    const qlonglong sent = getValue(QStringLiteral("sentTimes")).trimmed().toLongLong(&whole);
    if (!whole || sent < 1)
        return QStringLiteral("Το sentTimes είναι υποχρεωτικό και πρέπει να είναι >= 1.");
    return std::nullopt;
}

// Makes a row that was read the current entry and leaves create mode. With keepEdits, unsaved
// edits are laid over the new values; otherwise they are discarded.
void W57MailerLogDetailViewModel::showEntry(const Json &row, bool keepEdits)
{
    // Starting from the empty entry gives keys the row lacks a blank value. A row that is not an
    // object therefore shows as an empty entry.
    Json record = _emptyMailer();
    if (row.is_object())
        for (const auto &[key, value] : row.items())
            record[key] = json::str(json::textForm(value).value_or(QString()).trimmed());
    _baseline = record;
    QSet<QString> dirty;
    // This must read _createMode before it is reset below: what was typed into a new entry is not
    // carried over to a row that was read.
    if (keepEdits && !_createMode)
        for (const QString &key : std::as_const(_dirty)) {
            // The write itself set whether the entry is deleted: the read says what it is now.
            if (key == u"deleted")
                continue;
            const std::string name = key.toStdString();
            record[name] = _record[name];
            // Dirtiness is judged against the fresh baseline. If the field held "2", the user
            // typed "3" and the server now also says "3", there is nothing left to send for it.
            if (w57TextOf(record, key).trimmed() != w57TextOf(_baseline, key).trimmed())
                dirty.insert(key);
        }
    _record = record;
    _dirty = dirty;
    _createMode = false;
    // An entry has now been read, so the block on a repeated insert no longer applies.
    _insertLock.release();
    // getValue() reads _record, so the id can be taken only after the new record is in place.
    mailerId = getValue(QStringLiteral("mailer")).trimmed();
    _lastError.reset();
    _loadError.reset();
    Q_EMIT changed();
}

Json W57MailerLogDetailViewModel::_buildCreateRequest() const
{
    Json body = Json::object();
    for (const QString &key : createKeys()) {
        const QString text = getValue(key).trimmed();
        // Blank fields are left out of the request instead of being sent as empty text, and
        // "deleted" goes in only when it is set.
        if (key == u"deleted" ? text == kW57Yes : !text.isEmpty())
            body[key.toStdString()] = json::str(text);
    }
    return body;
}

Json W57MailerLogDetailViewModel::_buildUpdateRequest() const
{
    // Sends the id and the dirty fields alone. A field emptied by the user is still sent, as empty
    // text, so that its old value can be cleared.
    Json body = Json::object();
    const Json *mailer = json::find(_record, "mailer");
    body["mailer"] = mailer ? *mailer : Json("");
    for (const QString &key : dirtyKeys()) {
        // Three cases: set now sends the yes text; set in the baseline but cleared now sends an
        // explicit null; set in neither sends nothing. The null matters, because leaving the key
        // out would not say that the flag was cleared.
        if (key == u"deleted") {
            if (isDeleted())
                body["deleted"] = json::str(kW57Yes);
            else if (w57TextOf(_baseline, key).trimmed() == kW57Yes)
                body["deleted"] = nullptr;
            continue;
        }
        body[key.toStdString()] = json::str(getValue(key).trimmed());
    }
    return body;
}

// Common end of a failed command: the error is stored before changed(), so the view finds it when
// it refreshes.
Result<Unit> W57MailerLogDetailViewModel::fail(const Error &error)
{
    _lastError = error;
    Q_EMIT changed();
    return Result<Unit>(error);
}

Result<Unit> W57MailerLogDetailViewModel::failLoad(const Error &error)
{
    // Kept apart from _lastError, which fail() also sets for writes, so a failed load can be told
    // from a failed save.
    _loadError = error;
    return fail(error);
}

Result<Unit> W57MailerLogDetailViewModel::failWrite(const QString &text, const Error &error)
{
    // Puts the user's text among the save messages, replacing earlier errors, while the error
    // itself goes on to the command's result.
    _saveErrors = QStringList{text};
    return fail(error);
}

// Turns a write's reply into messages. An empty optional means the write succeeded and the caller
// goes on; otherwise it holds the failed result to return.
std::optional<Result<Unit>> W57MailerLogDetailViewModel::takeWriteReply(const Result<W57Envelope> &reply,
                                                                          const QString &doneText, OVWriteAct act)
{
    if (reply.isError())
        return failWrite(OVError::userText(reply.error(), act, w57FailedText(act)), reply.error());
    _saveErrors = ovEnvelope::messages(reply.value().errors);
    _saveWarnings = ovEnvelope::messages(reply.value().warnings);
    _saveInfo = ovEnvelope::messages(reply.value().info);
    // A reply that arrived can still refuse the write: one error message in it is enough to fail,
    // with the texts joined by line breaks. Its warnings and info have been taken over by then and
    // stay readable.
    if (!_saveErrors.isEmpty())
        return fail(Error(FailureKind::Format, _saveErrors.join(QLatin1Char('\n'))));
    // A reply that says nothing still tells the user what was done.
    if (_saveInfo.isEmpty())
        _saveInfo << doneText;
    return std::nullopt;
}

void W57MailerLogDetailViewModel::clearSaveMessages()
{
    _saveErrors.clear();
    _saveWarnings.clear();
    _saveInfo.clear();
}

QCoro::Task<Result<Unit>> W57MailerLogDetailViewModel::_loadBootstrap()
{
    // The reference lists are fetched once per view model. The flag is set only after they are all
    // stored, so a failed fetch is tried again by the next load.
    if (_bootstrapLoaded)
        co_return w57Done();
    Result<W57Data> data = co_await _repository->getW57Data();
    if (data.isError())
        co_return Result<Unit>(data.error());
    _refData.insert(QStringLiteral("YesNo"), ovWithEmptyFirst(data.value().yesNo));
    _refData.insert(QStringLiteral("MailerType"), ovWithEmptyFirst(data.value().mailerType));
    _refData.insert(QStringLiteral("MailerSendSuccess"), ovWithEmptyFirst(data.value().mailerSendSuccess));
    // Staff entries pass through a different helper from the other lists, because they are turned
    // into name and id items.
    _refData.insert(QStringLiteral("Staff"), ovNameIdItems(data.value().staff, OVNameIds::EmptyFirstNamed));
    _refData.insert(QStringLiteral("Deleted"), w57DetailDeletedList());
    _bootstrapLoaded = true;
    co_return w57Done();
}

QCoro::Task<Result<Unit>> W57MailerLogDetailViewModel::_initializeCreate()
{
    // Holds a shared reference across the suspensions below, so the object cannot be destroyed
    // while the coroutine waits for a reply and then touches its members.
    const auto keep = weak_from_this().lock();
    try {
        Result<Unit> bootstrap = co_await _loadBootstrap();
        // Nothing of the current entry has been changed yet, so a failure here leaves what is on
        // screen as it was.
        if (bootstrap.isError())
            co_return failLoad(bootstrap.error());
        _loadWarnings.clear();
        _loadInfo.clear();
        clearSaveMessages();
        _createMode = true;
        _insertLock.release();
        mailerId.reset();
        // Fills in the three defaults of a new entry: today's date, the current timestamp and a
        // sent count of 1, the lowest that _validateCreate() accepts.
        const QDateTime now = Clock::now();
        _record = _emptyMailer();
        _record["sendDate"] = json::str(Utils::formatDateTime(now, QStringLiteral("dd/MM/yyyy")));
        _record["sendDateTime"] = json::str(Utils::currentTimestamp());
        _record["sentTimes"] = "1";
        // Taken after the defaults are set, so they belong to the starting state and do not count
        // as edits.
        _baseline = _record;
        _dirty.clear();
        _lastError.reset();
        _loadError.reset();
        Q_EMIT changed();
        co_return w57Done();
    } catch (...) {
        // Exceptions are turned into a failed result, so the command ends with an error the view
        // can show.
        co_return failLoad(Error::fromCurrentException());
    }
}

QCoro::Task<Result<Unit>> W57MailerLogDetailViewModel::_loadMailer()
{
    const auto keep = weak_from_this().lock();
    Result<Unit> outcome = co_await _loadMailerInternal(false);
    co_return outcome;
}

// Shared by the load command and the reload after a write. The latter passes keepSaveMessages,
// otherwise the message of the write that just succeeded would be wiped before it was seen.
QCoro::Task<Result<Unit>> W57MailerLogDetailViewModel::_loadMailerInternal(bool keepSaveMessages, bool keepEdits)
{
    try {
        Result<Unit> bootstrap = co_await _loadBootstrap();
        if (bootstrap.isError())
            co_return failLoad(bootstrap.error());
        if (!keepSaveMessages)
            clearSaveMessages();
        _loadWarnings.clear();
        _loadInfo.clear();
        // An id set from outside or by a create wins over the one in the record, which may still
        // belong to the entry shown before.
        const QString id = (mailerId ? *mailerId : getValue(QStringLiteral("mailer"))).trimmed();
        if (id.isEmpty())
            co_return failLoad(Error(FailureKind::Format, QStringLiteral("Η W57 απαιτεί mailer για φόρτωση λεπτομερειών.")));
        Json request = Json::object();
        request["mailer"] = json::str(id);
        Result<W57Envelope> reply = co_await _repository->getW57Detail(request);
        if (reply.isError())
            co_return failLoad(reply.error());
        // Errors inside a reply count as a failed load, and the record on screen is left alone.
        const QStringList errors = ovEnvelope::messages(reply.value().errors);
        if (!errors.isEmpty())
            co_return failLoad(Error(FailureKind::Format, errors.join(QLatin1Char('\n'))));
        _loadWarnings = ovEnvelope::messages(reply.value().warnings);
        _loadInfo = ovEnvelope::messages(reply.value().info);
        // The request names one mailer, so only the first row is used.
        const bool hasRow = !reply.value().rows.isEmpty() && reply.value().rows.first().is_object();
        showEntry(hasRow ? reply.value().rows.first() : Json::object(), keepEdits);
        co_return w57Done();
    } catch (...) {
        co_return failLoad(Error::fromCurrentException());
    }
}

// Saves the entry as a create or an update, depending on the mode. The order is: lock, validation,
// nothing to do, request, reply, reload. Each step may end the save with its own message.
QCoro::Task<Result<Unit>> W57MailerLogDetailViewModel::_saveMailer()
{
    const auto keep = weak_from_this().lock();
    // Taken before the first suspension, so the write is handed over with the session in which it
    // was started.
    const SessionScope session;
    try {
        // Nothing changed since a save that succeeded: its message stays.
        if (!_createMode && _dirty.isEmpty() && !_insertLock.isLocked() && !_validate() && _saveErrors.isEmpty()
            && !_saveInfo.isEmpty())
            co_return w57Done();
        clearSaveMessages();
        // What an earlier write said does not stand over this one while it runs.
        Q_EMIT changed();
        // Checked before validation: while the lock holds, correcting fields would not make the
        // save possible. The refusal goes into the info messages, not the save errors.
        if (_insertLock.isLocked()) {
            _saveInfo = QStringList{_insertLock.refusal()};
            co_return fail(Error(FailureKind::Plain, _insertLock.refusal()));
        }
        if (const std::optional<QString> refusal = _validate())
            co_return failWrite(*refusal, Error(FailureKind::Format, *refusal));
        // Saving without changes counts as success and sends no request. A new entry is exempt
        // because its edits are not tracked as dirty.
        if (!_createMode && _dirty.isEmpty()) {
            _saveInfo = QStringList{QStringLiteral("Δεν υπάρχουν αλλαγές για αποθήκευση.")};
            _lastError.reset();
            Q_EMIT changed();
            co_return w57Done();
        }
        // Remembered for the whole save, so that the steps after the wait follow the request that
        // was sent and not a mode changed since.
        const bool creating = _createMode;
        const Json body = creating ? _buildCreateRequest() : _buildUpdateRequest();
        Result<W57Envelope> reply = Result<W57Envelope>(Error());
        if (creating) {
            Result<W57Envelope> created = co_await _repository->createW57Mailer(session, body);
            // Only a create deals with the lock: an update sent twice addresses the same mailer,
            // while a create sent twice could add a second entry.
            if (created.isError())
                _insertLock.lockIfUnknown(created.error());
            reply = std::move(created);
        } else {
            Result<W57Envelope> updated = co_await _repository->updateW57Mailer(session, body);
            reply = std::move(updated);
        }
        if (std::optional<Result<Unit>> failed =
                takeWriteReply(reply, creating ? QStringLiteral("Επιτυχής καταχώρηση") : QStringLiteral("Επιτυχής ενημέρωση")))
            co_return *failed;
        // The new id comes from the reply's first row; for an update it is read but not used.
        QString newId;
        if (!reply.value().rows.isEmpty())
            newId = json::textFormOf(reply.value().rows.first(), "mailer").trimmed();
        if (creating && newId.isEmpty()) {
            // Saving again would create a second entry: the entry is left as
            // typed, and only a new one can be saved.
            _saveInfo << kNoIdText;
            _insertLock.lock();
            // The mode stays "create" with the lock closed, so another save ends at the lock check
            // above. Starting a new entry or showing a loaded one opens it again.
            _baseline = _record;
            _dirty.clear();
            _lastError.reset();
            Q_EMIT changed();
            co_return w57Done();
        }
        // Needed before the reload, because the record of a new entry has no id of its own to load
        // by.
        if (creating)
            mailerId = newId;
        // The command's result is that of the reload. If the write succeeded but the reading
        // fails, a load error is reported while the save messages remain.
        Result<Unit> reload = co_await _loadMailerInternal(true);
        co_return reload;
    } catch (...) {
        const Error e = Error::fromCurrentException();
        co_return failWrite(OVError::userText(e, w57FailedText(OVWriteAct::Save)), e);
    }
}

// Deletes or restores by changing the entry's flag through an update request. It bypasses the
// dirty fields, so unsaved edits neither go out nor block it.
QCoro::Task<Result<Unit>> W57MailerLogDetailViewModel::_setDeletedState(bool deleted)
{
    const auto keep = weak_from_this().lock();
    const SessionScope session;
    try {
        clearSaveMessages();
        Q_EMIT changed();
        // Uses the update check whatever the mode, so an entry without an id, such as a new one,
        // is refused.
        if (const std::optional<QString> refusal = _validateUpdate())
            co_return failWrite(*refusal, Error(FailureKind::Format, *refusal));
        Json body = Json::object();
        const Json *mailer = json::find(_record, "mailer");
        body["mailer"] = mailer ? *mailer : Json("");
        // Restoring sends an explicit null, the same form an ordinary save uses to clear the flag.
        body["deleted"] = deleted ? json::fromText(kW57Yes) : Json(nullptr);
        Result<W57Envelope> reply = co_await _repository->updateW57Mailer(session, body);
        if (std::optional<Result<Unit>> failed =
                takeWriteReply(reply, deleted ? QStringLiteral("Επιτυχής διαγραφή") : QStringLiteral("Επιτυχής επαναφορά"),
                               deleted ? OVWriteAct::Delete : OVWriteAct::Restore))
            co_return *failed;
        // The id alone went: an edit on screen is still to be saved after the reload.
        Result<Unit> reload = co_await _loadMailerInternal(true, true);
        co_return reload;
    } catch (...) {
        const Error e = Error::fromCurrentException();
        // Worked out again because an exception can come from any step above; it selects the
        // failure text for deleting or restoring instead of the one for saving.
        const OVWriteAct act = deleted ? OVWriteAct::Delete : OVWriteAct::Restore;
        co_return failWrite(OVError::userText(e, act, w57FailedText(act)), e);
    }
}

#include "moc_w57_mailer_log_detail_view_model.cpp"

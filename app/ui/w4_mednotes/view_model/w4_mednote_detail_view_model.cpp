/*
 * Loads one medical note into a JSON record, tracks the keys the user changes, and sends inserts,
 * updates, soft deletes and restores to the repository. The field table is the single source for
 * the empty record, the editable keys and the request bodies. Loads and writes each run through a
 * wrapper that keeps the object alive and a body coroutine that fills the message lists and emits
 * changed(). Whether the record holds an id decides if a save inserts or updates. A load that
 * completes resets the dirty keys and the insert lock, while a write merges its reply into the
 * record.
 */
#include "ui/w4_mednotes/view_model/w4_mednote_detail_view_model.h"
#include "ui/core/widgets/ov_error.h"

#include "ui/core/view_model/ov_choice_items.h"

#include "models/grid/grid_envelope.h"
#include "repositories/clinic_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/mednote_repository.h"
#include "repositories/staff_repository.h"
#include "ui/core/view_model/ov_kept_action.h"
#include "ui/w4_mednotes/view_model/w4_mednote_format.h"
#include "ui/w4_mednotes/view_model/w4_mednote_list_view_model.h"

namespace {

using W4Field = W4MednoteDetailViewModel::Field;
using W4C = W4MednoteDetailViewModel::Control;
using W4W = W4MednoteDetailViewModel::Written;

// Each row gives key, label, control, when the key is written, whether its text goes out as a
// number, and the reference list. The names "Clinics", "Staff" and "ActiveHospCases" must match
// the ones the loaders below insert into _refItems, or the select finds no items. A new key added
// here enters the empty record and, depending on its Written value, the insert and update requests
// without further code.
QList<W4Field> w4DetailFieldTable()
{
    // mednoteHosp is the one row with InsertOnly, so the hospital case is chosen when the note is
    // created and cannot be changed by an update.
    const W4W no = W4W::Never, ins = W4W::InsertOnly, both = W4W::InsertAndUpdate;
    QList<W4Field> t{
        {"mednote", "Mednote", W4C::Display, no, true, {}},
        {"mednoteHosp", "Περιστατικό", W4C::Case, ins, true, "ActiveHospCases"},
        {"hospNpsCode", "Hosp NPS Code", W4C::Display, no, false, {}},
        {"patient", "Patient", W4C::Display, no, false, {}},
        {"patientName", "Ασθενής", W4C::Display, no, false, {}},
        {"deleted", "Deleted", W4C::Display, no, false, {}},
        {"mednoteStatus", "Κατάσταση", W4C::Select, both, true, "MednoteStatus"},
        {"mednotePhysicalFileLocation", "Θέση φυσικού αρχείου", W4C::Select, both, true, "MednotePhysicalFileLocation"},
        {"medNotePriority", "Προτεραιότητα", W4C::Select, both, true, "MedNotePriority"},
        {"mednoteClinic", "Κλινική", W4C::Select, both, true, "Clinics"},
        {"mednoteComments", "Σχόλια", W4C::Text, both, false, {}},
        {"mednoteLink", "Σύνδεσμος", W4C::Link, no, false, {}},
        {"medNoteGrade", "Βαθμός", W4C::Text, both, true, {}},
        {"mednoteStatusDescription", "Κατάσταση", W4C::Display, no, false, {}},
        {"mednotePhysicalFileLocationDescription", "Θέση φυσικού αρχείου", W4C::Display, no, false, {}},
        {"medNotePriorityDescription", "Προτεραιότητα", W4C::Display, no, false, {}},
        {"clinicName", "Κλινική", W4C::Display, no, false, {}},
        {"mednoteWriter", "Υπόχρεος συγγραφής ενημερωτικού", W4C::Select, both, true, "Staff"},
        {"mednoteEditor", "Ελεγκτής ενημερωτικού", W4C::Select, both, true, "Staff"},
        {"mednoteEditSupervisor", "Επιθεωρητής ενημερωτικού", W4C::Select, both, true, "Staff"},
        {"mednoteDraftOperator", "Γραμματεία ενημερωτικού", W4C::Select, both, true, "Staff"},
        {"mednoteWriterName", "Υπόχρεος συγγραφής ενημερωτικού", W4C::Display, no, false, {}},
        {"mednoteEditorName", "Ελεγκτής ενημερωτικού", W4C::Display, no, false, {}},
        {"mednoteEditSupervisorName", "Επιθεωρητής ενημερωτικού", W4C::Display, no, false, {}},
        {"mednoteDraftOperatorName", "Γραμματεία ενημερωτικού", W4C::Display, no, false, {}},
        {"hospAdmitionDate", "Εισαγωγή", W4C::Display, no, false, {}},
        {"hospDischargeDate", "Εξιτήριο", W4C::Display, no, false, {}},
        {"hospAttendingDoctor", "Θεράπων", W4C::Display, no, false, {}},
        {"hospAttendingDoctorName", "Θεράπων όνομα", W4C::Display, no, false, {}},
        {"hospCuratorDoctor", "Υπεύθυνος", W4C::Display, no, false, {}},
        {"hospCuratorDoctorName", "Υπεύθυνος όνομα", W4C::Display, no, false, {}},
        {"hospAdmitionDoctor", "Ιατρός εισαγωγής", W4C::Display, no, false, {}},
        {"hospAdmitionDoctorName", "Ιατρός εισαγωγής όνομα", W4C::Display, no, false, {}},
        {"hospFamilyDoctor", "Οικογενειακός ιατρός", W4C::Display, no, false, {}},
        {"hospFamilyDoctorName", "Οικογενειακός ιατρός όνομα", W4C::Display, no, false, {}},
        {"hospSecondAttendingDoctor", "Βοηθός θεράπων", W4C::Display, no, false, {}},
        {"hospSecondAttendingDoctorName", "Βοηθός θεράπων όνομα", W4C::Display, no, false, {}},
        {"hospInsurance", "Ασφάλεια", W4C::Display, no, false, {}},
        {"hospInsuranceName", "Ασφάλεια όνομα", W4C::Display, no, false, {}},
        {"mednoteFiling", "Αρχειοθέτηση", W4C::Date, both, false, {}},
        {"mednoteDraftCreation", "Δημιουργία πρόχειρου", W4C::Date, both, false, {}},
        {"mednoteGrammateiaStart", "Γραμματεία ενημερωτικού έναρξη", W4C::Date, both, false, {}},
        {"mednoteGrammateiaEnd", "Γραμματεία ενημερωτικού λήξη", W4C::Date, both, false, {}},
        {"medNoteEditorStart", "Ελεγκτής ενημερωτικού έναρξη", W4C::Date, both, false, {}},
        {"medNoteEditorEnd", "Ελεγκτής ενημερωτικού λήξη", W4C::Date, both, false, {}},
        {"medNoteWriterStart", "Υπόχρεος συγγραφής ενημερωτικού έναρξη", W4C::Date, both, false, {}},
        {"medNoteWriterEnd", "Υπόχρεος συγγραφής ενημερωτικού λήξη", W4C::Date, both, false, {}},
        {"medNoteSupervisorStart", "Επιθεωρητής ενημερωτικού έναρξη", W4C::Date, both, false, {}},
        {"medNoteSupervisorEnd", "Επιθεωρητής ενημερωτικού λήξη", W4C::Date, both, false, {}},
        {"mednoteSendDate", "Ημερομηνία αποστολής", W4C::Date, both, false, {}},
        {"mednoteCreationDate", "Δημιουργία", W4C::Display, no, false, {}},
        {"mednoteModified", "Μεταβολή", W4C::Display, no, false, {}},
        {"mednoteCreationStaff", "Creation Staff", W4C::Display, no, false, {}},
        {"mednoteCreationStaffName", "Creation Staff Name", W4C::Display, no, false, {}},
        {"mednoteOperator", "Operator", W4C::Display, no, false, {}},
        {"mednoteOperatorName", "Operator Name", W4C::Display, no, false, {}},
        {"notePdf", "PDF", W4C::Display, no, false, {}},
        {"notePdfLink", "PDF Link", W4C::Link, no, false, {}},
        {"mednoteDocs", "Mednote Docs", W4C::Display, no, false, {}},
        {"mednoteRolesLastScan", "Roles Last Scan", W4C::Display, no, false, {}},
        {"mednoteRolesLastScanSuccessDescription", "Roles Scan Success", W4C::Display, no, false, {}},
        {"mednoteTotalTime", "Total Time", W4C::Display, no, false, {}},
    };
    // These keys have no label and are never written, but they belong to the table so that the
    // empty record holds them too.
    for (const char *hidden : {"clinic", "mednoteRolesLastScanSuccess", "mednoteTotalTimeEditor", "mednoteTotalTimeWriter",
                               "mednoteTotalTimeEditSupervisor", "mednoteTotalTimeSecretery", "mednotePointsSiggrafea",
                               "mednotePointsElegkti", "mednotePointsEpikriti", "created", "modified"})
        t.append(W4Field{hidden, {}, W4C::Hidden, no, false, {}});
    return t;
}

// A text as an integer when it reads as one, else as the text.
Json w4DetailNumberOrText(const QString &text)
{
    // For example "42" goes out as the number 42, while "42a" does not read as an integer and goes
    // out as text, leaving the server to judge it.
    const std::optional<qint64> n = grid::parseInteger(text);
    return n ? Json(*n) : json::fromText(text);
}

// _writeBody turns away every name outside this list before it picks a repository call. Its last
// branch is a plain else that restores, so a name added here without its own branch would be sent
// as a restore.
const QStringList kW4Operations{"INSERT", "UPDATE", "SOFT_DELETE", "UNDO_SOFT_DELETE"};

} // namespace

// The commands only capture this and read the members when they run, so it does no harm that they
// are created before the repositories are stored. saveMednote chooses between UPDATE and INSERT at
// each run, not here: after an insert that returned an id, the same command updates.
W4MednoteDetailViewModel::W4MednoteDetailViewModel(std::shared_ptr<ClinicRepository> clinics,
                                                   std::shared_ptr<EnumsRepository> enums,
                                                   std::shared_ptr<MednoteRepository> mednotes,
                                                   std::shared_ptr<StaffRepository> staff, QObject *parent)
    : QObject(parent), loadMednote(new Command0<Unit>([this] { return _loadMednote(); }, this)),
      saveMednote(new Command0<Unit>(
          [this] { return _submitOperation(isExistingRecord() ? QStringLiteral("UPDATE") : QStringLiteral("INSERT")); },
          this)),
      softDeleteMednote(new Command0<Unit>([this] { return _submitOperation(QStringLiteral("SOFT_DELETE")); }, this)),
      restoreMednote(new Command0<Unit>([this] { return _submitOperation(QStringLiteral("UNDO_SOFT_DELETE")); }, this)),
      _clinics(std::move(clinics)), _enums(std::move(enums)), _mednotes(std::move(mednotes)), _staff(std::move(staff)),
      _record(_emptyRecord())
{
}

W4MednoteDetailViewModel::~W4MednoteDetailViewModel() = default;

const QList<W4MednoteDetailViewModel::Field> &W4MednoteDetailViewModel::fields()
{
    // Built on the first call and kept for the life of the program, so the pointers that field()
    // hands out stay valid.
    static const QList<Field> table = w4DetailFieldTable();
    return table;
}

// Searches the table in order and returns a pointer into it, or null for an unknown key; callers
// must test for null, as _buildRequest does.
const W4MednoteDetailViewModel::Field *W4MednoteDetailViewModel::field(const QString &key)
{
    for (const Field &f : fields())
        if (f.key == key)
            return &f;
    return nullptr;
}

const QStringList &W4MednoteDetailViewModel::insertKeys()
{
    // Derived once from the table and in its order: every key of updateKeys() plus those marked
    // InsertOnly.
    static const QStringList keys = [] {
        QStringList out;
        for (const Field &f : fields())
            if (f.written != Written::Never)
                out << f.key;
        return out;
    }();
    return keys;
}

const QStringList &W4MednoteDetailViewModel::updateKeys()
{
    // An update may send only these keys. Validation, request building and isFieldEditable all
    // consult this list, so they agree on what counts as a change.
    static const QStringList keys = [] {
        QStringList out;
        for (const Field &f : fields())
            if (f.written == Written::InsertAndUpdate)
                out << f.key;
        return out;
    }();
    return keys;
}

// Gives every key of the table a value, so a row that lacks some keys can be laid over it without
// leaving gaps. "deleted" starts as null, the same value a restore sets, and the others start as
// empty text.
Json W4MednoteDetailViewModel::_emptyRecord()
{
    Json record = Json::object();
    for (const Field &f : fields())
        record[json::str(f.key)] = f.key == u"deleted" ? Json(nullptr) : Json("");
    return record;
}

Json W4MednoteDetailViewModel::_normalizeRecord(const Json &row)
{
    // The shared row rule rewrites texts that start with an ISO date, so "2024-05-03T10:15"
    // becomes "03/05/2024 10:15". A row that is not an object comes back as an empty object, and
    // there is then nothing to correct below.
    Json out = w4::normalizeRow(row);
    if (!row.is_object())
        return out;
    // The two texts the user writes stay as received: a comment that starts
    // with a date is not a date.
    for (const char *key : {"mednoteComments", "medNoteGrade"})
        if (const Json *v = json::find(row, key))
            out[key] = json::str(json::textForm(*v).value_or(QString()));
    // normalizeRow leaves "deleted" as plain text; this puts the optional form in its place. "ΝΑΙ"
    // is kept, and any other non-blank text gets the prefix "Μη έγκυρο: ", so isDeleted() does not
    // take it for a deleted note.
    out["deleted"] = json::fromOptText(w4::formatDeleted(json::find(row, "deleted")));
    return out;
}

// Validation, requests and isExistingRecord() all read the record through this text form, so a
// value counts the same to them whether the record holds it as text or as a number.
QString W4MednoteDetailViewModel::getValue(const QString &key) const { return json::textFormOf(_record, json::str(key)); }

// Stores the new text, marks the key dirty and notifies.
void W4MednoteDetailViewModel::updateField(const QString &key, const QString &value)
{
    const std::string k = json::str(key);
    const Json *held = json::find(_record, k);
    // Setting the text already held is no edit: it marks nothing dirty and emits nothing, so a
    // widget refreshed from changed() can write its value back without starting a loop. A held
    // null is not a string, so even "" counts as a change against it.
    if (held && held->is_string() && json::qs(held->get_ref<const std::string &>()) == value)
        return;
    _record[k] = json::str(value);
    // Each key is listed once, at the place of its first change. Typing the former value back does
    // not remove it, so the key is still sent by the next update.
    if (!_dirtyFields.contains(key))
        _dirtyFields << key;
    // The id to load and the id in the record must move together, or a later reload would fetch a
    // different note from the one shown.
    if (key == u"mednote")
        _mednoteId = value;
    Q_EMIT changed();
}

bool W4MednoteDetailViewModel::isFieldEditable(const QString &key) const
{
    // The answer changes once the record has an id: mednoteHosp is editable in a new note and
    // read-only from the moment the insert returns its id.
    return (isExistingRecord() ? updateKeys() : insertKeys()).contains(key);
}

bool W4MednoteDetailViewModel::isBusy() const
{
    return loadMednote->running() || saveMednote->running() || softDeleteMednote->running() ||
           restoreMednote->running();
}

// ---- loading ------------------------------------------------------------------

QCoro::Task<Result<Unit>> W4MednoteDetailViewModel::_loadRefData()
{
    // Reference lists are fetched once per editor; a reload of the note reuses them.
    if (_refDataLoaded)
        co_return Result<Unit>(Ok<Unit>{});
    // One call fetches all the enum lists, with their names joined by commas.
    Result<EnumMap> enums = co_await _enums->getMultipleEnumValues(W4MednoteListViewModel::enumNames().join(QLatin1Char(',')));
    if (enums.isError())
        co_return Result<Unit>(enums.error());
    for (const QString &name : W4MednoteListViewModel::enumNames()) {
        // Each list starts with a blank entry, so a select can show that nothing is chosen and the
        // user can clear it. The clinics and staff below ask for the same with EmptyFirst.
        QList<Enum> items{Enum(QString(), json::fromText(QString()))};
        items.append(enums.value().value(name));
        _refItems.insert(name, items);
    }
    Result<QList<Clinic>> clinics = co_await _clinics->getClinicsForDropdown();
    if (clinics.isError())
        co_return Result<Unit>(clinics.error());
    _refItems.insert(QStringLiteral("Clinics"), ovNameIdItems(clinics.value(), OVNameIds::EmptyFirst));
    Result<QList<Staff>> staff = co_await _staff->getAttendingDoctors();
    if (staff.isError())
        co_return Result<Unit>(staff.error());
    _refItems.insert(QStringLiteral("Staff"), ovNameIdItems(staff.value(), OVNameIds::EmptyFirst));
    // Set only after all three fetches succeeded. If one fails, the next load fetches all of them
    // again and replaces the lists already inserted.
    _refDataLoaded = true;
    co_return Result<Unit>(Ok<Unit>{});
}

// Fills the choices for mednoteHosp. It has its own flag because only a new note needs it, so
// opening an existing note does not pay for this call.
QCoro::Task<Result<Unit>> W4MednoteDetailViewModel::_loadActiveHospCases()
{
    if (_activeHospCasesLoaded)
        co_return Result<Unit>(Ok<Unit>{});
    Result<W4Data> data = co_await _mednotes->getW4Data();
    if (data.isError())
        co_return Result<Unit>(data.error());
    QList<Enum> items{Enum(QString(), json::fromText(QString()))};
    // The item shows the case name and carries its key as the value, which is what the record
    // stores and the insert sends.
    for (const W4Lookup &c : data.value().activeHospCases)
        items.append(Enum(c.name, json::fromText(c.pk)));
    _refItems.insert(QStringLiteral("ActiveHospCases"), items);
    _activeHospCasesLoaded = true;
    co_return Result<Unit>(Ok<Unit>{});
}

// Replaces the load messages with one user text and hands the error back, so callers can report
// and return in one statement. The record, the dirty keys and the insert lock are left alone, and
// edits survive a failed load.
Result<Unit> W4MednoteDetailViewModel::failLoad(const Error &error)
{
    _loadErrors = QStringList{OVError::userText(error)};
    Q_EMIT changed();
    return Result<Unit>(error);
}

QCoro::Task<Result<Unit>> W4MednoteDetailViewModel::_loadMednote()
{
    // The shared pointer lives in the coroutine frame until the end, so this stays valid across
    // each co_await even if the page lets go of the object. weak_from_this().lock() gives null,
    // rather than throwing, when no shared pointer owns the object.
    auto keep = weak_from_this().lock();
    std::function<QCoro::Task<Result<Unit>>()> body = [this] { return _loadBody(); };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failLoad(e); };
    Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, std::move(body), std::move(onThrow));
    co_return outcome;
}

QCoro::Task<Result<Unit>> W4MednoteDetailViewModel::_loadBody()
{
    // Reference data comes first, and a failure here ends the load before the earlier messages are
    // cleared or the note is requested.
    Result<Unit> ref = co_await _loadRefData();
    if (ref.isError())
        co_return failLoad(ref.error());
    _loadErrors.clear();
    _writeErrors.clear();
    _writeInfo.clear();
    // A missing or blank id means a new note.
    const QString id = _mednoteId.value_or(QString()).trimmed();
    if (!id.isEmpty()) {
        // Deleted notes are asked for as well, because this editor also shows and restores them.
        const Json request{{"mednote", w4DetailNumberOrText(id)}, {"deletedMode", "ALL"}};
        Result<W4Envelope> reply = co_await _mednotes->getMednoteDetail(request);
        if (reply.isError())
            co_return failLoad(reply.error());
        // A reply can arrive and still carry errors. They are kept as separate lines for the page
        // and joined into one error for the command, and the record on screen is not touched.
        _loadErrors = reply.value().errors;
        if (!_loadErrors.isEmpty()) {
            const Error error(FailureKind::Format, _loadErrors.join(QLatin1Char('\n')));
            Q_EMIT changed();
            co_return Result<Unit>(error);
        }
        if (!reply.value().rows.isEmpty()) {
            // The row is laid over an empty record rather than over the old one, so no value of a
            // previously shown note remains under a key the reply leaves out.
            Json record = _emptyRecord();
            const Json received = _normalizeRecord(reply.value().rows.first());
            for (const auto &[k, v] : received.items())
                record[k] = v;
            _record = std::move(record);
            // The id is read back from the record, so a later reload uses the server's form and
            // not the text it was opened with.
            _mednoteId = getValue(QStringLiteral("mednote"));
        } else {
            // The id stays for "Επαναφόρτωση"; the empty form must not pass for the note.
            _record = _emptyRecord();
            // The command still ends as a success here; only this message tells the page that
            // there was no such note.
            _loadErrors << QStringLiteral("Η εγγραφή %1 δεν βρέθηκε.").arg(id);
        }
    } else {
        Result<Unit> cases = co_await _loadActiveHospCases();
        if (cases.isError())
            co_return failLoad(cases.error());
        _record = _emptyRecord();
    }
    // Reached when the note was found, was not found, or is new, but not after an error. The
    // record has been replaced by now, so the old dirty keys no longer describe it, and a lock
    // left by an earlier insert no longer applies.
    _dirtyFields.clear();
    _insertLock.release();
    Q_EMIT changed();
    co_return Result<Unit>(Ok<Unit>{});
}

// ---- writing ------------------------------------------------------------------

std::optional<QString> W4MednoteDetailViewModel::_validateOperation(const QString &operation) const
{
    // An insert needs only the hospital case; a value of spaces counts as missing. The other
    // fields may stay blank.
    if (operation == u"INSERT") {
        if (getValue(QStringLiteral("mednoteHosp")).trimmed().isEmpty())
            return QStringLiteral("Το πεδίο mednoteHosp είναι υποχρεωτικό για νέα εγγραφή.");
        return std::nullopt;
    }
    if (!isExistingRecord())
        return QStringLiteral("Δεν υπάρχει mednote για ενημέρωση.");
    if (operation == u"UPDATE") {
        // One dirty key that an update may write is enough. If only other keys changed, the
        // request would carry nothing but the id, so this is refused as "no changes". _writeBody
        // compares against this exact text.
        for (const QString &key : _dirtyFields)
            if (updateKeys().contains(key))
                return std::nullopt;
        return kNoChangesText;
    }
    // A soft delete or a restore needs no more than an existing record.
    return std::nullopt;
}

Json W4MednoteDetailViewModel::_buildRequest(const QString &operation) const
{
    Json body = Json::object();
    body["operation"] = json::str(operation);
    // The table decides the form sent: "12" in mednoteClinic goes out as the number 12, while "12"
    // in mednoteComments stays text.
    const auto valueOf = [this](const QString &key) {
        const QString text = getValue(key);
        const Field *f = field(key);
        return f && f->integer ? w4DetailNumberOrText(text) : json::fromText(text);
    };
    if (operation == u"INSERT") {
        for (const QString &key : insertKeys()) {
            const Json *v = json::find(_record, json::str(key));
            // An insert leaves out null and blank values. Trimming is only for this test: a value
            // that passes is sent with its spaces.
            if (!v || v->is_null() || (v->is_string() && getValue(key).trimmed().isEmpty()))
                continue;
            body[json::str(key)] = valueOf(key);
        }
        return body;
    }
    // The remaining operations address the note by id. Delete and restore send nothing else, while
    // an update adds the dirty keys it may write, blank ones included, which is how clearing a
    // field reaches the server.
    body["mednote"] = w4DetailNumberOrText(getValue(QStringLiteral("mednote")));
    if (operation == u"UPDATE")
        for (const QString &key : _dirtyFields)
            if (updateKeys().contains(key))
                body[json::str(key)] = valueOf(key);
    return body;
}

// The write counterpart of failLoad; act selects the wording for the kind of write. The refusals
// made before any call use the default, Save.
Result<Unit> W4MednoteDetailViewModel::failWrite(const Error &error, OVWriteAct act)
{
    _writeErrors = QStringList{OVError::userText(error, act)};
    Q_EMIT changed();
    return Result<Unit>(error);
}

// The operation is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<Result<Unit>> W4MednoteDetailViewModel::_submitOperation(QString operation)
{
    auto keep = weak_from_this().lock();
    // The session is captured here, when the write is submitted, and travels with it to the
    // repository call instead of being looked up later.
    std::function<QCoro::Task<Result<Unit>>()> body = [this, operation, session = SessionScope()] {
        return _writeBody(session, operation);
    };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failWrite(e); };
    Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, std::move(body), std::move(onThrow));
    co_return outcome;
}

QCoro::Task<Result<Unit>> W4MednoteDetailViewModel::_writeBody(SessionScope session, QString operation)
{
    // Nothing changed since a write that succeeded: its message stays, rather
    // than turning into a "no changes" failure.
    if (operation == u"UPDATE" && _validateOperation(operation) == kNoChangesText && _writeErrors.isEmpty()
        && !_writeInfo.isEmpty())
        co_return Result<Unit>(Ok<Unit>{});
    _writeErrors.clear();
    _writeInfo.clear();
    // What an earlier write said does not stand over this one while it runs.
    Q_EMIT changed();
    // The checks run from the general to the specific: known name, insert lock, then the rules of
    // the operation. Nothing is sent unless all of them pass, and each refusal is shown like a
    // failed write.
    if (!kW4Operations.contains(operation))
        co_return failWrite(Error(FailureKind::Plain, QStringLiteral("Unsupported W4 operation: ") + operation));
    if (operation == u"INSERT" && _insertLock.isLocked())
        co_return failWrite(Error(FailureKind::Plain, _insertLock.refusal()));
    if (const std::optional<QString> refusal = _validateOperation(operation))
        co_return failWrite(Error(FailureKind::Plain, *refusal));
    const Json request = _buildRequest(operation);
    // Starts empty because each branch builds its own result; after the branches it holds exactly
    // one reply.
    std::optional<Result<W4Envelope>> reply;
    if (operation == u"INSERT") {
        Result<W4Envelope> r = co_await _mednotes->createMednote(session, request);
        reply.emplace(std::move(r));
    } else if (operation == u"UPDATE") {
        Result<W4Envelope> r = co_await _mednotes->updateMednote(session, request);
        reply.emplace(std::move(r));
    } else if (operation == u"SOFT_DELETE") {
        Result<W4Envelope> r = co_await _mednotes->softDeleteMednote(session, request);
        reply.emplace(std::move(r));
    } else {
        Result<W4Envelope> r = co_await _mednotes->restoreMednote(session, request);
        reply.emplace(std::move(r));
    }
    if (reply->isError()) {
        // The lock sees the error before failWrite emits changed(), so a page that reads
        // isSaveLocked() in response already gets the new state.
        if (operation == u"INSERT")
            _insertLock.lockIfUnknown(reply->error());
        co_return failWrite(reply->error(), ovWriteActOf(operation));
    }
    const W4Envelope &envelope = reply->value();
    // Both lists are taken over before applyReply, which adds a success text only when the server
    // sent no info of its own.
    _writeErrors = envelope.errors;
    _writeInfo = envelope.info;
    // Errors inside a reply count as a failed write: the record and the dirty keys stay as they
    // are, so the user can correct the values and save again.
    if (!_writeErrors.isEmpty()) {
        const Error error(FailureKind::Format, _writeErrors.join(QLatin1Char('\n')));
        Q_EMIT changed();
        co_return Result<Unit>(error);
    }
    // The pointer leads into the reply, which outlives this call; null tells applyReply that the
    // server sent no row.
    applyReply(operation, envelope.rows.isEmpty() ? nullptr : &envelope.rows.first());
    // Only the write that sent the fields stored them: after a delete or a
    // restore an edit on screen is still to be saved.
    if (ovWriteActOf(operation) == OVWriteAct::Save)
        _dirtyFields.clear();
    Q_EMIT changed();
    co_return Result<Unit>(Ok<Unit>{});
}

// Brings the record in line with a write that succeeded, with or without a returned row, and
// settles the id and the message to show.
void W4MednoteDetailViewModel::applyReply(const QString &operation, const Json *firstRow)
{
    if (firstRow) {
        // Three layers: blanks for every key, the values on screen, then the row received. A key
        // the reply leaves out therefore keeps what is shown, unlike in a load.
        Json record = _emptyRecord();
        for (const auto &[k, v] : _record.items())
            record[k] = v;
        const Json received = _normalizeRecord(*firstRow);
        // An edit the write did not send stays as typed.
        const bool sentFields = ovWriteActOf(operation) == OVWriteAct::Save;
        // With an unsaved edit in mednoteComments, a soft delete takes the other values from the
        // reply but keeps the typed comment. After an insert or update the server's values win
        // everywhere.
        for (const auto &[k, v] : received.items())
            if (sentFields || !_dirtyFields.contains(json::qs(k)))
                record[k] = v;
        _record = std::move(record);
    }
    // The operation itself decides the deleted state, so it is right even when the reply has no
    // row, and it overrides what a row said.
    if (operation == u"SOFT_DELETE")
        _record["deleted"] = "ΝΑΙ";
    else if (operation == u"UNDO_SOFT_DELETE")
        _record["deleted"] = nullptr;
    // The id comes from the raw row; if that has none, the one in the record is kept, as happens
    // when an update returns no row.
    QString id = firstRow ? json::textFormOf(*firstRow, "mednote") : QString();
    if (id.isEmpty())
        id = getValue(QStringLiteral("mednote"));
    // Storing the id makes isExistingRecord() true, so after an insert the next save is an update
    // and a reload finds the new note.
    if (!id.isEmpty()) {
        _mednoteId = id;
        _record["mednote"] = json::str(id);
    }
    if (operation == u"INSERT" && id.isEmpty()) {
        // Still a new note: a second "Αποθήκευση" would insert it again.
        _insertLock.lock();
        // Added after any info from the server rather than in its place, because the user must
        // learn how to reach the note.
        _writeInfo << kNoIdText;
    } else if (operation == u"INSERT" && _writeInfo.isEmpty()) {
        _writeInfo << QStringLiteral("Η εγγραφή δημιουργήθηκε επιτυχώς.");
    } else if (operation == u"UPDATE" && _writeInfo.isEmpty()) {
        _writeInfo << QStringLiteral("Η εγγραφή αποθηκεύτηκε επιτυχώς.");
    } else if (operation == u"SOFT_DELETE" || operation == u"UNDO_SOFT_DELETE") {
        // Server info is dropped after a delete or restore; the changed "deleted" value is what
        // shows the outcome.
        _writeInfo.clear();
    }
}

#include "moc_w4_mednote_detail_view_model.cpp"

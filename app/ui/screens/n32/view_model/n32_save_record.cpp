#include "ui/screens/n32/view_model/n32_save_record.h"

#include "utils/account_store.h"
#include "utils/clock.h"

#include <QDir>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

// Whole entries and notes changed before this (Clock, milliseconds since the
// epoch) are no longer kept.
qint64 n32KeptSince(qint64 now)
{
    return now - qint64(N32SaveRecord::kKeptDays) * 24 * 3600 * 1000;
}

const QString kN32RecordName = QStringLiteral("admission-saves");

// The stores by the names the file keeps them under.
const char *const kN32StepKeys[kN32StepCount] = {"patient", "hosp", "er", "link", "note", "initial"};
const char *const kN32OutcomeNames[] = {"notSent", "failed", "stored", "unknown", "kept"};

// A field that is not what the record writes: the file is not the record.
struct N32RecordDamaged : std::runtime_error {
    N32RecordDamaged() : std::runtime_error("record") {}
};

// A text field: missing or null reads as empty, any other type is damage.
QString n32RecordText(const Json &obj, const char *key)
{
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return {};
    if (!v->is_string())
        throw N32RecordDamaged();
    return json::qs(v->get_ref<const std::string &>());
}

qint64 n32RecordNumber(const Json &obj, const char *key)
{
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return 0;
    if (!v->is_number_integer())
        throw N32RecordDamaged();
    return v->get<qint64>();
}

const Json *n32RecordObject(const Json &obj, const char *key)
{
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return nullptr;
    if (!v->is_object())
        throw N32RecordDamaged();
    return v;
}

N32StepOutcome n32OutcomeOf(const QString &name)
{
    if (name.isEmpty())
        return N32StepOutcome::notSent;
    for (int i = 0; i < int(std::size(kN32OutcomeNames)); ++i)
        if (name == QLatin1String(kN32OutcomeNames[i]))
            return N32StepOutcome(i);
    throw N32RecordDamaged();
}

// The texts of an admission, by the names the file keeps them under.
const std::pair<const char *, QString N32RecordedSave::*> kN32RecordTexts[] = {
    {"id", &N32RecordedSave::id},
    {"patient", &N32RecordedSave::patient},
    {"hosp", &N32RecordedSave::hosp},
    {"nps", &N32RecordedSave::nps},
    {"er", &N32RecordedSave::er},
    {"amka", &N32RecordedSave::amka},
    {"admissionDate", &N32RecordedSave::admissionDate},
    {"savedAt", &N32RecordedSave::savedAt},
    {"erAmka", &N32RecordedSave::erAmka},
    {"erDate", &N32RecordedSave::erDate},
    {"noteLink", &N32RecordedSave::noteLink},
    {"linkedEr", &N32RecordedSave::linkedEr}};

WriterMark n32RecordMark(const Json *obj)
{
    try {
        return WriterMark::fromJson(obj);
    } catch (const OVFailure &) {
        throw N32RecordDamaged();
    }
}

N32RecordedSave n32RecordFrom(const Json &obj)
{
    if (!obj.is_object())
        throw N32RecordDamaged();
    N32RecordedSave s;
    for (const auto &[key, member] : kN32RecordTexts)
        s.*member = n32RecordText(obj, key);
    if (s.id.isEmpty())
        throw N32RecordDamaged();
    const Json *steps = n32RecordObject(obj, "steps");
    const Json *by = n32RecordObject(obj, "stepBy");
    const Json *at = n32RecordObject(obj, "stepAt");
    const Json *onItsWay = n32RecordObject(obj, "onItsWay");
    for (int i = 0; i < kN32StepCount; ++i) {
        s.steps[i] = steps ? n32OutcomeOf(n32RecordText(*steps, kN32StepKeys[i])) : N32StepOutcome::notSent;
        s.stepBy[i] = by ? n32RecordText(*by, kN32StepKeys[i]) : QString();
        s.stepAt[i] = at ? n32RecordNumber(*at, kN32StepKeys[i]) : 0;
        s.onItsWay[i] = onItsWay ? n32RecordMark(json::find(*onItsWay, kN32StepKeys[i])) : WriterMark{};
    }
    s.saving = n32RecordMark(json::find(obj, "saving"));
    if (const Json *uploads = n32RecordObject(obj, "uploads"))
        for (const auto &[type, u] : uploads->items()) {
            if (!u.is_object())
                throw N32RecordDamaged();
            N32RecordedUpload up;
            up.outcome = n32OutcomeOf(n32RecordText(u, "outcome"));
            up.image = n32RecordText(u, "image");
            up.digest = n32RecordText(u, "digest");
            up.by = n32RecordText(u, "by");
            up.at = n32RecordNumber(u, "at");
            up.onItsWay = n32RecordMark(json::find(u, "onItsWay"));
            s.uploads[json::qs(type)] = up;
        }
    s.revision = n32RecordNumber(obj, "revision");
    s.changedAt = n32RecordNumber(obj, "changedAt");
    return s;
}

Json n32RecordJson(const N32RecordedSave &s)
{
    Json obj = Json::object();
    for (const auto &[key, member] : kN32RecordTexts)
        obj[key] = json::str(s.*member);
    Json steps = Json::object(), by = Json::object(), at = Json::object(), onItsWay = Json::object();
    for (int i = 0; i < kN32StepCount; ++i) {
        steps[kN32StepKeys[i]] = kN32OutcomeNames[int(s.steps[i])];
        by[kN32StepKeys[i]] = json::str(s.stepBy[i]);
        at[kN32StepKeys[i]] = s.stepAt[i];
        onItsWay[kN32StepKeys[i]] = s.onItsWay[i].toJson();
    }
    obj["steps"] = steps;
    obj["stepBy"] = by;
    obj["stepAt"] = at;
    obj["onItsWay"] = onItsWay;
    obj["saving"] = s.saving.toJson();
    Json uploads = Json::object();
    for (const auto &[type, u] : s.uploads)
        uploads[json::str(type)] = {{"outcome", kN32OutcomeNames[int(u.outcome)]}, {"image", json::str(u.image)},
                                    {"digest", json::str(u.digest)}, {"by", json::str(u.by)}, {"at", u.at},
                                    {"onItsWay", u.onItsWay.toJson()}};
    obj["uploads"] = uploads;
    obj["revision"] = s.revision;
    obj["changedAt"] = s.changedAt;
    return obj;
}

// Every admission the kept object holds; throws N32RecordDamaged for one
// that is not what the record writes.
QList<N32RecordedSave> n32RecordParse(const Json &kept)
{
    QList<N32RecordedSave> out;
    const Json *list = json::find(kept, "admissions");
    if (!list || list->is_null())
        return out;
    if (!list->is_array())
        throw N32RecordDamaged();
    for (const Json &obj : *list)
        out << n32RecordFrom(obj);
    return out;
}

// A debit note of a stay on its way, or made a short while ago.
struct N32RecordedNote {
    QString hosp;
    WriterMark onItsWay;
    qint64 countBefore = 0;
    N32StepOutcome outcome = N32StepOutcome::notSent;
    qint64 changedAt = 0;
};

QList<N32RecordedNote> n32NotesParse(const Json &kept)
{
    QList<N32RecordedNote> out;
    const Json *list = json::find(kept, "debitNotes");
    if (!list || list->is_null())
        return out;
    if (!list->is_array())
        throw N32RecordDamaged();
    for (const Json &obj : *list) {
        if (!obj.is_object())
            throw N32RecordDamaged();
        N32RecordedNote note;
        note.hosp = n32RecordText(obj, "hosp");
        note.onItsWay = n32RecordMark(json::find(obj, "onItsWay"));
        note.countBefore = n32RecordNumber(obj, "countBefore");
        note.outcome = n32OutcomeOf(n32RecordText(obj, "outcome"));
        note.changedAt = n32RecordNumber(obj, "changedAt");
        if (note.hosp.isEmpty())
            throw N32RecordDamaged();
        out << note;
    }
    return out;
}

void n32NotesStore(Json &kept, const QList<N32RecordedNote> &notes)
{
    if (notes.isEmpty()) {
        kept.erase("debitNotes");
        return;
    }
    Json list = Json::array();
    for (const N32RecordedNote &n : notes)
        list.push_back({{"hosp", json::str(n.hosp)}, {"onItsWay", n.onItsWay.toJson()}, {"countBefore", n.countBefore},
                        {"outcome", kN32OutcomeNames[int(n.outcome)]}, {"changedAt", n.changedAt}});
    kept["debitNotes"] = list;
}

bool n32RecordCheck(const Json &kept)
{
    try {
        n32RecordParse(kept);
        n32NotesParse(kept);
        return true;
    } catch (const N32RecordDamaged &) {
        return false;
    }
}

// The admissions into the kept object, beside whatever else it keeps.
void n32RecordStore(Json &kept, const QList<N32RecordedSave> &all)
{
    if (!kept.is_object())
        kept = Json::object();
    if (all.isEmpty()) {
        kept.erase("admissions");
        return;
    }
    Json list = Json::array();
    for (const N32RecordedSave &s : all)
        list.push_back(n32RecordJson(s));
    kept["admissions"] = list;
}

// Kept: a stay this client stored (or may have), or one a save works on.
bool n32RecordKeeps(const N32RecordedSave &s)
{
    return s.holdsStay() || (!s.hosp.isEmpty() && !s.saving.isEmpty());
}

// Writes `save` in place of the admission of its id, newest last; unfinished
// ones go before whole ones. A whole one goes some days after its last
// change; an unfinished one only when the backend shows it done or never
// stored.
QList<N32RecordedSave> n32RecordWith(QList<N32RecordedSave> all, const N32RecordedSave &save)
{
    all.removeIf([&save](const N32RecordedSave &s) { return s.id == save.id; });
    if (n32RecordKeeps(save))
        all << save;
    const qint64 oldest = n32KeptSince(Clock::now().toMSecsSinceEpoch());
    all.removeIf([oldest](const N32RecordedSave &s) { return s.whole() && !s.savingNow() && s.changedAt < oldest; });
    std::stable_partition(all.begin(), all.end(), [](const N32RecordedSave &s) { return !s.whole(); });
    return all;
}

// The outcomes `change` moved are marked as the writer's, at the revision
// the change makes.
void n32RecordStamp(const N32RecordedSave &before, N32RecordedSave &after, const QString &writer)
{
    after.revision = before.revision + 1;
    after.changedAt = Clock::now().toMSecsSinceEpoch();
    // Stored and not needed are both done: one for the other is no change.
    for (int i = 0; i < kN32StepCount; ++i)
        if (after.steps[i] != before.steps[i] && !(n32StepDone(after.steps[i]) && n32StepDone(before.steps[i]))) {
            after.stepBy[i] = writer;
            after.stepAt[i] = after.revision;
        }
    for (auto &[type, u] : after.uploads) {
        const auto was = before.uploads.find(type);
        if (was == before.uploads.end() || was->second.outcome != u.outcome || was->second.image != u.image) {
            u.by = writer;
            u.at = after.revision;
        }
    }
}

} // namespace

bool N32RecordedSave::whole() const { return std::all_of(steps.begin(), steps.end(), n32StepDone); }

bool N32RecordedSave::storedStay() const
{
    return !hosp.isEmpty() && (n32StepDone(steps[kN32StepHosp]) || steps[kN32StepHosp] == N32StepOutcome::unknown);
}

bool N32RecordedSave::stayUnknown() const { return hosp.isEmpty() && steps[kN32StepHosp] == N32StepOutcome::unknown; }

bool N32RecordedSave::holdsStay() const { return storedStay() || stayUnknown(); }

const WriterMark &N32RecordedSave::markOf(int step, const QString &upload) const
{
    static const WriterMark none;
    if (upload.isEmpty())
        return step >= 0 && step < kN32StepCount ? onItsWay[step] : none;
    const auto it = uploads.find(upload);
    return it == uploads.end() ? none : it->second.onItsWay;
}

bool N32RecordedSave::doneElsewhere(int step, const QString &writer, qint64 seen) const
{
    return n32StepDone(steps[step]) && !stepBy[step].isEmpty() && stepBy[step] != writer && stepAt[step] > seen;
}

bool N32RecordedSave::uploadDoneElsewhere(const QString &type, const QString &writer, qint64 seen) const
{
    const auto it = uploads.find(type);
    return it != uploads.end() && n32StepDone(it->second.outcome) && !it->second.by.isEmpty() && it->second.by != writer &&
           it->second.at > seen;
}

bool N32RecordedSave::anyDoneElsewhere(const QString &writer, qint64 seen) const
{
    for (int i = 0; i < kN32StepCount; ++i)
        if (doneElsewhere(i, writer, seen))
            return true;
    return false;
}

bool N32RecordedSave::names(const QString &stay, const QString &stayPatient, const std::optional<QString> &stayCode) const
{
    return !hosp.isEmpty() && hosp == stay && !patient.isEmpty() && patient == stayPatient &&
           (!stayCode || nps.isEmpty() || nps == *stayCode);
}

QList<N32RecordedSave> N32SaveRecord::all(const SessionKey &key)
{
    try {
        return n32RecordParse(AccountStore::read(key, kN32RecordName, n32RecordCheck));
    } catch (...) {
        return {};
    }
}

std::optional<N32RecordedSave> N32SaveRecord::findStayIn(const QList<N32RecordedSave> &all, const QString &hosp,
                                                         const QString &patient, const std::optional<QString> &nps)
{
    for (const N32RecordedSave &s : all)
        if (s.names(hosp, patient, nps))
            return s;
    return std::nullopt;
}

std::optional<N32RecordedSave> N32SaveRecord::findStay(const SessionKey &key, const QString &hosp, const QString &patient,
                                                       const std::optional<QString> &nps)
{
    return findStayIn(all(key), hosp, patient, nps);
}

std::optional<N32RecordedSave> N32SaveRecord::find(const SessionKey &key, const QString &id)
{
    for (const N32RecordedSave &s : all(key))
        if (s.id == id)
            return s;
    return std::nullopt;
}

QList<N32RecordedSave> N32SaveRecord::unknownStaysOf(const QList<N32RecordedSave> &all, const QString &patient)
{
    QList<N32RecordedSave> out;
    if (patient.isEmpty())
        return out;
    for (const N32RecordedSave &s : all)
        if (s.stayUnknown() && s.patient == patient)
            out << s;
    return out;
}

QList<N32RecordedSave> N32SaveRecord::unfinished(const QList<N32RecordedSave> &all)
{
    QList<N32RecordedSave> out;
    for (const N32RecordedSave &s : all)
        if (s.unfinished())
            out.prepend(s);
    return out;
}

QCoro::Task<Result<QList<N32RecordedSave>>> N32SaveRecord::load(SessionKey key, AccountStore::OnBusy onBusy)
{
    const AccountStore::Check check = n32RecordCheck;
    const Result<Json> read = co_await AccountStore::readOffThread(key, kN32RecordName, check, std::move(onBusy));
    if (read.isError())
        co_return read.error();
    co_return Ok<QList<N32RecordedSave>>{n32RecordParse(read.value())};
}

N32Claim N32SaveRecord::decide(const N32ClaimAsk &ask, const N32RecordedSave &save, const QList<N32RecordedSave> &all)
{
    const int step = ask.store.step;
    const QString &upload = ask.store.upload;
    if (save.markOf(step, upload).heldBy(ask.writer))
        return N32Claim::held;
    // Another save's insert of a stay for the patient is on its way: the
    // stay it makes may be this one.
    if (upload.isEmpty() && step == kN32StepHosp && !ask.update && !ask.patient.isEmpty())
        for (const N32RecordedSave &other : all)
            if (other.id != save.id && other.patient == ask.patient && other.hosp.isEmpty() &&
                other.onItsWay[kN32StepHosp].heldBy(ask.writer))
                return N32Claim::held;
    if (ask.update)
        return N32Claim::send;
    N32StepOutcome outcome = N32StepOutcome::notSent;
    qint64 at = 0;
    if (!upload.isEmpty()) {
        const auto it = save.uploads.find(upload);
        if (it != save.uploads.end()) {
            outcome = it->second.outcome;
            at = it->second.at;
        }
        if (save.uploadDoneElsewhere(upload, ask.writer, ask.seen))
            outcome = N32StepOutcome::unknown;
    } else {
        outcome = save.steps[step];
        at = save.stepAt[step];
        switch (step) {
        case kN32StepER:
            if (!save.er.isEmpty() && n32StepDone(outcome))
                return N32Claim::done;
            break;
        case kN32StepLink:
            if (save.doneElsewhere(step, ask.writer, ask.seen) && !ask.er.isEmpty() && save.linkedEr == ask.er)
                return N32Claim::done;
            return N32Claim::send;
        case kN32StepNote:
            if (!save.noteLink.isEmpty())
                return N32Claim::done;
            break;
        case kN32StepInitial:
            if (save.doneElsewhere(step, ask.writer, ask.seen))
                return N32Claim::done;
            return N32Claim::send;
        default:
            break;
        }
    }
    // Sent before without a reply, and nobody has it on its way now: what
    // it may have stored is looked for, unless this save has looked since.
    if (outcome == N32StepOutcome::unknown && at > ask.lookedAt)
        return N32Claim::lookUp;
    return N32Claim::send;
}

namespace {

// Reads the record's admissions, hands them to `work` (which may change them)
// and writes them back, under the lock on a worker thread.
QCoro::Task<Result<Unit>> n32RecordRewrite(SessionKey key, std::function<void(QList<N32RecordedSave> &)> work,
                                           AccountStore::OnBusy onBusy)
{
    // Named, not temporaries in the await: the compiler destroys those twice.
    const AccountStore::Change onDisk = [work](Json &kept) {
        QList<N32RecordedSave> list = n32RecordParse(kept);
        work(list);
        n32RecordStore(kept, list);
    };
    const AccountStore::Check check = n32RecordCheck;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, kN32RecordName, onDisk, check, std::move(onBusy));
    co_return done;
}

// The admission of the id in the list, or a new one of that id.
N32RecordedSave n32RecordOf(const QList<N32RecordedSave> &list, const QString &id)
{
    for (const N32RecordedSave &s : list)
        if (s.id == id)
            return s;
    N32RecordedSave fresh;
    fresh.id = id;
    return fresh;
}

// `after` in place of `before` in the list, stamped as the writer's.
N32RecordedSave n32RecordPut(QList<N32RecordedSave> &list, const N32RecordedSave &before, N32RecordedSave after,
                             const QString &writer)
{
    after.id = before.id;
    n32RecordStamp(before, after, writer);
    list = n32RecordWith(list, after);
    return n32RecordKeeps(after) ? after : N32RecordedSave{};
}

} // namespace

QCoro::Task<Result<N32RecordedSave>> N32SaveRecord::change(SessionKey key, QString id, QString writer, Change change,
                                                           AccountStore::OnBusy onBusy)
{
    // Filled on the worker thread, read here once it is done.
    auto written = std::make_shared<N32RecordedSave>();
    const std::function<void(QList<N32RecordedSave> &)> work = [id, writer, change, written](QList<N32RecordedSave> &list) {
        const N32RecordedSave before = n32RecordOf(list, id);
        N32RecordedSave after = before;
        change(after);
        *written = n32RecordPut(list, before, after, writer);
    };
    const Result<Unit> done = co_await n32RecordRewrite(key, work, std::move(onBusy));
    if (done.isError())
        co_return done.error();
    co_return Ok<N32RecordedSave>{*written};
}

QCoro::Task<Result<N32ClaimAnswer>> N32SaveRecord::claim(SessionKey key, QString id, N32ClaimAsk ask, Change change,
                                                         AccountStore::OnBusy onBusy)
{
    auto answer = std::make_shared<N32ClaimAnswer>();
    const std::function<void(QList<N32RecordedSave> &)> work = [id, ask, change, answer](QList<N32RecordedSave> &list) {
        const N32RecordedSave before = n32RecordOf(list, id);
        answer->claim = decide(ask, before, list);
        if (answer->claim != N32Claim::send) {
            answer->save = n32RecordKeeps(before) ? before : N32RecordedSave{};
            return;
        }
        N32RecordedSave after = before;
        change(after);
        const WriterMark mine = WriterMark::now(ask.writer);
        if (ask.store.upload.isEmpty())
            after.onItsWay[ask.store.step] = mine;
        else
            after.uploads[ask.store.upload].onItsWay = mine;
        after.saving = mine;
        answer->save = n32RecordPut(list, before, after, ask.writer);
    };
    const Result<Unit> done = co_await n32RecordRewrite(key, work, std::move(onBusy));
    if (done.isError())
        co_return done.error();
    co_return Ok<N32ClaimAnswer>{*answer};
}

QCoro::Task<Result<Unit>> N32SaveRecord::forget(SessionKey key, QString id)
{
    const std::function<void(QList<N32RecordedSave> &)> work = [id](QList<N32RecordedSave> &list) {
        list.removeIf([&id](const N32RecordedSave &s) { return s.id == id; });
    };
    const Result<Unit> done = co_await n32RecordRewrite(key, work, {});
    co_return done;
}

void N32SaveRecord::put(const SessionKey &key, const N32RecordedSave &given)
{
    // Changed now, unless it says when.
    N32RecordedSave save = given;
    if (!save.changedAt)
        save.changedAt = Clock::now().toMSecsSinceEpoch();
    AccountStore::update(
        key, kN32RecordName, [&save](Json &kept) { n32RecordStore(kept, n32RecordWith(n32RecordParse(kept), save)); },
        n32RecordCheck);
}

QString N32SaveRecord::setAsideNotice()
{
    const QStringList aside = AccountStore::takeSetAside(kN32RecordName);
    if (aside.isEmpty())
        return {};
    QStringList names;
    for (const QString &path : aside)
        names << QDir::toNativeSeparators(path);
    // Told now: the damaged copy has nothing more to say.
    AccountStore::removeSetAside(aside);
    return kSetAsideText.arg(names.join(QStringLiteral(", ")));
}

QCoro::Task<Result<N32NoteClaim>> N32SaveRecord::claimDebitNote(SessionKey key, N32NoteAsk ask)
{
    auto answer = std::make_shared<N32NoteClaim>(N32NoteClaim::send);
    // Named, not temporaries in the await: the compiler destroys those twice.
    const AccountStore::Change onDisk = [ask, answer](Json &kept) {
        // The stay's admission, or an insert of a stay for its patient, that
        // a save in some window is still writing.
        for (const N32RecordedSave &s : n32RecordParse(kept)) {
            const bool stay = s.hosp == ask.hosp && (ask.patient.isEmpty() || s.patient.isEmpty() || s.patient == ask.patient);
            const bool code = !ask.nps.isEmpty() && s.nps == ask.nps;
            const bool insert = s.hosp.isEmpty() && !ask.patient.isEmpty() && s.patient == ask.patient;
            if ((stay || code || insert) && s.savingNow()) {
                *answer = N32NoteClaim::saving;
                return;
            }
        }
        QList<N32RecordedNote> notes = n32NotesParse(kept);
        const qint64 now = Clock::now().toMSecsSinceEpoch();
        const qint64 oldest = n32KeptSince(now);
        notes.removeIf([oldest](const N32RecordedNote &n) { return !n.onItsWay.live() && n.changedAt < oldest; });
        const auto it = std::find_if(notes.begin(), notes.end(), [&ask](const N32RecordedNote &n) { return n.hosp == ask.hosp; });
        if (it != notes.end()) {
            if (it->onItsWay.heldBy(ask.writer)) {
                *answer = N32NoteClaim::making;
                return;
            }
            // A writer gone with the note on its way: it may have been stored.
            const N32StepOutcome outcome = it->onItsWay.isEmpty() ? it->outcome : N32StepOutcome::unknown;
            // The backend counts it now; or it was stored before the count
            // was asked, and the count is the backend's word on it.
            if (ask.count > it->countBefore || (outcome == N32StepOutcome::stored && it->changedAt < ask.countAskedAt))
                notes.erase(it);
            else if (outcome == N32StepOutcome::stored)
                *answer = N32NoteClaim::made;
            else if (outcome == N32StepOutcome::unknown && !ask.overUnknown)
                *answer = N32NoteClaim::mayExist;
        }
        if (*answer == N32NoteClaim::send && !ask.dryRun) {
            notes.removeIf([&ask](const N32RecordedNote &n) { return n.hosp == ask.hosp; });
            notes << N32RecordedNote{ask.hosp, WriterMark::now(ask.writer), ask.count, N32StepOutcome::unknown, now};
        }
        n32NotesStore(kept, notes);
    };
    const AccountStore::Check check = n32RecordCheck;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, kN32RecordName, onDisk, check);
    if (done.isError())
        co_return done.error();
    co_return Ok<N32NoteClaim>{*answer};
}

QCoro::Task<Result<Unit>> N32SaveRecord::endDebitNote(SessionKey key, QString hosp, QString writer, N32StepOutcome outcome)
{
    const AccountStore::Change onDisk = [hosp, writer, outcome](Json &kept) {
        QList<N32RecordedNote> notes = n32NotesParse(kept);
        for (auto it = notes.begin(); it != notes.end(); ++it) {
            if (it->hosp != hosp || it->onItsWay.writer != writer)
                continue;
            // Nothing stored: nothing to tell another window.
            if (outcome == N32StepOutcome::failed) {
                notes.erase(it);
                break;
            }
            it->onItsWay = WriterMark{};
            it->outcome = outcome;
            it->changedAt = Clock::now().toMSecsSinceEpoch();
            break;
        }
        n32NotesStore(kept, notes);
    };
    const AccountStore::Check check = n32RecordCheck;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, kN32RecordName, onDisk, check);
    co_return done;
}

#include "ui/screens/n32/view_model/n32_save_record.h"

#include "utils/account_store.h"
#include "utils/boot_clock.h"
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

bool n32RecordFlag(const Json &obj, const char *key)
{
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return false;
    if (!v->is_boolean())
        throw N32RecordDamaged();
    return v->get<bool>();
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

// A debit note of a stay claimed or on its way, or made a short while ago.
struct N32RecordedNote {
    QString hosp;
    WriterMark onItsWay;
    qint64 countBefore = 0;
    N32StepOutcome outcome = N32StepOutcome::notSent;
    qint64 changedAt = 0;
    // Who recorded its end, and when on the boot clock; and whether a reply
    // came that did not confirm it.
    WriterMark ended;
    bool answered = false;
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
        note.ended = n32RecordMark(json::find(obj, "ended"));
        note.answered = n32RecordFlag(obj, "answered");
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
    for (const N32RecordedNote &n : notes) {
        list.push_back({{"hosp", json::str(n.hosp)}, {"onItsWay", n.onItsWay.toJson()}, {"countBefore", n.countBefore},
                        {"outcome", kN32OutcomeNames[int(n.outcome)]}, {"changedAt", n.changedAt},
                        {"ended", n.ended.toJson()}});
        if (n.answered)
            list.back()["answered"] = true;
    }
    kept["debitNotes"] = list;
}

// When the record was last found damaged and set aside (Clock, milliseconds
// since the epoch); 0 when never.
qint64 n32RecordLostAt(const Json &kept) { return n32RecordNumber(kept, "lostAt"); }

bool n32RecordCheck(const Json &kept)
{
    try {
        n32RecordParse(kept);
        n32NotesParse(kept);
        n32RecordLostAt(kept);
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

N32StepOutcome N32RecordedUpload::outcomeNow() const
{
    return !n32StepDone(outcome) && onItsWay.left > 0 ? N32StepOutcome::unknown : outcome;
}

N32StepOutcome N32RecordedSave::outcomeOf(int step) const
{
    return !n32StepDone(steps[step]) && onItsWay[step].left > 0 ? N32StepOutcome::unknown : steps[step];
}

bool N32RecordedSave::whole() const { return std::all_of(steps.begin(), steps.end(), n32StepDone); }

bool N32RecordedSave::storedStay() const
{
    return !hosp.isEmpty() && (n32StepDone(steps[kN32StepHosp]) || outcomeOf(kN32StepHosp) == N32StepOutcome::unknown);
}

bool N32RecordedSave::stayUnknown() const { return hosp.isEmpty() && outcomeOf(kN32StepHosp) == N32StepOutcome::unknown; }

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

namespace {

N32Claim n32ClaimOf(StoreFate fate)
{
    switch (fate) {
    case StoreFate::send:
        return N32Claim::send;
    case StoreFate::held:
        return N32Claim::held;
    case StoreFate::mayLand:
        return N32Claim::mayLand;
    case StoreFate::lookUp:
        return N32Claim::lookUp;
    case StoreFate::done:
        return N32Claim::done;
    case StoreFate::ask:
        break;
    }
    return N32Claim::ask;
}

// Another admission's insert of a stay for the patient, as a store of this
// one: held while its writer sends it, landing while its request may, and
// nothing to wait for otherwise (the admission check showed whether it
// stored an open stay).
StoreFacts n32OtherInsertFacts(const N32RecordedSave &other, const QString &writer)
{
    StoreFacts f;
    f.recorded = other.steps[kN32StepHosp];
    f.mark = other.onItsWay[kN32StepHosp];
    f.writer = writer;
    f.lookable = false;
    return f;
}

// What the record knows of the store asked of, as the one decision reads it.
StoreFacts n32StoreFacts(const N32ClaimAsk &ask, const N32RecordedSave &save)
{
    const int step = ask.store.step;
    const QString &upload = ask.store.upload;
    StoreFacts f;
    f.mark = save.markOf(step, upload);
    f.writer = ask.writer;
    f.notFoundOn = ask.notFoundOn;
    f.notFoundPastLanding = ask.notFoundPastLanding;
    f.anotherOn = ask.anotherOn;
    f.update = ask.update;
    f.shown = ask.shown;
    // An update names what it changes: what the backend shows of it says
    // nothing of the request that may still land.
    f.lookable = !ask.update;
    if (!upload.isEmpty()) {
        const auto it = save.uploads.find(upload);
        // A slot stored before takes a new picture as a new upload.
        if (it != save.uploads.end() && !storeDone(it->second.outcome))
            f.recorded = it->second.outcome;
        if (it != save.uploads.end())
            f.version = it->second.at;
        // Another window stored one since this one read the admission: the
        // stay's documents say whether it is this slot's picture, once they
        // show it.
        if (save.uploadDoneElsewhere(upload, ask.writer, ask.seen)) {
            f.recorded = StoreOutcome::unknown;
            f.knownStored = true;
        }
        return f;
    }
    f.recorded = save.steps[step];
    f.version = save.stepAt[step];
    if (ask.update && storeDone(f.recorded))
        f.recorded = StoreOutcome::notSent;
    switch (step) {
    case kN32StepHosp:
        // Found by the admission check among the patient's open stays, not
        // by a look of its own.
        f.lookable = false;
        break;
    case kN32StepER:
        if (storeDone(f.recorded) && save.er.isEmpty())
            f.recorded = StoreOutcome::notSent;
        break;
    case kN32StepLink:
        // Sent with each save (it names the visit), unless another window
        // linked the same visit since this one read the admission; the
        // stay's row shows which visit it is linked to.
        f.update = true;
        f.lookable = true;
        f.shown = f.shown || (save.doneElsewhere(step, ask.writer, ask.seen) && !ask.er.isEmpty() && save.linkedEr == ask.er);
        if (storeDone(f.recorded))
            f.recorded = StoreOutcome::notSent;
        break;
    case kN32StepNote:
        f.shown = f.shown || !save.noteLink.isEmpty();
        // The backend keeps no list of the documents it makes: one of
        // unknown outcome that the stay does not name is asked about once it
        // can no longer land. Not needed without a link is what older
        // clients recorded for a question answered "no": it stays unknown.
        f.asks = true;
        if (f.recorded == StoreOutcome::kept && save.noteLink.isEmpty())
            f.recorded = StoreOutcome::unknown;
        break;
    case kN32StepInitial:
        // No row shows it: sent again once nothing of it may still land.
        f.update = true;
        f.lookable = false;
        f.shown = f.shown || save.doneElsewhere(step, ask.writer, ask.seen);
        if (storeDone(f.recorded))
            f.recorded = StoreOutcome::notSent;
        break;
    default:
        break;
    }
    return f;
}

} // namespace

N32Claim N32SaveRecord::decide(const N32ClaimAsk &ask, const N32RecordedSave &save, const QList<N32RecordedSave> &all,
                               N32ClaimAnswer *answer)
{
    const StoreFacts facts = n32StoreFacts(ask, save);
    if (answer) {
        answer->state = storeStateOf(facts.recorded, facts.mark, facts.version);
        answer->landing = facts.mark.mayStillLand();
        answer->landsInMs = 0;
    }
    const auto said = [answer](N32Claim claim, const WriterMark &mark) {
        if (answer && claim == N32Claim::mayLand)
            answer->landsInMs = std::max(answer->landsInMs, mark.landsInMs());
        return claim;
    };
    const N32Claim own = n32ClaimOf(decideStore(facts));
    if (own == N32Claim::held || own == N32Claim::mayLand)
        return said(own, facts.mark);
    // Another save's insert of a stay for the patient is on its way, or may
    // still land: the stay it makes may be this one.
    if (ask.store.upload.isEmpty() && ask.store.step == kN32StepHosp && !ask.update && !ask.patient.isEmpty())
        for (const N32RecordedSave &other : all)
            if (other.id != save.id && other.patient == ask.patient && other.hosp.isEmpty()) {
                const N32Claim theirs = n32ClaimOf(decideStore(n32OtherInsertFacts(other, ask.writer)));
                if (theirs == N32Claim::held || theirs == N32Claim::mayLand)
                    return said(theirs, other.onItsWay[kN32StepHosp]);
            }
    return own;
}

bool N32SaveRecord::stayInsertSettled(const N32RecordedSave &save)
{
    const StoreFate fate = decideStore(n32OtherInsertFacts(save, QString()));
    return fate != StoreFate::held && fate != StoreFate::mayLand;
}

qint64 N32SaveRecord::landsInMs(const N32RecordedSave &save)
{
    qint64 most = 0;
    for (const WriterMark &mark : save.onItsWay)
        most = std::max(most, mark.landsInMs());
    for (const auto &[type, u] : save.uploads)
        most = std::max(most, u.onItsWay.landsInMs());
    return most;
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
        answer->claim = decide(ask, before, list, answer.get());
        // What the backend shows is recorded as it is found, by whichever
        // window finds it.
        const bool found = answer->claim == N32Claim::done && ask.shown;
        if (answer->claim != N32Claim::send && !found) {
            answer->save = n32RecordKeeps(before) ? before : N32RecordedSave{};
            return;
        }
        N32RecordedSave after = before;
        change(after);
        if (found) {
            answer->save = n32RecordPut(list, before, after, ask.writer);
            return;
        }
        // Claimed: this writer's, its request not left yet.
        if (ask.store.upload.isEmpty()) {
            StoreMarks::claimed(after.steps[ask.store.step], after.onItsWay[ask.store.step], ask.writer);
        } else {
            N32RecordedUpload &u = after.uploads[ask.store.upload];
            StoreMarks::claimed(u.outcome, u.onItsWay, ask.writer);
        }
        after.saving = WriterMark::now(ask.writer);
        answer->save = n32RecordPut(list, before, after, ask.writer);
    };
    const Result<Unit> done = co_await n32RecordRewrite(key, work, std::move(onBusy));
    if (done.isError())
        co_return done.error();
    co_return Ok<N32ClaimAnswer>{*answer};
}

QCoro::Task<Result<std::optional<N32RecordedSave>>> N32SaveRecord::leave(SessionKey key, QString id, QString writer,
                                                                         N32Store store, bool claimed, Change change,
                                                                         AccountStore::OnBusy onBusy)
{
    auto written = std::make_shared<std::optional<N32RecordedSave>>();
    const std::function<void(QList<N32RecordedSave> &)> work = [id, writer, store, claimed, change,
                                                                 written](QList<N32RecordedSave> &list) {
        const bool kept = std::any_of(list.begin(), list.end(), [&id](const N32RecordedSave &s) { return s.id == id; });
        const N32RecordedSave before = n32RecordOf(list, id);
        const WriterMark &mark = before.markOf(store.step, store.upload);
        const bool mine = StoreMarks::stillClaimed(mark, writer);
        // An admission the record does not keep yet (no stay) kept no claim
        // for anyone to take over.
        if (kept && (claimed ? !mine : !(mark.isEmpty() || mark.writer == writer || !mark.live())))
            return;
        N32RecordedSave after = before;
        change(after);
        *written = n32RecordPut(list, before, after, writer);
    };
    const Result<Unit> done = co_await n32RecordRewrite(key, work, std::move(onBusy));
    if (done.isError())
        co_return done.error();
    co_return Ok<std::optional<N32RecordedSave>>{*written};
}

QCoro::Task<Result<Unit>> N32SaveRecord::forget(SessionKey key, QString id)
{
    const std::function<void(QList<N32RecordedSave> &)> work = [id](QList<N32RecordedSave> &list) {
        list.removeIf([&id](const N32RecordedSave &s) { return s.id == id; });
    };
    const Result<Unit> done = co_await n32RecordRewrite(key, work, {});
    co_return done;
}

QCoro::Task<Result<bool>> N32SaveRecord::forgetIf(SessionKey key, QString id, StillEnds still, AccountStore::OnBusy onBusy)
{
    auto gone = std::make_shared<bool>(false);
    const std::function<void(QList<N32RecordedSave> &)> work = [id, still, gone](QList<N32RecordedSave> &list) {
        const auto it = std::find_if(list.begin(), list.end(), [&id](const N32RecordedSave &s) { return s.id == id; });
        if (it == list.end() || !still(*it, list))
            return;
        list.erase(it);
        *gone = true;
    };
    const Result<Unit> done = co_await n32RecordRewrite(key, work, std::move(onBusy));
    if (done.isError())
        co_return done.error();
    co_return Ok<bool>{*gone};
}

qint64 N32SaveRecord::refreshMs() { return WriterMark::lifeMs() / 4; }

QCoro::Task<Result<Unit>> N32SaveRecord::refresh(SessionKey key, QString id, QString writer)
{
    const std::function<void(QList<N32RecordedSave> &)> work = [id, writer](QList<N32RecordedSave> &list) {
        const auto young = [&writer](WriterMark &mark) {
            if (!mark.isEmpty() && mark.writer == writer)
                mark = mark.refreshed();
        };
        for (N32RecordedSave &s : list) {
            if (s.id != id)
                continue;
            young(s.saving);
            for (WriterMark &mark : s.onItsWay)
                young(mark);
            for (auto &[type, u] : s.uploads)
                young(u.onItsWay);
        }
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

namespace {

// The record's copies set aside and not told yet, taken: the text that tells
// them ("" for none), and when the newest was set aside (0 for none).
std::pair<QString, qint64> n32RecordTakeAside(const SessionKey &key)
{
    qint64 newest = 0;
    QStringList names;
    for (const AccountStore::SetAside &copy : AccountStore::takeSetAside(key, kN32RecordName)) {
        names << QDir::toNativeSeparators(copy.path);
        newest = std::max(newest, copy.at.isValid() ? copy.at.toMSecsSinceEpoch() : Clock::now().toMSecsSinceEpoch());
    }
    return {names.isEmpty() ? QString() : N32SaveRecord::kSetAsideText.arg(names.join(QStringLiteral(", "))), newest};
}

// Keeps in the record when it was last set aside, and answers what it keeps
// (`lost` itself when the record cannot be written).
QCoro::Task<qint64> n32RecordKeepLoss(SessionKey key, qint64 lost)
{
    auto kept = std::make_shared<qint64>(lost);
    // Named, not temporaries in the await: the compiler destroys those twice.
    const AccountStore::Change onDisk = [lost, kept](Json &record) {
        *kept = std::max(n32RecordLostAt(record), lost);
        record["lostAt"] = *kept;
    };
    const AccountStore::Check check = n32RecordCheck;
    const Result<Unit> written = co_await AccountStore::updateOffThread(key, kN32RecordName, onDisk, check);
    if (written.isError())
        co_return lost;
    co_return *kept;
}

} // namespace

QCoro::Task<QDateTime> N32SaveRecord::lostAt(SessionKey key, QString *told)
{
    const std::pair<QString, qint64> taken = n32RecordTakeAside(key);
    if (told)
        *told = taken.first;
    qint64 lost = 0;
    if (taken.second) {
        lost = co_await n32RecordKeepLoss(key, taken.second);
    } else {
        const AccountStore::Check check = n32RecordCheck;
        const Result<Json> read = co_await AccountStore::readOffThread(key, kN32RecordName, check);
        if (read.isOk())
            lost = n32RecordLostAt(read.value());
    }
    co_return lost ? QDateTime::fromMSecsSinceEpoch(lost) : QDateTime();
}

QCoro::Task<QString> N32SaveRecord::setAsideNotice(SessionKey key)
{
    const std::pair<QString, qint64> taken = n32RecordTakeAside(key);
    if (taken.second)
        co_await n32RecordKeepLoss(key, taken.second);
    co_return taken.first;
}

namespace {

// The backend counts the note the record keeps: more than before it was made.
bool n32NoteCounted(const N32RecordedNote &note, const N32NoteAsk &ask) { return ask.count > note.countBefore; }

// What the record says of a stay's note to `ask`, changing `notes` as it
// decides (a note the count shows, or one whose create never left, goes).
N32NoteAnswer n32NoteSays(QList<N32RecordedNote> &notes, const N32NoteAsk &ask)
{
    N32NoteAnswer answer;
    const auto it = std::find_if(notes.begin(), notes.end(), [&ask](const N32RecordedNote &n) { return n.hosp == ask.hosp; });
    if (it == notes.end())
        return answer;
    const WriterMark &mark = it->onItsWay;
    // The backend's count is its look at the note: it shows the note once it
    // counts more than before it was made. A count asked while the create
    // could still land proves nothing of it.
    StoreFacts f;
    f.recorded = it->outcome;
    f.mark = mark;
    f.version = it->changedAt;
    f.writer = ask.writer;
    f.shown = n32NoteCounted(*it, ask);
    f.notFoundOn = storeStateOf(f.recorded, mark, f.version);
    f.notFoundPastLanding = mark.left <= 0 || ask.countAsked.boot != mark.boot ||
                            ask.countAsked.ms - mark.left >= WriterMark::lifeMs();
    f.anotherOn = ask.anotherOn;
    f.asks = true;
    // A backend's reads may lag its writes for a while: not longer than a
    // request may take, or its count says what it holds.
    f.storedUnshown = it->outcome == N32StepOutcome::stored &&
                      BootClock::elapsedSince(it->ended.boot, it->ended.at) > WriterMark::lifeMs();
    answer.state = f.notFoundOn;
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    switch (decideStore(f)) {
    case StoreFate::held:
        answer.claim = N32NoteClaim::making;
        break;
    case StoreFate::send:
        break;
    case StoreFate::done:
        // Counted: the note asked for now is another. Stored a moment ago
        // and not counted yet: made.
        if (f.shown) {
            notes.erase(it);
            break;
        }
        answer.claim = N32NoteClaim::made;
        answer.at = QDateTime::fromMSecsSinceEpoch(it->changedAt);
        break;
    case StoreFate::mayLand:
    case StoreFate::lookUp:
        // Counted while its create could still land: counted again later.
        answer.claim = N32NoteClaim::mayLand;
        answer.at = QDateTime::fromMSecsSinceEpoch(now + mark.landsInMs());
        break;
    case StoreFate::ask:
        if (f.storedUnshown) {
            answer.claim = N32NoteClaim::madeNotCounted;
            answer.at = QDateTime::fromMSecsSinceEpoch(it->changedAt);
        } else {
            // This window's own create, told as what came of it; a window
            // that went without saying how it ended is another's.
            const bool here = mark.writer == ask.writer || (mark.isEmpty() && it->ended.writer == ask.writer);
            answer.claim = !here ? N32NoteClaim::mayExist
                           : it->answered ? N32NoteClaim::unconfirmedHere
                                          : N32NoteClaim::mayExistHere;
        }
        break;
    }
    return answer;
}

} // namespace

QCoro::Task<Result<N32NoteAnswer>> N32SaveRecord::claimDebitNote(SessionKey key, N32NoteAsk ask)
{
    auto answer = std::make_shared<N32NoteAnswer>();
    // Named, not temporaries in the await: the compiler destroys those twice.
    const AccountStore::Change onDisk = [ask, answer](Json &kept) {
        // The stay's admission, or an insert of a stay for its patient, that
        // a save in some window is still writing.
        for (const N32RecordedSave &s : n32RecordParse(kept)) {
            const bool stay = s.hosp == ask.hosp && (ask.patient.isEmpty() || s.patient.isEmpty() || s.patient == ask.patient);
            const bool code = !ask.nps.isEmpty() && s.nps == ask.nps;
            const bool insert = s.hosp.isEmpty() && !ask.patient.isEmpty() && s.patient == ask.patient;
            if ((stay || code || insert) && s.savingNow()) {
                answer->claim = N32NoteClaim::saving;
                return;
            }
        }
        QList<N32RecordedNote> notes = n32NotesParse(kept);
        const qint64 now = Clock::now().toMSecsSinceEpoch();
        const qint64 oldest = n32KeptSince(now);
        notes.removeIf([oldest](const N32RecordedNote &n) {
            return !n.onItsWay.live() && !n.onItsWay.mayStillLand() && n.changedAt < oldest;
        });
        *answer = n32NoteSays(notes, ask);
        if (answer->claim == N32NoteClaim::send && !ask.dryRun) {
            // Claimed: this writer's, its create not left yet. Over a note
            // the count does not show, whose outcome is not known, the claim
            // keeps that: its window may go before it sends.
            N32RecordedNote claimed;
            const auto was = std::find_if(notes.begin(), notes.end(), [&ask](const N32RecordedNote &n) { return n.hosp == ask.hosp; });
            if (was != notes.end() && !n32NoteCounted(*was, ask) && was->outcome != N32StepOutcome::stored) {
                claimed = *was;
                claimed.ended = WriterMark{};
                claimed.answered = false;
            }
            notes.removeIf([&ask](const N32RecordedNote &n) { return n.hosp == ask.hosp; });
            claimed.hosp = ask.hosp;
            StoreMarks::claimed(claimed.outcome, claimed.onItsWay, ask.writer);
            claimed.countBefore = ask.count;
            claimed.changedAt = now;
            notes << claimed;
        }
        n32NotesStore(kept, notes);
    };
    const AccountStore::Check check = n32RecordCheck;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, kN32RecordName, onDisk, check);
    if (done.isError())
        co_return done.error();
    co_return Ok<N32NoteAnswer>{*answer};
}

namespace {

using N32NoteChange = std::function<void(QList<N32RecordedNote> &, QList<N32RecordedNote>::iterator)>;

// Changes the note `writer` claimed for the stay, if it is still there.
QCoro::Task<Result<Unit>> n32NoteChange(SessionKey key, QString hosp, QString writer, N32NoteChange change)
{
    const AccountStore::Change onDisk = [hosp, writer, change](Json &kept) {
        QList<N32RecordedNote> notes = n32NotesParse(kept);
        const auto it = std::find_if(notes.begin(), notes.end(), [&](const N32RecordedNote &n) {
            return n.hosp == hosp && n.onItsWay.writer == writer;
        });
        if (it != notes.end())
            change(notes, it);
        n32NotesStore(kept, notes);
    };
    const AccountStore::Check check = n32RecordCheck;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, kN32RecordName, onDisk, check);
    co_return done;
}

} // namespace

QCoro::Task<Result<bool>> N32SaveRecord::debitNoteLeaving(SessionKey key, QString hosp, QString writer)
{
    auto left = std::make_shared<bool>(false);
    // Named, not temporaries in the await: the compiler destroys those twice.
    const N32NoteChange leaving = [left, writer](QList<N32RecordedNote> &, QList<N32RecordedNote>::iterator it) {
        // Only while the claim is still this writer's: what is there
        // otherwise is another window's.
        if (!StoreMarks::stillClaimed(it->onItsWay, writer))
            return;
        // Its mark says it left: of unknown outcome until it ended.
        it->onItsWay = it->onItsWay.leaving();
        it->changedAt = Clock::now().toMSecsSinceEpoch();
        *left = true;
    };
    const Result<Unit> done = co_await n32NoteChange(key, hosp, writer, leaving);
    if (done.isError())
        co_return done.error();
    co_return Ok<bool>{*left};
}

QCoro::Task<Result<Unit>> N32SaveRecord::endDebitNote(SessionKey key, QString hosp, QString writer, N32NoteEnd end)
{
    const N32NoteChange ended = [writer, end](QList<N32RecordedNote> &notes, QList<N32RecordedNote>::iterator it) {
        // Nothing stored, and nothing before it of unknown outcome: nothing
        // to tell another window.
        if (end == N32NoteEnd::failed && it->outcome != N32StepOutcome::unknown) {
            notes.erase(it);
            return;
        }
        // Without an outcome, its create may still land: for every window,
        // this one too, until its time has passed or the count shows it.
        StoreMarks::ended(it->outcome, it->onItsWay, end == N32NoteEnd::stored ? N32StepOutcome::stored : N32StepOutcome::unknown);
        it->ended = WriterMark::now(writer);
        it->answered = end == N32NoteEnd::unconfirmed;
        it->changedAt = Clock::now().toMSecsSinceEpoch();
    };
    const Result<Unit> done = co_await n32NoteChange(key, hosp, writer, ended);
    co_return done;
}

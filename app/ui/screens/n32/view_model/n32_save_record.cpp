#include "ui/screens/n32/view_model/n32_save_record.h"

#include "utils/account_store.h"

#include <QDir>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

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
    {"noteLink", &N32RecordedSave::noteLink}};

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
    for (int i = 0; i < kN32StepCount; ++i) {
        s.steps[i] = steps ? n32OutcomeOf(n32RecordText(*steps, kN32StepKeys[i])) : N32StepOutcome::notSent;
        s.stepBy[i] = by ? n32RecordText(*by, kN32StepKeys[i]) : QString();
        s.stepAt[i] = at ? n32RecordNumber(*at, kN32StepKeys[i]) : 0;
    }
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
            s.uploads[json::qs(type)] = up;
        }
    s.revision = n32RecordNumber(obj, "revision");
    return s;
}

Json n32RecordJson(const N32RecordedSave &s)
{
    Json obj = Json::object();
    for (const auto &[key, member] : kN32RecordTexts)
        obj[key] = json::str(s.*member);
    Json steps = Json::object(), by = Json::object(), at = Json::object();
    for (int i = 0; i < kN32StepCount; ++i) {
        steps[kN32StepKeys[i]] = kN32OutcomeNames[int(s.steps[i])];
        by[kN32StepKeys[i]] = json::str(s.stepBy[i]);
        at[kN32StepKeys[i]] = s.stepAt[i];
    }
    obj["steps"] = steps;
    obj["stepBy"] = by;
    obj["stepAt"] = at;
    Json uploads = Json::object();
    for (const auto &[type, u] : s.uploads)
        uploads[json::str(type)] = {{"outcome", kN32OutcomeNames[int(u.outcome)]}, {"image", json::str(u.image)},
                                    {"digest", json::str(u.digest)}, {"by", json::str(u.by)}, {"at", u.at}};
    obj["uploads"] = uploads;
    obj["revision"] = s.revision;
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

bool n32RecordCheck(const Json &kept)
{
    try {
        n32RecordParse(kept);
        return true;
    } catch (const N32RecordDamaged &) {
        return false;
    }
}

Json n32RecordKept(const QList<N32RecordedSave> &all)
{
    if (all.isEmpty())
        return Json::object();
    Json list = Json::array();
    for (const N32RecordedSave &s : all)
        list.push_back(n32RecordJson(s));
    return Json{{"admissions", list}};
}

// Writes `save` in place of the admission of its id, newest last; unfinished
// ones go before whole ones, and only whole ones are dropped for room.
QList<N32RecordedSave> n32RecordWith(QList<N32RecordedSave> all, const N32RecordedSave &save)
{
    all.removeIf([&save](const N32RecordedSave &s) { return s.id == save.id; });
    if (save.holdsStay())
        all << save;
    std::stable_partition(all.begin(), all.end(), [](const N32RecordedSave &s) { return !s.whole(); });
    qsizetype whole = std::count_if(all.begin(), all.end(), [](const N32RecordedSave &s) { return s.whole(); });
    for (auto it = all.begin(); it != all.end() && whole > N32SaveRecord::kKept;) {
        if (it->whole()) {
            it = all.erase(it);
            --whole;
        } else {
            ++it;
        }
    }
    return all;
}

// The outcomes `change` moved are marked as the writer's, at the revision
// the change makes.
void n32RecordStamp(const N32RecordedSave &before, N32RecordedSave &after, const QString &writer)
{
    after.revision = before.revision + 1;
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

std::optional<N32RecordedSave> N32SaveRecord::findStay(const SessionKey &key, const QString &hosp, const QString &patient,
                                                       const std::optional<QString> &nps)
{
    for (const N32RecordedSave &s : all(key))
        if (s.names(hosp, patient, nps))
            return s;
    return std::nullopt;
}

std::optional<N32RecordedSave> N32SaveRecord::find(const SessionKey &key, const QString &id)
{
    for (const N32RecordedSave &s : all(key))
        if (s.id == id)
            return s;
    return std::nullopt;
}

QList<N32RecordedSave> N32SaveRecord::unknownStaysOf(const SessionKey &key, const QString &patient)
{
    QList<N32RecordedSave> out;
    if (patient.isEmpty())
        return out;
    for (const N32RecordedSave &s : all(key))
        if (s.stayUnknown() && s.patient == patient)
            out << s;
    return out;
}

QList<N32RecordedSave> N32SaveRecord::unfinished(const SessionKey &key)
{
    QList<N32RecordedSave> out;
    for (const N32RecordedSave &s : all(key))
        if (!s.whole())
            out.prepend(s);
    return out;
}

QCoro::Task<Result<N32RecordedSave>> N32SaveRecord::change(SessionKey key, QString id, QString writer, Change change)
{
    // Filled on the worker thread, read here once it is done.
    auto written = std::make_shared<N32RecordedSave>();
    // Named, not temporaries in the await: the compiler destroys those twice.
    const AccountStore::Change onDisk = [id, writer, change, written](Json &kept) {
            QList<N32RecordedSave> list = n32RecordParse(kept);
            N32RecordedSave before;
            before.id = id;
            for (const N32RecordedSave &s : list)
                if (s.id == id)
                    before = s;
            N32RecordedSave after = before;
            change(after);
            after.id = id;
            n32RecordStamp(before, after, writer);
            list = n32RecordWith(list, after);
            kept = n32RecordKept(list);
            *written = after.holdsStay() ? after : N32RecordedSave{};
        };
    const AccountStore::Check check = n32RecordCheck;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, kN32RecordName, onDisk, check);
    if (done.isError())
        co_return done.error();
    co_return Ok<N32RecordedSave>{*written};
}

QCoro::Task<Result<Unit>> N32SaveRecord::forget(SessionKey key, QString id)
{
    const AccountStore::Change onDisk = [id](Json &kept) {
        QList<N32RecordedSave> list = n32RecordParse(kept);
        list.removeIf([&id](const N32RecordedSave &s) { return s.id == id; });
        kept = n32RecordKept(list);
    };
    const AccountStore::Check check = n32RecordCheck;
    const Result<Unit> done = co_await AccountStore::updateOffThread(key, kN32RecordName, onDisk, check);
    co_return done;
}

void N32SaveRecord::put(const SessionKey &key, const N32RecordedSave &save)
{
    AccountStore::update(
        key, kN32RecordName, [&save](Json &kept) { kept = n32RecordKept(n32RecordWith(n32RecordParse(kept), save)); },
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
    return kSetAsideText.arg(names.join(QStringLiteral(", ")));
}

#include "ui/screens/n32/view_model/n32_save_record.h"

#include "utils/account_store.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QString kN32RecordName = QStringLiteral("admission-saves");

// The stores by the names the file keeps them under.
const char *const kN32StepKeys[kN32StepCount] = {"patient", "hosp", "er", "link", "note", "initial"};
const char *const kN32OutcomeNames[] = {"notSent", "failed", "stored", "unknown", "kept"};

QString n32RecordText(const Json &obj, const char *key)
{
    const Json *v = json::find(obj, key);
    return v && v->is_string() ? json::qs(v->get_ref<const std::string &>()) : QString();
}

N32StepOutcome n32OutcomeOf(const QString &name)
{
    for (int i = 0; i < int(std::size(kN32OutcomeNames)); ++i)
        if (name == QLatin1String(kN32OutcomeNames[i]))
            return N32StepOutcome(i);
    return N32StepOutcome::notSent;
}

// The texts of an admission, by the names the file keeps them under.
const std::pair<const char *, QString N32RecordedSave::*> kN32RecordTexts[] = {
    {"id", &N32RecordedSave::id},   {"patient", &N32RecordedSave::patient},
    {"hosp", &N32RecordedSave::hosp}, {"nps", &N32RecordedSave::nps},
    {"er", &N32RecordedSave::er},   {"admissionDate", &N32RecordedSave::admissionDate},
    {"noteLink", &N32RecordedSave::noteLink}};

N32RecordedSave n32RecordFrom(const Json &obj)
{
    N32RecordedSave s;
    for (const auto &[key, member] : kN32RecordTexts)
        s.*member = n32RecordText(obj, key);
    const Json *steps = json::find(obj, "steps");
    for (int i = 0; i < kN32StepCount; ++i)
        s.steps[i] = steps ? n32OutcomeOf(n32RecordText(*steps, kN32StepKeys[i])) : N32StepOutcome::notSent;
    return s;
}

Json n32RecordJson(const N32RecordedSave &s)
{
    Json obj = Json::object();
    for (const auto &[key, member] : kN32RecordTexts)
        obj[key] = json::str(s.*member);
    Json steps = Json::object();
    for (int i = 0; i < kN32StepCount; ++i)
        steps[kN32StepKeys[i]] = kN32OutcomeNames[int(s.steps[i])];
    obj["steps"] = steps;
    return obj;
}

QList<N32RecordedSave> n32RecordAll(const SessionKey &key)
{
    const Json kept = AccountStore::read(key, kN32RecordName);
    QList<N32RecordedSave> out;
    if (const Json *list = json::find(kept, "admissions"); list && list->is_array())
        for (const Json &obj : *list)
            if (obj.is_object())
                out << n32RecordFrom(obj);
    return out;
}

bool n32Done(N32StepOutcome o) { return o == N32StepOutcome::stored || o == N32StepOutcome::kept; }

} // namespace

bool N32RecordedSave::whole() const { return std::all_of(steps.begin(), steps.end(), n32Done); }

bool N32RecordedSave::storedStay() const
{
    return !hosp.isEmpty() && (n32Done(steps[kN32StepHosp]) || steps[kN32StepHosp] == N32StepOutcome::unknown);
}

bool N32RecordedSave::holdsStay() const
{
    return storedStay() || (hosp.isEmpty() && steps[kN32StepHosp] == N32StepOutcome::unknown);
}

std::optional<N32RecordedSave> N32SaveRecord::findByHosp(const SessionKey &key, const QString &hosp)
{
    if (hosp.isEmpty())
        return std::nullopt;
    for (const N32RecordedSave &s : n32RecordAll(key))
        if (s.hosp == hosp)
            return s;
    return std::nullopt;
}

std::optional<N32RecordedSave> N32SaveRecord::find(const SessionKey &key, const QString &id)
{
    for (const N32RecordedSave &s : n32RecordAll(key))
        if (s.id == id)
            return s;
    return std::nullopt;
}

QList<N32RecordedSave> N32SaveRecord::unknownInserts(const SessionKey &key)
{
    QList<N32RecordedSave> out;
    for (const N32RecordedSave &s : n32RecordAll(key))
        if (s.hosp.isEmpty() && s.steps[kN32StepHosp] == N32StepOutcome::unknown)
            out << s;
    return out;
}

void N32SaveRecord::put(const SessionKey &key, const N32RecordedSave &save)
{
    AccountStore::update(key, kN32RecordName, [&save](Json &kept) {
        Json list = Json::array();
        if (const Json *old = json::find(kept, "admissions"); old && old->is_array())
            for (const Json &obj : *old)
                if (obj.is_object() && n32RecordText(obj, "id") != save.id)
                    list.push_back(obj);
        // The newest last: the oldest go first past the bound.
        if (save.holdsStay())
            list.push_back(n32RecordJson(save));
        while (list.size() > size_t(kKept))
            list.erase(list.begin());
        kept = list.empty() ? Json::object() : Json{{"admissions", list}};
    });
}

void N32SaveRecord::forget(const SessionKey &key, const QString &id)
{
    N32RecordedSave gone;
    gone.id = id;
    put(key, gone);
}

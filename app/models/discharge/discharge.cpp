/*
 * Turns the backend's Greek-keyed discharge form into a Discharge and writes it back in two
 * shapes, a full print map and a smaller store body. Reading goes through small checked readers
 * that take a missing or null key as a default and fail on a wrong JSON type, so most texts come
 * out as "" rather than unset. Writing does the reverse for absent parts: the key stays and its
 * value is null, with defaults only for the NPS doctor of the print map. The note's own fields
 * pass through one table shared by reading and printing.
 */
#include "models/discharge/discharge.h"

#include "models/text_table.h"

#include <QStringList>

namespace {

const char *const kDefaultOutcome = "ΙΑΣΗ - ΒΕΛΤΙΩΣΗ";
const char *const kDefaultNpsAttending = "ΜΕΡΤΙΚΑΣ";
// Kept as a text because it doubles as the fallback that integerText parses, giving pk 1; toJson
// puts it in the print map as the text "1".
const char *const kDefaultNpsAttendingPk = "1";

// Pairs each wire key with its member once, for both fromJson and toJson. A new note field needs a
// row here, or it is neither read nor printed.
const wire::TextTable<Exitirio> &exitirioTable()
{
    using E = Exitirio;
    static const wire::TextTable<E> t{
        {"Exitirio", &E::exitirio},
        {"ExitirioHosp", &E::exitirioHosp},
        {"ExitirioNpsCode", &E::exitirioNpsCode},
        {"ExitirioDateTime", &E::exitirioDateTime},
        {"ExitirioStaff", &E::exitirioStaff},
        {"ExitirioAttending", &E::exitirioAttending},
        {"ExitirioStatus", &E::exitirioStatus},
        {"ExitirioOperator", &E::exitirioOperator},
        {"ExitirioModified", &E::exitirioModified},
        {"ExitirioCreator", &E::exitirioCreator},
        {"ExitirioCreated", &E::exitirioCreated},
    };
    return t;
}

// Because this never returns, the readers below can use the value right after their type check
// without a branch of their own.
[[noreturn]] void wrongType(const char *key, const char *what)
{
    json::formatFailure(QStringLiteral("The discharge's \"%1\" is not %2").arg(QString::fromUtf8(key), QString::fromUtf8(what)));
}

// A text, or the fallback when the key is missing or null.
QString textOr(const Json &obj, const char *key, const QString &fallback = QString(QLatin1String("")))
{
    const Json *v = json::find(obj, key);
    // Only a missing or null key takes the fallback; an empty text is kept. For "Έκβαση", null
    // gives the default outcome while "" stays "".
    if (!v || v->is_null())
        return fallback;
    if (!v->is_string())
        wrongType(key, "a text");
    return json::qs(v->get_ref<const std::string &>());
}

// An integer held in a text (a JSON number fails); a text that is not one
// leaves the pk unset, and one past 64 bits fails rather than save no doctor.
std::optional<qint64> integerText(const Json &obj, const char *key, const char *fallback)
{
    // The fallback is parsed like a sent text, so a missing key with fallback "0" gives pk 0,
    // while a sent "abc" gives no pk at all.
    return json::exactIntegerText(textOr(obj, key, QString::fromUtf8(fallback)), key);
}

// Missing and null count as false. Any other value that is not a JSON boolean, such as 1 or
// "true", fails.
bool flag(const Json &obj, const char *key)
{
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return false;
    if (!v->is_boolean())
        wrongType(key, "a boolean");
    return v->get<bool>();
}

// Returns a reference into obj, or to the shared empty array when the key is missing or null, so
// obj must outlive its use. The empty array is static because a reference to a local one would
// dangle.
const Json &objectArray(const Json &obj, const char *key)
{
    static const Json empty = Json::array();
    const Json *v = json::find(obj, key);
    if (!v || v->is_null())
        return empty;
    if (!v->is_array())
        wrongType(key, "a list");
    // Every item is checked before the list is handed out, so the caller's loop can look up keys
    // in each item without testing it again.
    for (const Json &item : *v)
        if (!item.is_object())
            wrongType(key, "a list of objects");
    return *v;
}

// A procedure code: a text or a number, read through its text form.
std::optional<qint64> procedureCode(const Json &item)
{
    const Json *v = json::find(item, "Κωδικός");
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string() && !v->is_number())
        wrongType("Κωδικός", "a text or a number");
    // The dereference relies on the check above: only texts and numbers get here, and both have a
    // text form.
    return json::exactIntegerText(*json::textForm(*v), "Κωδικός");
}

Json opt(const std::optional<QString> &v) { return json::fromOptText(v); }

// Works for any record with an optional name, which lets Room share it with the insurance, staff,
// doctor and clinic records.
template <typename Record>
Json nameOf(const std::optional<Record> &r)
{
    return r ? opt(r->name) : Json(nullptr);
}

Json pkNumber(const std::optional<qint64> &pk) { return pk ? Json(*pk) : Json(nullptr); }

// The patient's details that the print and store forms share, in their order.
void putPatientDetails(Json &out, const Patient *p)
{
    // Without a patient the keys are still written, each as null, so both forms keep the same set
    // of keys.
    out["Πατρώνυμο"] = p ? opt(p->fatherName) : Json(nullptr);
    out["Φύλο"] = p ? opt(p->gender) : Json(nullptr);
    out["Ημ/νια γέννησης"] = p ? opt(p->dob) : Json(nullptr);
    out["Διεύθυνση"] = p ? opt(p->address) : Json(nullptr);
    out["Τηλέφωνο"] = p ? opt(p->phone) : Json(nullptr);
    out["ΑΜΚΑ"] = p ? opt(p->amka) : Json(nullptr);
}

// An unset list becomes null and an empty one becomes []. The print map asks for descriptions; the
// store body sends only code and flag.
Json diagnoses(const std::optional<QList<MDiagnosis>> &list, bool withDescription)
{
    if (!list)
        return nullptr;
    Json out = Json::array();
    for (const MDiagnosis &d : *list) {
        Json item = Json::object();
        item["Κωδικός"] = opt(d.pk);
        if (withDescription)
            item["Περιγραφή"] = opt(d.name);
        // An unset flag stays null instead of turning into false.
        item["PrimaryFlag"] = d.primaryFlag ? Json(*d.primaryFlag) : Json(nullptr);
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace

namespace discharge_detail {

// Expects the last name first. "A B" gives A and B, "A B C" gives A and "B C", and "A B C D" gives
// "A B" and "C D". One word, five or more, or an empty text give two empty names and split =
// false. Blanks are not trimmed: "A" and "B" with two blanks between them count as three words, so
// the first name becomes " B".
NameSplit splitName(const QString &source)
{
    // Split at every single blank: two blanks in a row make an empty word.
    const QStringList t = source.split(QLatin1Char(' '));
    const QChar blank(QLatin1Char(' '));
    switch (t.size()) {
    case 4:
        return {t[0] + blank + t[1], t[2] + blank + t[3], true};
    case 3:
        return {t[0], t[1] + blank + t[2], true};
    case 2:
        return {t[0], t[1], true};
    default:
        return {QString(QLatin1String("")), QString(QLatin1String("")), false};
    }
}

} // namespace discharge_detail

Discharge Discharge::fromJson(const Json &obj)
{
    json::expectObject(obj);
    Discharge d;

    Patient p;
    const QString npsName = textOr(obj, "Ονοματεπώνυμο στο ΝΠΣ");
    // Asterisks are stripped from this name only; the NPS name is used as sent.
    const QString name = textOr(obj, "Ονοματεπώνυμο").remove(QLatin1Char('*'));
    // The NPS name wins whenever it is not empty, but only for the split; p.name below keeps the
    // other one.
    const QString source = npsName.isEmpty() ? name : npsName;
    const auto split = discharge_detail::splitName(source);
    p.lastName = split.lastName;
    p.firstName = split.firstName;
    // Both name parts are empty in this case, so the whole text is kept here or it would be lost.
    if (!split.split)
        p.unsplitName = source;
    p.name = name;

    Hosp h;
    h.npsCode = textOr(obj, "Κωδικός ΝΠΣ");
    h.admitionDate = textOr(obj, "Ημ/νια εισόδου");
    h.dischargeDate = textOr(obj, "Ημ/νια εξόδου");
    h.dischargeTime = textOr(obj, "Ώρα εξόδου");
    // The form carries only the names of the insurances and the clinic, so their pks stay unset.
    h.insurance = Insurance(std::nullopt, textOr(obj, "Κύρια ασφάλιση"));
    h.secondaryInsurance = Insurance(std::nullopt, textOr(obj, "Δευτερεύουσα ασφάλιση"));
    h.insurancePercentage = textOr(obj, "Ποσοστό συμμετοχής");
    // Only the pk is read here, so toJson prints null under "Θεράπων" until a name is filled in.
    // The same holds for the second and the co-attending doctor below.
    h.attendingDoctor = Staff(integerText(obj, "Θεράπων PK", "0"), std::nullopt);
    h.attendingDoctorInNps = Staff(integerText(obj, "Θεράπων στο ΝΠΣ PK", kDefaultNpsAttendingPk),
                                   textOr(obj, "Θεράπων στο ΝΠΣ", QString::fromUtf8(kDefaultNpsAttending)));
    h.secondaryAttendingDoctor = Doctor(integerText(obj, "ExitirioSecondAttending", "0"), std::nullopt);
    h.coAttendingDoctor = Doctor(integerText(obj, "ExitirioCoAttending", "0"), std::nullopt);
    h.clinic = Clinic(std::nullopt, textOr(obj, "Κλινική"));
    h.room = Room{textOr(obj, "Κλίνη")};

    p.fatherName = textOr(obj, "Πατρώνυμο");
    p.gender = textOr(obj, "Φύλο");
    p.dob = textOr(obj, "Ημ/νια γέννησης");
    p.address = textOr(obj, "Διεύθυνση");
    p.phone = textOr(obj, "Τηλέφωνο");
    p.amka = textOr(obj, "ΑΜΚΑ");

    d.outcome = Outcome{textOr(obj, "Έκβαση", QString::fromUtf8(kDefaultOutcome))};

    // The list is set even when the key is missing, so toJson then writes [] and not null. The
    // procedures below follow the same rule.
    QList<MDiagnosis> diagnosesRead;
    for (const Json &item : objectArray(obj, "Διαγνώσεις εξόδου (ICD-10)"))
        diagnosesRead.append(MDiagnosis{textOr(item, "Κωδικός"), textOr(item, "Περιγραφή"), flag(item, "PrimaryFlag")});
    d.mdiagnosis = std::move(diagnosesRead);

    QList<MedProcedure> procedures;
    for (const Json &item : objectArray(obj, "Ιατρικές πράξεις"))
        procedures.append(MedProcedure{procedureCode(item), textOr(item, "Περιγραφή")});
    d.medProcedures = std::move(procedures);

    d.history = textOr(obj, "Ιστορικό νοσηλείας");
    d.instructions = textOr(obj, "Οδηγίες εξόδου");
    d.followUps = textOr(obj, "FollowUps");
    // The note's fields lie in the same flat object as the Greek keys, not in a nested one.
    d.exitirio = exitirioTable().read(obj);
    d.patientIsForeigner = textOr(obj, "PatientIsForeigner");
    // Unlike the other texts, a missing or null "Deleted" stays unset instead of becoming "", so
    // toJson gives null back.
    if (const Json *deleted = json::find(obj, "Deleted"); deleted && !deleted->is_null())
        d.deleted = textOr(obj, "Deleted");
    d.floorDescription = textOr(obj, "FoolDescription"); // the backend's spelling

    // Moved in last, since h and p are filled in several steps above and must not be read after
    // this.
    d.hosp = std::move(h);
    d.patient = std::move(p);
    return d;
}

Json Discharge::toJson() const
{
    // Plain pointers into this object, null for an absent part, so each line below can choose
    // between value and null.
    const Hosp *h = hosp ? &*hosp : nullptr;
    const Patient *p = patient ? &*patient : nullptr;
    Json out = Json::object();

    out["Κωδικός ΝΠΣ"] = h ? opt(h->npsCode) : Json(nullptr);
    out["Ημ/νια εισόδου"] = h ? opt(h->admitionDate) : Json(nullptr);
    out["Ημ/νια εξόδου"] = h ? opt(h->dischargeDate) : Json(nullptr);
    out["Ώρα εξόδου"] = h ? opt(h->dischargeTime) : Json(nullptr);
    out["Κύρια ασφάλιση"] = h ? nameOf(h->insurance) : Json(nullptr);
    out["Δευτερεύουσα ασφάλιση"] = h ? nameOf(h->secondaryInsurance) : Json(nullptr);
    out["Ποσοστό συμμετοχής"] = h ? opt(h->insurancePercentage) : Json(nullptr);
    // The print template spells these two with a capital Σ.
    const Staff *inNps = h && h->attendingDoctorInNps ? &*h->attendingDoctorInNps : nullptr;
    // The default replaces an absent name only; an empty one is printed as it is.
    out["Θεράπων Στο ΝΠΣ"] = inNps && inNps->name ? json::fromText(*inNps->name) : Json(kDefaultNpsAttending);
    out["Θεράπων Στο ΝΠΣ PK"] = inNps && inNps->pk ? Json(*inNps->pk) : Json(kDefaultNpsAttendingPk);
    out["Θεράπων"] = h ? nameOf(h->attendingDoctor) : Json(nullptr);
    out["Συνθεράπων"] = h ? nameOf(h->secondaryAttendingDoctor) : Json(nullptr);
    out["Συνπαρακολούθηση"] = h ? nameOf(h->coAttendingDoctor) : Json(nullptr);
    out["Κλινική"] = h ? nameOf(h->clinic) : Json(nullptr);
    // The clinic code of the print map comes from floorDescription, which fromJson reads from
    // "FoolDescription".
    out["Κωδικός Κλινικής"] = opt(floorDescription);
    out["Κλίνη"] = h ? nameOf(h->room) : Json(nullptr);

    out["Επώνυμο"] = p ? opt(p->lastName) : Json(nullptr);
    out["Όνομα"] = p ? opt(p->firstName) : Json(nullptr);
    out["Ονοματεπώνυμο"] = p ? json::fromText(p->fullName()) : Json(nullptr);
    putPatientDetails(out, p);

    out["Έκβαση"] = outcome ? opt(outcome->description) : Json(nullptr);
    out["Διαγνώσεις εξόδου (ICD-10)"] = diagnoses(mdiagnosis, true);
    if (medProcedures) {
        Json list = Json::array();
        for (const MedProcedure &m : *medProcedures) {
            Json item = Json::object();
            item["Κωδικός"] = pkNumber(m.pk);
            item["Περιγραφή"] = opt(m.name);
            list.push_back(std::move(item));
        }
        out["Ιατρικές πράξεις"] = std::move(list);
    } else {
        out["Ιατρικές πράξεις"] = nullptr;
    }
    out["Ιστορικό νοσηλείας"] = opt(history);
    out["Οδηγίες εξόδου"] = opt(instructions);
    out["FollowUps"] = opt(followUps);
    // Walks the same table that fromJson reads with, so the keys cannot drift apart. The member
    // access binds as (*exitirio).*(f.member).
    for (const auto &f : exitirioTable().fields())
        out[f.key] = exitirio ? opt((*exitirio).*f.member) : Json(nullptr);
    out["PatientIsForeigner"] = opt(patientIsForeigner);
    out["Deleted"] = opt(deleted);
    return out;
}

// A separate set of keys, not a cut of the print map: the NPS doctor's key has a small σ here, and
// the full name goes under the NPS name key that fromJson reads first.
Json Discharge::toStoreJson(const std::optional<QString> &activeUser) const
{
    const Hosp *h = hosp ? &*hosp : nullptr;
    const Patient *p = patient ? &*patient : nullptr;
    const Exitirio *e = exitirio ? &*exitirio : nullptr;
    Json out = Json::object();
    out["Κωδικός ΝΠΣ"] = h ? opt(h->npsCode) : Json(nullptr);
    out["ActiveUser"] = opt(activeUser);
    out["Ονοματεπώνυμο στο ΝΠΣ"] = p ? json::fromText(p->fullName()) : Json(nullptr);
    // The note's status travels under this Greek key here, but as "ExitirioStatus" in the print
    // map.
    out["Κατάσταση"] = e ? opt(e->exitirioStatus) : Json(nullptr);
    putPatientDetails(out, p);
    // No default doctor here, unlike in toJson: an unset doctor or pk is stored as null.
    out["Θεράπων στο ΝΠΣ PK"] = h && h->attendingDoctorInNps ? pkNumber(h->attendingDoctorInNps->pk) : Json(nullptr);
    out["ExitirioDateTime"] = e ? opt(e->exitirioDateTime) : Json(nullptr);
    out["Έκβαση"] = outcome ? opt(outcome->description) : Json(nullptr);
    out["Ιστορικό νοσηλείας"] = opt(history);
    out["Οδηγίες εξόδου"] = opt(instructions);
    out["FollowUps"] = opt(followUps);
    out["Διαγνώσεις εξόδου (ICD-10)"] = diagnoses(mdiagnosis, false);
    return out;
}

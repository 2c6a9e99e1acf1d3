/*
 * Keeps the patient register's filter, its reference lists and the rows last loaded, and runs the
 * account sync. The filter is one shared JSON map: applyFilter() turns the texts chosen on screen
 * into codes inside it, refreshList() writes the paging into it, and _loadPage() sends that same
 * map. loadList covers the reference lists as well as the page, because codeFor() and
 * getRefDataDescription() translate between names and codes by searching those lists. The account
 * sync is a separate command that reports through actionState and the last error.
 */
#include "ui/w500_patients/view_model/w500_patients_view_model.h"

#include "repositories/city_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/insurance_repository.h"
#include "repositories/insurer_repository.h"
#include "repositories/patients_repository.h"
#include "ui/core/widgets/ov_error.h"
#include "ui/w500_patients/view_model/patient_lookups.h"

namespace {

// An entry without a name yields an empty string instead of being skipped, so the result keeps the
// length and order of items.
template <typename T>
QStringList namesOf(const QList<T> &items)
{
    QStringList out;
    out.reserve(items.size());
    for (const T &i : items)
        out << i.name.value_or(QString());
    return out;
}

// Compares decimal text, so pk 7 matches the code "7" but not "07"; an unknown code or a nameless
// entry gives an empty string.
template <typename T>
QString nameForKey(const QList<T> &items, const QString &code)
{
    for (const T &i : items)
        if (i.pk && QString::number(*i.pk) == code)
            return i.name.value_or(QString());
    return QString();
}

// The key of the first entry with that name, as decimal text.
template <typename T>
std::optional<QString> keyForName(const QList<T> &items, const QString &name)
{
    // With duplicate names the first entry wins, and one lacking a pk or a name is passed over;
    // the empty result lets codeFor() fall back to the text itself.
    for (const T &i : items)
        if (i.pk && i.name && *i.name == name)
            return QString::number(*i.pk);
    return std::nullopt;
}

// Decides which lookup the three reference-data methods use: these names go to enumList(), other
// names are compared with the four id-and-name lists.
bool isEnumName(const QString &name)
{
    return name == u"Attendance" || name == u"Deleted" || name == u"IncludeDeleted" || name == u"FamilyStatus"
           || name == u"Gender";
}

} // namespace

W500PatientsViewModel::W500PatientsViewModel(std::shared_ptr<CityRepository> cityRepository,
                                             std::shared_ptr<DoctorRepository> doctorRepository,
                                             std::shared_ptr<EnumsRepository> enumsRepository,
                                             std::shared_ptr<InsuranceRepository> insuranceRepository,
                                             std::shared_ptr<InsurerRepository> insurerRepository,
                                             std::shared_ptr<PatientsRepository> patientsRepository, QObject *parent)
    : OVRegisterListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      accountSync(new Command0<Unit>([this] { return _accountSync(); }, this)),
      actionState(new ActionStateNotifier(ActionState::idle, this)), _cityRepository(std::move(cityRepository)),
      _doctorRepository(std::move(doctorRepository)), _enumsRepository(std::move(enumsRepository)),
      _insuranceRepository(std::move(insuranceRepository)), _insurerRepository(std::move(insurerRepository)),
      _patientsRepository(std::move(patientsRepository)),
      _lookups(kEnumNames.split(QLatin1Char(',')), PatientLookups::EmptyChoice::Leading)
{
}

W500PatientsViewModel::~W500PatientsViewModel() = default;

// The starting request: newest patient number first, an empty "Filter" object for applyFilter() to
// fill, and the paging as it stands now.
Json W500PatientsViewModel::getDefaultFilter()
{
    Json map = Json::object();
    map["OrderBy"] = "Patient DESC";
    map["PageKey"] = pageStats().currentPage;
    map["PageMaxSize"] = pageStats().recordsPerPage;
    map["Filter"] = Json::object();
    map["Options"] = Json{{"IncludeHospCount", 1}, {"IncludeEnumValues", 1}, {"IncludeAge", 1}};
    return map;
}

void W500PatientsViewModel::refreshList()
{
    // Paging is written into the live map before the load starts, because _loadPage() sends the
    // map as it finds it; the chosen filters stay untouched.
    const std::shared_ptr<Json> map = filter();
    (*map)["PageKey"] = pageStats().currentPage;
    (*map)["PageMaxSize"] = pageStats().recordsPerPage;
    startLoad(loadList);
}

// Turns a displayed text into the code the request carries: the stored value for an enumeration,
// the pk in decimal for a list. A city named by text with pk 12 becomes "12".
Json W500PatientsViewModel::codeFor(const QString &refDataKey, const QString &text) const
{
    if (isEnumName(refDataKey)) {
        for (const Enum &e : enumList(refDataKey))
            if (e.description && *e.description == text && e.value)
                return *e.value;
        // A text that matches no description is passed on as typed, so the filter is still applied
        // rather than dropped.
        return json::fromText(text);
    }
    std::optional<QString> key;
    if (refDataKey == u"City")
        key = keyForName(_lookups.cities(), text);
    else if (refDataKey == u"Doctor")
        key = keyForName(_lookups.doctors(), text);
    else if (refDataKey == u"Insurance")
        key = keyForName(_lookups.insurances(), text);
    else if (refDataKey == u"Insurer")
        key = keyForName(_lookups.insurers(), text);
    return json::fromText(key.value_or(text));
}

// Edits the shared map in place: keys absent from filters keep the value an earlier call gave
// them.
void W500PatientsViewModel::applyFilter(const FilterList &filters)
{
    const std::shared_ptr<Json> map = filter();
    // Indexing a missing key creates a null, so this also covers a map that has no "Filter" yet.
    if (!(*map)["Filter"].is_object())
        (*map)["Filter"] = Json::object();
    Json &inner = (*map)["Filter"];
    // The two special keys are tested before the kind, so they are handled the same way whatever
    // control supplies them. "Παπ" under NameLike becomes "Παπ%", a prefix match; the cast to
    // SelectFilter relies on kind() having said Select.
    for (const auto &f : filters) {
        Json value(nullptr);
        if (f->value && !f->value->isEmpty()) {
            const QString &text = *f->value;
            if (f->key == u"NameLike")
                value = json::fromText(text + QLatin1Char('%'));
            else if (f->key == u"IncludeDeleted")
                value = codeFor(QStringLiteral("IncludeDeleted"), text);
            else if (f->kind() == Filter::Kind::Select)
                value = codeFor(std::static_pointer_cast<SelectFilter>(f)->refDataKey, text);
            else
                value = json::fromText(text);
        }
        // A cleared filter stays in the map as an explicit null.
        inner[f->key.toStdString()] = std::move(value);
    }
    // A new filter shows its first page: the page the old one was on may not
    // exist for it.
    firstPage();
}

// Gives the display texts that codeFor() later maps back to codes; an unknown list name gives no
// choices.
QStringList W500PatientsViewModel::getRefDataItems(const QString &refDataKey)
{
    if (isEnumName(refDataKey)) {
        QStringList out;
        for (const Enum &e : enumList(refDataKey))
            out << e.description.value_or(QString());
        return out;
    }
    if (refDataKey == u"City")
        return namesOf(_lookups.cities());
    if (refDataKey == u"Doctor")
        return namesOf(_lookups.doctors());
    if (refDataKey == u"Insurance")
        return namesOf(_lookups.insurances());
    if (refDataKey == u"Insurer")
        return namesOf(_lookups.insurers());
    return {};
}

QString W500PatientsViewModel::getRefDataDescription(const QString &refDataKey, const QString &code)
{
    if (isEnumName(refDataKey)) {
        // Returning early keeps an enumeration entry whose value text is empty from matching an
        // empty code.
        if (code.isEmpty())
            return QString();
        for (const Enum &e : enumList(refDataKey))
            if (e.value && e.valueText() == code)
                return e.description.value_or(QString());
        return QString();
    }
    if (refDataKey == u"City")
        return nameForKey(_lookups.cities(), code);
    if (refDataKey == u"Doctor")
        return nameForKey(_lookups.doctors(), code);
    if (refDataKey == u"Insurance")
        return nameForKey(_lookups.insurances(), code);
    if (refDataKey == u"Insurer")
        return nameForKey(_lookups.insurers(), code);
    // A key that belongs to no reference list has nothing to translate, so the code itself is
    // shown.
    return code;
}

QCoro::Task<Result<Unit>> W500PatientsViewModel::_loadList()
{
    // Not a coroutine itself: it passes the two steps and the error handler to the shared routine
    // and returns that routine's task.
    return loadReferenceThenPage([this] { return _loadLookups(); }, [this] { return _loadPage(); },
                                 [this](const Error &error) {
                                     // Nothing may leave the list loading for ever.
                                     return failWithReference<Unit>(error);
                                 });
}

QCoro::Task<Result<Unit>> W500PatientsViewModel::_loadLookups()
{
    // Each list is replaced as its reply comes in; a failure leaves the
    // ones after it as they were.
    PatientLookupSources sources{_enumsRepository, _cityRepository, _doctorRepository, _insuranceRepository,
                                 _insurerRepository};
    // _lookups was constructed without repositories, so each load supplies the ones this object
    // holds.
    return _lookups.load(std::move(sources));
}

QCoro::Task<Result<Unit>> W500PatientsViewModel::_loadPage()
{
    // The map itself goes to the service (it adds "ActiveUser" to it); the
    // local reference keeps it alive should the filter be reset meanwhile.
    const std::shared_ptr<Json> map = filter();
    const std::optional<Result<PatientList>> page = co_await newestReply(_patientsRepository->getPatientsList(*map));
    // No reply to show here: the rows and page totals stay as they are and the command ends
    // without an error.
    if (!page)
        co_return Result<Unit>(Ok<Unit>{});
    if (page->isError())
        co_return failWithReference<Unit>(page->error());
    const PatientList &list = page->value();
    // Totals and rows are both replaced before showLoaded(), so the list is not announced with one
    // of them stale.
    setPageStats(pageStats().copyWith(std::nullopt, list.totalPages, list.totalMatches));
    _rows = list.patients;
    co_return showLoaded();
}

QCoro::Task<Result<Unit>> W500PatientsViewModel::_accountSync()
{
    // Starts as an error and is overwritten on either path below, by the reply or by the caught
    // exception, so the code after the try handles both alike.
    Result<Unit> outcome = Result<Unit>(Error());
    // Taken before the first wait, so that the check after the reply compares against the session
    // the sync was started in.
    const SessionScope session;
    try {
        actionState->setValue(ActionState::busy);
        Result<Unit> r = co_await _patientsRepository->accountSync(session);
        outcome = std::move(r);
    } catch (...) {
        outcome = Result<Unit>(Error::fromCurrentException());
    }
    // The list it answered for was the ended session's: its outcome is shown
    // to nobody.
    if (!session.isCurrent()) {
        actionState->setValue(ActionState::idle);
        co_return outcome;
    }
    if (outcome.isOk()) {
        // The last error is set before the state in both branches, so whoever reacts to the state
        // change reads the error that belongs to it.
        setLastError(std::nullopt);
        actionState->setValue(ActionState::idle);
    } else {
        setLastError(outcome.error());
        actionState->setValue(OVError::isUpgradeRequired(outcome.error()) ? ActionState::updateRequired : ActionState::error);
    }
    notifyListeners();
    co_return outcome;
}

#include "moc_w500_patients_view_model.cpp"

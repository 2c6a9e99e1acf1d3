/*
 * Loads the doctors register one page at a time and translates between the codes the backend uses
 * and the names the user sees. A load first fills _refEntries and _refItems, then requests a page
 * with the filter map and rewrites the codes in its rows as names. That order matters, because
 * rows are resolved once, on arrival, against the lists held at that moment. applyFilter() goes
 * the other way, from a chosen name to the code stored in the map. A reference list that cannot be
 * read leaves just the empty choice, while a failed page read ends the load with an error.
 */
#include "ui/w201_doctors/view_model/w201_doctors_view_model.h"

#include "registry.h"
#include "repositories/city_repository.h"
#include "repositories/doctor_repository.h"
#include "repositories/enums_repository.h"
#include "repositories/institution_repository.h"
#include "repositories/specialty_repository.h"
#include "repositories/staff_repository.h"

#include <algorithm>

namespace {

using W201RefEntry = W201DoctorsViewModel::RefEntry;

// The entries of a lookup list: those with a name and a pk, name trimmed,
// after the empty entry.
template <typename T>
QList<W201RefEntry> w201LookupEntries(const Result<QList<T>> &result)
{
    // Starts with one default-built entry, empty in display and code: the choice that means no
    // filter, and all that a failed read offers.
    QList<W201RefEntry> out(1);
    if (result.isError())
        return out;
    for (const T &r : result.value()) {
        const QString name = r.name.value_or(QString()).trimmed();
        // A missing pk gives an empty code, which drops the record below: its name could be chosen
        // but would have no code to send.
        const QString code = r.pk ? QString::number(*r.pk) : QString();
        if (!name.isEmpty() && !code.trimmed().isEmpty())
            out.append(W201RefEntry{name, code});
    }
    return out;
}

// The keys of the "Filter" map, in the order the backend expects them.
const char *const kW201FilterKeys[] = {"Doctor", "DoctorName", "NameLike", "DoctorSpecialty", "DoctorState", "DoctorActive",
                                       "DoctorInstitution", "DoctorCooperation", "DoctorLogistirioStatus",
                                       "DoctorCurrrentCooperation", "DoctorCurrentCommunication", "DoctorCity"};

// The 20 keys of a row and, for a code, the reference list that names it.
const char *const kW201RowKeys[][2] = {
    {"Doctor", nullptr},
    {"DoctorName", nullptr},
    {"DoctorHospitalName", nullptr},
    {"DoctorMobile", nullptr},
    {"DoctorState", "DoctorState"},
    {"DoctorEmail", nullptr},
    {"DoctorSpecialty", "DoctorSpecialty"},
    {"DoctorActive", "DoctorActive"},
    {"DoctorCooperation", "DoctorCooperation"},
    {"DoctorCity", "DoctorCity"},
    {"DoctorAddress", nullptr},
    {"DoctorPhone", nullptr},
    {"DoctorInstitution", "DoctorInstitution"},
    {"DoctorCurrentCommunication", "DoctorCurrentCommunication"},
    {"DoctorCurrrentCooperation", "DoctorCurrrentCooperation"},
    {"DoctorCooperationAssignedAt", nullptr},
    {"DoctorCooperationAssignedUntil", nullptr},
    {"DoctorCooperationChangeReason", nullptr},
    {"DoctorOperator", nullptr},
    {"Deleted", "IncludeDeleted"},
};

// The enumeration keys in load order: the key, then the names tried for it
// when they differ from the key alone.
QList<QStringList> w201EnumKeys()
{
    // "DoctorActive" is listed twice on purpose: first as the key to fill, then as the first name
    // to try, with "YesNo" as the fallback.
    return {QStringList{"DoctorState"}, QStringList{"DoctorActive", "DoctorActive", "YesNo"},
            QStringList{"DoctorCooperation"}, QStringList{"DoctorLogistirioStatus"}};
}

QList<W201RefEntry> w201EmptyEntries() { return QList<W201RefEntry>{W201RefEntry{}}; }

QList<W201RefEntry> w201DeletedEntries()
{
    // Display and code are the same word here, so a choice reaches the filter unchanged and a
    // row's "Deleted" value reads the same after its lookup.
    const QString yes = QStringLiteral("ΝΑΙ"), no = QStringLiteral("ΟΧΙ");
    return {W201RefEntry{}, W201RefEntry{no, no}, W201RefEntry{yes, yes}};
}

// Works on a copy, so the caller's options stay as they were. Other options are kept, the two
// flags are overwritten, and a null pointer or a value that is not an object counts as no options.
Json w201Options(const Json *existing)
{
    Json options = existing && existing->is_object() ? *existing : Json::object();
    options["IncludeEnumValues"] = "ΝΑΙ";
    options["IncludeMetrics"] = "ΝΑΙ";
    return options;
}

} // namespace

W201Repositories W201Repositories::fromRegistry(Registry &r)
{
    return W201Repositories{r.get<CityRepository>(),        r.get<DoctorRepository>(),    r.get<EnumsRepository>(),
                            r.get<InstitutionRepository>(), r.get<SpecialtyRepository>(), r.get<StaffRepository>()};
}

// The lambda only captures this and reads _repos when the command runs, so loadList may be built
// before _repos is filled. The braces fill W201Repositories by position, in the order of its
// fields.
W201DoctorsViewModel::W201DoctorsViewModel(std::shared_ptr<CityRepository> cityRepository,
                                           std::shared_ptr<DoctorRepository> doctorRepository,
                                           std::shared_ptr<EnumsRepository> enumsRepository,
                                           std::shared_ptr<InstitutionRepository> institutionRepository,
                                           std::shared_ptr<SpecialtyRepository> specialtyRepository,
                                           std::shared_ptr<StaffRepository> staffRepository, QObject *parent)
    : OVRegisterListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      actionState(new ActionStateNotifier(ActionState::idle, this)),
      _repos{std::move(cityRepository),        std::move(doctorRepository),    std::move(enumsRepository),
             std::move(institutionRepository), std::move(specialtyRepository), std::move(staffRepository)}
{
}

W201DoctorsViewModel::~W201DoctorsViewModel() = default;

Json W201DoctorsViewModel::getDefaultFilter()
{
    // Paging numbers travel as text: with 50 records per page on page 3, "Top" and "PageMaxSize"
    // are "50" and "PageKey" is "3".
    const QString perPage = QString::number(pageStats().recordsPerPage);
    Json inner = Json::object();
    // Each key is present from the start, with null for no restriction; "IncludeDeleted" is the
    // exception and starts at "ΟΧΙ".
    for (const char *key : kW201FilterKeys)
        inner[key] = nullptr;
    inner["IncludeDeleted"] = "ΟΧΙ";
    Json map = Json::object();
    map["OrderBy"] = "DoctorName ASC";
    map["Top"] = json::str(perPage);
    map["PageKey"] = json::str(QString::number(pageStats().currentPage));
    map["PageMaxSize"] = json::str(perPage);
    map["Filter"] = std::move(inner);
    map["Options"] = w201Options(nullptr);
    return map;
}

void W201DoctorsViewModel::refreshList()
{
    // Runs the whole of loadList, so the reference lists are read again along with the page.
    startLoad(loadList);
}

// Writes the strip's values into the shared filter map in place, so later page loads and refreshes
// keep using them. Keys that have no row in the strip keep their value.
void W201DoctorsViewModel::applyFilter(const FilterList &filters)
{
    const std::shared_ptr<Json> map = filter();
    if (!(*map)["Filter"].is_object())
        (*map)["Filter"] = Json::object();
    Json &inner = (*map)["Filter"];
    for (const auto &f : filters) {
        const QString text = f->value.value_or(QString()).trimmed();
        // An empty row stores null instead of being skipped; otherwise a cleared filter would keep
        // its former value.
        Json value(nullptr);
        if (!text.isEmpty()) {
            if (f->key == u"NameLike") {
                // The name filter matches on the beginning: "Παπ" is sent as "Παπ%".
                value = json::fromText(text + QLatin1Char('%'));
            } else if (f->kind() == Filter::Kind::Select) {
                // The cast is unchecked and relies on kind() being Select for SelectFilter objects
                // alone.
                const QString list = std::static_pointer_cast<SelectFilter>(f)->refDataKey;
                // Text that matches no entry is sent as it stands. Displays are stored trimmed, so
                // the trimmed text can be compared exactly.
                QString code = text;
                for (const W201RefEntry &e : _refEntries.value(list))
                    if (e.display == text)
                        code = e.code;
                value = json::fromText(code);
            } else {
                value = json::fromText(text);
            }
        }
        inner[f->key.toStdString()] = std::move(value);
    }
    // Called after the loop, so that the first page is asked for with the complete filter.
    firstPage();
}

QStringList W201DoctorsViewModel::getRefDataItems(const QString &refDataKey) { return _refItems.value(refDataKey); }

QString W201DoctorsViewModel::getRefDataDescription(const QString &refDataKey, const QString &code)
{
    if (code.isEmpty())
        return QString();
    const auto it = _refEntries.constFind(refDataKey);
    // Without a list, or without a match in it, the code itself is returned, so the user still
    // sees a value.
    if (it == _refEntries.cend() || it->isEmpty())
        return code;
    for (const W201RefEntry &e : *it)
        if (e.code == code)
            return e.display;
    return code;
}

// Stores one reference list in two forms that must change together: _refEntries for translating
// names and codes, in load order, and _refItems for the drop-down, sorted.
void W201DoctorsViewModel::_setRefValues(const QString &key, const QList<RefEntry> &entries)
{
    // One entry per display text: the first position, the later code.
    QList<RefEntry> merged;
    for (const RefEntry &e : entries) {
        // Displays must be unique because applyFilter() finds a code by its display. For example
        // A=1, B=2, A=3 becomes A=3, B=2.
        auto same = std::find_if(merged.begin(), merged.end(), [&e](const RefEntry &m) { return m.display == e.display; });
        if (same != merged.end())
            same->code = e.code;
        else
            merged.append(e);
    }
    QStringList items;
    for (const RefEntry &e : merged)
        items << e.display;
    // The empty text first, the others by UTF-16 code units.
    std::sort(items.begin(), items.end(), [](const QString &a, const QString &b) {
        if (a.isEmpty() != b.isEmpty())
            return a.isEmpty();
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    _refEntries.insert(key, merged);
    _refItems.insert(key, items);
}

// Tries the names in turn and keeps the first list with a usable entry. Key and names are taken by
// value, so they live in the coroutine's frame across each co_await.
QCoro::Task<void> W201DoctorsViewModel::_setEnumRefValues(QString key, QStringList names)
{
    for (const QString &name : names) {
        Result<QList<Enum>> read = co_await _repos.enums->getEnumValues(name);
        if (read.isError())
            continue;
        QList<RefEntry> entries = w201EmptyEntries();
        for (const Enum &item : read.value()) {
            // The description is preferred and the value text stands in for it; an item with
            // neither is left out.
            QString display = item.description.value_or(QString()).trimmed();
            if (display.isEmpty())
                display = item.valueText().trimmed();
            if (display.isEmpty())
                continue;
            entries.append(RefEntry{display, item.valueText()});
        }
        // The empty entry is always there, so a size of 1 means nothing usable was read, and the
        // next name is tried just as after an error.
        if (entries.size() > 1) {
            _setRefValues(key, entries);
            co_return;
        }
    }
    // No name gave a list: the key still gets the empty choice, so its drop-down is not left
    // without an entry.
    _setRefValues(key, w201EmptyEntries());
}

QCoro::Task<void> W201DoctorsViewModel::_loadRefData()
{
    // The old lists go before the first read, so until a key is filled again its lookups return
    // the bare code and its choices are empty.
    _refEntries.clear();
    _refItems.clear();
    // Each enumeration key with the names tried in turn (named first: g++ 12
    // mishandles braced lists inside awaited calls).
    const QList<QStringList> enumKeys = w201EnumKeys();
    for (const QStringList &names : enumKeys) {
        const QString key = names.first();
        // A lone name is both key and candidate. With more, the first is only the key:
        // "DoctorActive", "DoctorActive", "YesNo" tries the last two.
        const QStringList candidates = names.mid(names.size() > 1 ? 1 : 0);
        co_await _setEnumRefValues(key, candidates);
    }
    const auto specialties = co_await _repos.specialties->getSpecialtiesForDropdown();
    _setRefValues(QStringLiteral("DoctorSpecialty"), w201LookupEntries(specialties));
    const auto institutions = co_await _repos.institutions->getInstitutionsForDropdown();
    _setRefValues(QStringLiteral("DoctorInstitution"), w201LookupEntries(institutions));
    const auto cities = co_await _repos.cities->getCitiesForDropdown();
    _setRefValues(QStringLiteral("DoctorCity"), w201LookupEntries(cities));
    const auto communication = co_await _repos.staff->getAttendingDoctors();
    _setRefValues(QStringLiteral("DoctorCurrentCommunication"), w201LookupEntries(communication));
    const auto cooperation = co_await _repos.staff->getAttendingDoctors();
    _setRefValues(QStringLiteral("DoctorCurrrentCooperation"), w201LookupEntries(cooperation));
    _setRefValues(QStringLiteral("IncludeDeleted"), w201DeletedEntries());
}

// Turns a row's code into its display text. A null pointer or blank value gives an empty string,
// and an unknown code is returned as trimmed text.
QString W201DoctorsViewModel::_resolveRefDisplay(const Json *code, const QString &refKey) const
{
    const QString text = code ? json::textForm(*code).value_or(QString()).trimmed() : QString();
    if (text.isEmpty())
        return QString();
    const auto it = _refEntries.constFind(refKey);
    if (it == _refEntries.cend() || it->isEmpty())
        return text;
    for (const RefEntry &e : *it)
        if (e.code.trimmed() == text)
            return e.display;
    return text;
}

// Builds a row with exactly the keys of kW201RowKeys: others are dropped, a missing plain value
// becomes null and a missing code becomes empty text. A new grid column therefore needs its key in
// that table.
Json W201DoctorsViewModel::_normalizeListRow(const Json &row) const
{
    Json out = Json::object();
    for (const auto &key : kW201RowKeys) {
        const Json *value = json::find(row, key[0]);
        if (key[1])
            out[key[0]] = json::str(_resolveRefDisplay(value, QString::fromLatin1(key[1])));
        else
            out[key[0]] = value ? *value : Json(nullptr);
    }
    return out;
}

QCoro::Task<Result<Unit>> W201DoctorsViewModel::_loadList()
{
    // The reference step comes first because _loadPage() needs _refEntries to name the codes in
    // its rows.
    return loadReferenceThenPage([this] { return _loadReference(); }, [this] { return _loadPage(); },
                                 [this](const Error &error) {
                                     // Nothing may leave the list loading for ever.
                                     return failWithReference<Unit>(error);
                                 });
}

// A list that fails is offered empty; the step itself never fails.
QCoro::Task<Result<Unit>> W201DoctorsViewModel::_loadReference()
{
    co_await _loadRefData();
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Unit>> W201DoctorsViewModel::_loadPage()
{
    // The paging values go into a copy; the map itself stays as it was.
    Json request = *filter();
    const QString perPage = QString::number(pageStats().recordsPerPage);
    request["Top"] = json::str(perPage);
    request["PageKey"] = json::str(QString::number(pageStats().currentPage));
    request["PageMaxSize"] = json::str(perPage);
    request["Options"] = w201Options(json::find(request, "Options"));
    const std::optional<Result<DoctorList>> page = co_await newestReply(_repos.doctors->getDoctorsList(request));
    // No value means there is no reply to show: the rows and the paging stay as they are, and the
    // command still ends with Ok.
    if (!page)
        co_return Result<Unit>(Ok<Unit>{});
    if (page->isError())
        co_return failWithReference<Unit>(page->error());
    const DoctorList &list = page->value();
    QList<Json> rows;
    rows.reserve(list.doctors.size());
    for (const Json &row : list.doctors)
        rows.append(_normalizeListRow(row));
    // The rows are replaced only once all are converted, and they and the page totals are in place
    // before showLoaded() is called.
    _rows = std::move(rows);
    setPageStats(pageStats().copyWith(std::nullopt, list.totalPages, list.totalMatches));
    co_return showLoaded();
}

#include "moc_w201_doctors_view_model.cpp"

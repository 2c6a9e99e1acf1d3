/*
 * Turns the filter map and page state into a list request, and the reply into rows of display
 * text. A load first makes sure the reference lists are there, then fetches one page, because rows
 * that come without names are filled from those lists. The filter, page state and reference lists
 * are shared between calls, so refreshList writes the page into the filter before it starts the
 * load. A failed reply leaves through failList before the rows or messages are replaced here.
 */
#include "ui/w12_er/view_model/w12_er_view_model.h"

#include "models/grid/grid_text_row.h"
#include "repositories/w12_repository.h"
#include "ui/core/view_model/ov_envelope_messages.h"
#include "utils/clock.h"
#include "utils/utils.h"

#include <QDateTime>

namespace {

constexpr qint64 kW12RowsPerPage = 25;
// Nine days, 777600 seconds: opened on 10 May at 14:00, the default list starts at 1 May 14:00.
constexpr qint64 kW12DefaultWindowSecs = 9 * 24 * 3600;

QString w12TextOf(const Json &row, const char *key) { return json::textFormOf(row, key); }

} // namespace

W12ERViewModel::W12ERViewModel(std::shared_ptr<W12Repository> repository, QObject *parent)
    : OVRegisterListViewModel(parent), loadList(new Command0<Unit>([this] { return _loadList(); }, this)),
      _repository(std::move(repository))
{
    // Before the base first reads the default filter, which carries the size.
    setPageStats(PageStats{1, 1, 0, kW12RowsPerPage});
}

W12ERViewModel::~W12ERViewModel() = default;

Json W12ERViewModel::getDefaultFilter()
{
    // The clock is read once, so both ends of the window are measured from the same moment.
    const QDateTime now = Clock::now();
    Json map = Json::object();
    map["OrderBy"] = "erDate";
    map["OrderDir"] = "DESC";
    map["Page"] = json::str(QString::number(pageStats().currentPage));
    map["PageSize"] = json::str(QString::number(pageStats().recordsPerPage));
    map["Filter"] = Json{{"DateFrom", json::str(Utils::formatDateTime(now.addSecs(-kW12DefaultWindowSecs)))},
                         {"DateTo", json::str(Utils::formatDateTime(now))}};
    return map;
}

void W12ERViewModel::refreshList()
{
    // Edits a copy, so whoever still holds the old filter pointer does not see its page change.
    auto copy = std::make_shared<Json>(*filter());
    (*copy)["Page"] = json::str(QString::number(pageStats().currentPage));
    (*copy)["PageSize"] = json::str(QString::number(pageStats().recordsPerPage));
    setFilter(copy);
    startLoad(loadList);
}

bool W12ERViewModel::supportsLikeField(const QString &key) { return key == kPatientLikeKey; }

void W12ERViewModel::applyFilter(const FilterList &filters)
{
    // Runs before firstPage, so that whatever the page change sets off already reads the new
    // filter.
    setFilter(std::make_shared<Json>(ovFilterWithRows(*filter(), filters, _ref, &W12ERViewModel::supportsLikeField)));
    firstPage();
}

QStringList W12ERViewModel::getRefDataItems(const QString &refDataKey) { return _ref.items(refDataKey); }

QString W12ERViewModel::getRefDataDescription(const QString &refDataKey, const QString &code)
{
    return _ref.description(refDataKey, code);
}

// Flattens the filter: the entries of the inner "Filter" object become top-level keys beside the
// page and order. Page and size come from pageStats as numbers, not from the text copies in the
// map. With DateFrom "x" and ERPatientName " ", only DateFrom is added, as blank values are left
// out.
Json W12ERViewModel::buildRequest()
{
    const std::shared_ptr<Json> map = filter();
    Json body = Json::object();
    body["Page"] = pageStats().currentPage;
    body["PageSize"] = pageStats().recordsPerPage;
    body["OrderBy"] = json::str(mapText(*map, "OrderBy", QStringLiteral("erDate")));
    body["OrderDir"] = json::str(mapText(*map, "OrderDir", QStringLiteral("DESC")));
    if (const Json *inner = json::find(*map, "Filter"); inner && inner->is_object()) {
        for (const auto &[key, value] : inner->items()) {
            const QString text = json::textForm(value).value_or(QString()).trimmed();
            if (!text.isEmpty())
                body[key] = json::str(text);
        }
    }
    return body;
}

QString W12ERViewModel::formatDate(const QString &value)
{
    // Only the first ten characters are converted, so "2024-03-05T10:20" loses its time. Empty,
    // shorter or dashless text passes through.
    if (value.contains(QLatin1Char('-')) && value.size() >= 10)
        return Utils::toUIDate(value.left(10));
    return value;
}

Json W12ERViewModel::normalizeListRow(const Json &row) const
{
    Json out = grid::textRow(row);
    // A name sent in the row wins; the code is looked up only when that name is empty. The list
    // name must match one registered in buildRefData.
    auto named = [&](const char *nameKey, const char *list, const char *codeKey) {
        const QString name = w12TextOf(row, nameKey);
        out[nameKey] = json::str(!name.isEmpty() ? name : _ref.description(QString::fromLatin1(list), w12TextOf(row, codeKey)));
    };
    out["er"] = json::str(w12TextOf(row, "er"));
    out["erDate"] = json::str(formatDate(w12TextOf(row, "erDate")));
    named("clinicName", "ERClinic", "clinic");
    named("doctorName", "ERDoctor", "doctor");
    named("familyDoctorName", "ERFamilyDoctor", "familyDoctor");
    named("insuranceName", "ERInsurance", "insurance");
    // Assigned even when the reply lacks them, so these keys exist in every row.
    for (const char *key : {"hospNpsCode", "erPatientName", "erAmka", "erModified"})
        out[key] = json::str(w12TextOf(row, key));
    out["erPatientDob"] = json::str(formatDate(w12TextOf(row, "erPatientDob")));
    named("erMatchStatusDescription", "ERMatchStatus", "erMatchStatus");
    named("erOutcomeDescription", "EROutcome", "erOutcome");
    return out;
}

void W12ERViewModel::buildRefData()
{
    // Needs a filled _bootstrap: dereferencing an empty optional is undefined behaviour.
    const W12Data &b = *_bootstrap;
    _ref.setEnums(QStringLiteral("EROutcome"), b.erOutcome);
    _ref.setEnums(QStringLiteral("ERMatchStatus"), b.erMatchStatus);
    _ref.setEnums(QStringLiteral("YesNo"), b.yesNo);
    auto lookups = [this](const char *name, const QList<W12Lookup> &list) {
        _ref.setLookups(QString::fromLatin1(name), QList<GridLookup>(list.begin(), list.end()));
    };
    lookups("ERClinic", b.clinics);
    lookups("ERDoctor", b.staff);
    lookups("ERFamilyDoctor", b.familyDoctors);
    lookups("ERInsurance", b.insurances);
    lookups("ERHosp", b.hosps);
}

QCoro::Task<Result<Unit>> W12ERViewModel::_loadBootstrap()
{
    // A failed fetch leaves _bootstrap empty, so the next load asks again; after a success this
    // returns at once until clearSessionData resets it.
    if (_bootstrap)
        co_return Result<Unit>(Ok<Unit>{});
    const Result<W12Data> data = co_await _repository->getW12Data();
    if (data.isError())
        co_return Result<Unit>(data.error());
    _bootstrap = data.value();
    buildRefData();
    co_return Result<Unit>(Ok<Unit>{});
}

QCoro::Task<Result<Unit>> W12ERViewModel::_loadList()
{
    // The lambdas capture a bare this, so a shared pointer to the object is passed along with
    // them.
    return keptReferenceThenPage(weak_from_this().lock(), [this] { return _loadBootstrap(); },
                                 [this] { return _loadPage(); });
}

QCoro::Task<Result<Unit>> W12ERViewModel::_loadPage()
{
    Json request = buildRequest();
    const std::optional<Result<W12Envelope>> reply = co_await newestReply(_repository->getW12List(request));
    // No reply to use counts as success and leaves rows, messages and page untouched.
    if (!reply)
        co_return Result<Unit>(Ok<Unit>{});
    if (reply->isError())
        co_return failList(reply->error());
    const W12Envelope &envelope = reply->value();
    // A reply that arrived properly can still carry errors in its envelope, and these fail the
    // load too.
    if (const std::optional<Error> failure = ovEnvelope::failureOf(ovEnvelope::messages(envelope.errors)))
        co_return failList(*failure);
    _warnings = ovEnvelope::messages(envelope.warnings);
    _info = ovEnvelope::messages(envelope.info);
    QList<Json> rows;
    rows.reserve(envelope.rows.size());
    for (const Json &row : envelope.rows)
        rows << normalizeListRow(row);
    _rows = std::move(rows);

    const W12EnvelopeMetrics &m = envelope.metrics;
    // Metrics missing from the reply fall back to 0 rows, page 1 and 25 per page.
    setPageFromReply(m.intValue(QStringLiteral("rowsTotal"), 0), m.intValue(QStringLiteral("page"), 1),
                     m.intValue(QStringLiteral("pageSize"), kW12RowsPerPage));
    co_return showLoaded();
}

#include "moc_w12_er_view_model.cpp"

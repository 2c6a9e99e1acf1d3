#include "ui/core/view_model/ov_register_list_view_model.h"

#include "ui/core/view_model/ov_kept_action.h"
#include "ui/core/view_model/ov_register_load.h"
#include "ui/core/view_model/ov_server_sort.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <optional>

OVRegisterListViewModel::OVRegisterListViewModel(QObject *parent) : ListViewModel(parent) {}

OVRegisterListViewModel::~OVRegisterListViewModel() = default;

qint64 OVRegisterListViewModel::pageCount(qint64 total, qint64 size)
{
    if (total <= 0 || size < 1)
        return 1;
    return std::max<qint64>(1, (total + size - 1) / size);
}

QString OVRegisterListViewModel::mapText(const Json &map, const char *key, const QString &fallback)
{
    const Json *v = json::find(map, key);
    if (!v || v->is_null())
        return fallback;
    return json::textForm(*v).value_or(fallback);
}

Result<Unit> OVRegisterListViewModel::showLoaded()
{
    setLastError(std::nullopt);
    setListRecordsState(ListRecordsState::idle);
    notifyListeners();
    return Result<Unit>(Ok<Unit>{});
}

void OVRegisterListViewModel::markFailed(const Error &error, bool referenceToo)
{
    setLastError(error);
    setListRecordsState(ListRecordsState::error);
    if (referenceToo)
        setRefDataState(RefDataState::error);
    notifyListeners();
}

Result<Unit> OVRegisterListViewModel::failList(const Error &error)
{
    _rows.clear();
    _warnings.clear();
    _info.clear();
    clearPage();
    markFailed(error);
    return Result<Unit>(error);
}

void OVRegisterListViewModel::setPageFromReply(qint64 total, qint64 page, qint64 size)
{
    total = std::max<qint64>(0, total);
    page = page > 0 ? page : 1;
    // A size of 0 would divide by zero: the current size stays.
    size = size > 0 ? size : pageStats().recordsPerPage;
    setPageStats(pageStats().copyWith(page, pageCount(total, size), total, size));
}

void OVRegisterListViewModel::startLoad(Command0<Unit> *load)
{
    ++_query;
    load->clearResult();
    load->execute();
}

void OVRegisterListViewModel::startOrderedLoad(Command0<Unit> *load, const OVServerSort &sort, qint64 maxPageSize)
{
    const QString orderBy = sort.orderBy(), orderDir = sort.orderDir();
    const PageStats stats = pageStats();
    replaceFilter([&](Json &map) {
        map["page"] = stats.currentPage;
        map["pageSize"] = std::min(stats.recordsPerPage, maxPageSize);
        map["orderBy"] = json::str(orderBy);
        map["orderDir"] = json::str(orderDir);
    });
    startLoad(load);
}

QCoro::Task<Result<Unit>> OVRegisterListViewModel::newestPage(Step page)
{
    const QPointer<OVRegisterListViewModel> self(this);
    for (;;) {
        const quint64 asked = _query;
        std::optional<Result<Unit>> outcome;
        std::exception_ptr thrown;
        try {
            outcome.emplace(co_await page());
        } catch (...) {
            thrown = std::current_exception();
        }
        // A superseded step showed nothing, whatever it met: ask again.
        if (!self || asked == _query) {
            if (thrown)
                std::rethrow_exception(thrown);
            co_return std::move(*outcome);
        }
    }
}

QCoro::Task<Result<Unit>> OVRegisterListViewModel::loadReferenceThenPage(Step reference, Step page,
                                                                        std::function<Result<Unit>(const Error &)> onThrow)
{
    const QPointer<OVRegisterListViewModel> self(this);
    Step newest = [this, page] { return newestPage(page); };
    std::optional<Error> thrown;
    try {
        Result<Unit> outcome = co_await ovLoadReferenceThenPage(*this, reference, newest);
        co_return outcome;
    } catch (...) {
        thrown = Error::fromCurrentException();
    }
    if (self && onThrow)
        co_return onThrow(*thrown);
    co_return Result<Unit>(*thrown);
}

QCoro::Task<Result<Unit>> OVRegisterListViewModel::keptReferenceThenPage(std::shared_ptr<void> keep, Step reference, Step page)
{
    Step body = [this, reference, page]() {
        return ovLoadReferenceThenPage(*this, reference, [this, page] { return newestPage(page); });
    };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failList(e); };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    co_return outcome;
}

QCoro::Task<Result<Unit>> OVRegisterListViewModel::referenceThenPageKeepingRows(Step reference, Step page)
{
    return loadReferenceThenPage(reference, page, [this](const Error &error) {
        markFailed(error, refDataState() == RefDataState::loading);
        return Result<Unit>(error);
    });
}

#include "moc_ov_register_list_view_model.cpp"

#include "ui/core/view_model/ov_register_list_view_model.h"

#include "ui/core/view_model/ov_kept_action.h"
#include "ui/core/view_model/ov_register_load.h"
#include "ui/core/view_model/ov_server_sort.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

OVRegisterListViewModel::OVRegisterListViewModel(QObject *parent) : ListViewModel(parent)
{
    connect(&Session::instance(), &Session::ended, this, &OVRegisterListViewModel::endSession);
}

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

bool OVRegisterListViewModel::askPageOfReply()
{
    const PageStats reply = pageStats();
    PageStats next = reply;
    bool again = takeWaitingPaging(next);
    // A page past the reply's own count (the rows went since it was counted):
    // its last page, unless that is what was asked (a backend that answers
    // every page so must not be asked for ever).
    const qint64 last = std::max<qint64>(1, reply.totalPages);
    if (!again && reply.currentPage > last && _askedPage != last) {
        next = reply.copyWith(last);
        again = true;
    }
    if (!again)
        return false;
    setPageStats(next);
    refreshList();
    return true;
}

Result<Unit> OVRegisterListViewModel::showLoaded()
{
    // The load goes on with the page asked instead (newestPage runs it).
    if (askPageOfReply())
        return Result<Unit>(Ok<Unit>{});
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
    _load = load;
    _askedPage = pageStats().currentPage;
    // A load of an ended session stops before its next request; this query
    // is then asked for by a load of its own.
    if (load->running() && _runEpoch != Session::epoch())
        _askedAfterSessionEnd = true;
    load->clearResult();
    load->execute();
}

void OVRegisterListViewModel::endSession()
{
    ++_query; // a page on its way is shown to nobody
    forgetSession();
}

void OVRegisterListViewModel::forgetSession()
{
    _rows.clear();
    _warnings.clear();
    _info.clear();
    clearPage();
    dropRunState();
    // The page size is the register's own; where the list stood is not.
    setPageStats(PageStats().copyWith(1, 1, 0, pageStats().recordsPerPage));
    setDefaultFilter(nullptr);
    setFilter(nullptr);
    notifyListeners();
}

void OVRegisterListViewModel::dropRunState()
{
    clearSessionData();
    referenceFailures() = OVReferenceFailures();
    setLastError(std::nullopt);
    setListRecordsState(ListRecordsState::idle);
    setRefDataState(RefDataState::idle);
}

void OVRegisterListViewModel::loadEnded(const SessionScope &session)
{
    if (session.isCurrent())
        return;
    // What the ended run could have stored: the reference lists of its
    // backend, and its failure. Its page never showed (endSession), and what
    // the new session's user has set since (a filter, a page) stays.
    dropRunState();
    notifyListeners();
    if (!std::exchange(_askedAfterSessionEnd, false))
        return;
    // Once its command has let go of the run.
    QTimer::singleShot(0, this, [this] {
        if (_load)
            startLoad(_load);
    });
}

OVRegisterListViewModel::Step OVRegisterListViewModel::withinSession(Step step, std::shared_ptr<const SessionScope> session)
{
    return [step, session] {
        session->ensureCurrent();
        return step();
    };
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

QCoro::Task<Result<Unit>> OVRegisterListViewModel::newestPage(Step page, std::shared_ptr<const SessionScope> session)
{
    const QPointer<OVRegisterListViewModel> self(this);
    for (;;) {
        const quint64 asked = _query;
        std::optional<Result<Unit>> outcome;
        std::exception_ptr thrown;
        try {
            session->ensureCurrent();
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
    const auto session = std::make_shared<const SessionScope>();
    _runEpoch = session->epoch();
    Step newest = [this, page, session] { return newestPage(page, session); };
    std::optional<Result<Unit>> outcome;
    try {
        outcome = co_await ovLoadReferenceThenPage(*this, withinSession(reference, session), newest);
    } catch (...) {
        const Error thrown = Error::fromCurrentException();
        outcome = self && onThrow ? onThrow(thrown) : Result<Unit>(thrown);
    }
    if (self)
        loadEnded(*session);
    co_return std::move(*outcome);
}

QCoro::Task<Result<Unit>> OVRegisterListViewModel::keptReferenceThenPage(std::shared_ptr<void> keep, Step reference, Step page)
{
    const QPointer<OVRegisterListViewModel> self(this);
    const auto session = std::make_shared<const SessionScope>();
    _runEpoch = session->epoch();
    Step body = [this, reference, page, session]() {
        return ovLoadReferenceThenPage(*this, withinSession(reference, session),
                                       [this, page, session] { return newestPage(page, session); });
    };
    std::function<void(const Error &)> onThrow = [this](const Error &e) { failList(e); };
    const Result<Unit> outcome = co_await ovKeptAction<Unit>(keep, body, onThrow);
    if (self)
        loadEnded(*session);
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

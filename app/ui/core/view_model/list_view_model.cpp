#include "ui/core/view_model/list_view_model.h"

#include <QtGlobal>

#include <utility>

namespace {

// The pages that records fill at a page size; at least one (also for a page
// size below 1, which no division may meet).
qint64 pagesOf(qint64 records, qint64 size)
{
    if (records <= 0 || size <= 0)
        return 1;
    return records / size + (records % size != 0 ? 1 : 0);
}

} // namespace

ListViewModel::ListViewModel(QObject *parent) : QObject(parent) {}

ListViewModel::~ListViewModel() = default;

void ListViewModel::setListRecordsState(ListRecordsState state)
{
    if (state == _listRecordsState)
        return;
    if (state != ListRecordsState::loading)
        _waitingSteps.clear();
    _listRecordsState = state;
    Q_EMIT listRecordsStateChanged(state);
}

void ListViewModel::setRefDataState(RefDataState state)
{
    if (state == _refDataState)
        return;
    _refDataState = state;
    Q_EMIT refDataStateChanged(state);
}

void ListViewModel::setPageStats(const PageStats &stats)
{
    _pageStats = stats;
    Q_EMIT pageStatsChanged(_pageStats);
}

std::shared_ptr<Json> ListViewModel::defaultFilter()
{
    if (!_defaultFilter)
        _defaultFilter = std::make_shared<Json>(getDefaultFilter());
    return _defaultFilter;
}

void ListViewModel::setDefaultFilter(std::shared_ptr<Json> map)
{
    _defaultFilter = std::move(map);
}

std::shared_ptr<Json> ListViewModel::filter()
{
    if (!_filter)
        _filter = defaultFilter();
    return _filter;
}

void ListViewModel::setFilter(std::shared_ptr<Json> map)
{
    _filter = std::move(map);
    Q_EMIT filterChanged();
}

PageStats ListViewModel::stepped(const PageStats &stats, PageStep step)
{
    // A reply without page count leaves 0 pages; paging must never ask for page 0.
    const qint64 last = qMax<qint64>(1, stats.totalPages);
    switch (step.kind) {
    case PageStep::first:
        return stats.copyWith(1);
    case PageStep::last:
        return stats.copyWith(last);
    case PageStep::next:
        return stats.copyWith(stats.currentPage >= last ? 1 : stats.currentPage + 1);
    case PageStep::previous:
        return stats.copyWith(stats.currentPage <= 1 ? last : qMin(last, stats.currentPage - 1));
    case PageStep::size: {
        const qint64 size = step.perPage >= 1 ? step.perPage : stats.recordsPerPage;
        // The server's page count is for the old size; its record count holds
        // for any. The count follows at once so that paging before the reply
        // wraps at the new last page, and a page that no longer exists is never
        // asked for. A load that reported no record count leaves one page: page
        // 1 always exists.
        const qint64 pages = pagesOf(stats.totalRecords, size);
        return stats.copyWith(qMin(stats.currentPage, pages), pages, std::nullopt, size);
    }
    }
    return stats;
}

void ListViewModel::page(PageStep step)
{
    if (_listRecordsState == ListRecordsState::loading && (step.kind != PageStep::first || !_waitingSteps.isEmpty())) {
        _waitingSteps.append(step);
        return;
    }
    setPageStats(stepped(_pageStats, step));
    refreshList();
}

bool ListViewModel::takeWaitingPaging(PageStats &stats)
{
    const QList<PageStep> steps = std::exchange(_waitingSteps, {});
    for (const PageStep &step : steps)
        stats = stepped(stats, step);
    return !steps.isEmpty();
}

void ListViewModel::firstPage() { page({PageStep::first}); }

void ListViewModel::lastPage() { page({PageStep::last}); }

void ListViewModel::nextPage() { page({PageStep::next}); }

void ListViewModel::previousPage() { page({PageStep::previous}); }

void ListViewModel::setRecordsPerPage(qint64 n) { page({PageStep::size, n}); }

void ListViewModel::resetFilter()
{
    setFilter(std::make_shared<Json>(getDefaultFilter()));
}

void ListViewModel::applyFilter(const FilterList &) {}

void ListViewModel::replaceFilter(const std::function<void(Json &)> &change)
{
    auto copy = std::make_shared<Json>(*filter());
    change(*copy);
    setFilter(copy);
}

QString ListViewModel::defaultText(const char *key, const char *fallback)
{
    const QString text = json::textFormOf(*defaultFilter(), key);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

#include "moc_list_view_model.cpp"

#include "ui/core/view_model/list_view_model.h"

#include <QtGlobal>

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

qint64 ListViewModel::lastPageNumber() const
{
    // A reply without page count leaves 0 pages; paging must never ask for page 0.
    return qMax<qint64>(1, _pageStats.totalPages);
}

void ListViewModel::firstPage()
{
    setPageStats(_pageStats.copyWith(1));
    refreshList();
}

void ListViewModel::lastPage()
{
    setPageStats(_pageStats.copyWith(lastPageNumber()));
    refreshList();
}

void ListViewModel::nextPage()
{
    const qint64 last = lastPageNumber();
    setPageStats(_pageStats.copyWith(_pageStats.currentPage >= last ? 1 : _pageStats.currentPage + 1));
    refreshList();
}

void ListViewModel::previousPage()
{
    const qint64 last = lastPageNumber();
    setPageStats(_pageStats.copyWith(_pageStats.currentPage <= 1 ? last : qMin(last, _pageStats.currentPage - 1)));
    refreshList();
}

void ListViewModel::setRecordsPerPage(qint64 n)
{
    const qint64 size = n >= 1 ? n : _pageStats.recordsPerPage;
    // The server's page count is for the old size; its record count holds for
    // any. The count follows at once so that paging before the reply wraps at
    // the new last page, and a page that no longer exists is never asked for.
    // A load that reported no record count leaves one page: page 1 always exists.
    const qint64 pages = pagesOf(_pageStats.totalRecords, size);
    const qint64 page = qMin(_pageStats.currentPage, pages);
    setPageStats(_pageStats.copyWith(page, pages, std::nullopt, size));
    refreshList();
}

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

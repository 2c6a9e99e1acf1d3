#pragma once

#include "models/filter.h"
#include "models/page_stats.h"
#include "models/state.h"
#include "ui/core/view_model/ov_reference_failures.h"
#include "utils/json.h"
#include "utils/result.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

#include <memory>
#include <optional>

// The base of every grid module's list view model: the request filter map, the
// page statistics, the load states of the rows and of the reference data, and
// the last load failure. Paging changes the statistics and asks the module to
// reload; everything module-specific is left to the five virtual operations.
//
// The state holders notify through their own signals (the grid follows the
// rows' state, the filter strip the reference data's, the footer the page
// statistics); changed() is the view model's own notification.
//
// Paging asked while the rows load is a page of that load's result: it waits
// for the reply and is then taken from the reply's page count, not from the
// count of the load before (a filter narrowed to one page must not be paged
// to "8 / 1"). Only the first page, which every result has, is asked at once
// (unless other steps wait before it, which keep their order).
class ListViewModel : public QObject {
    Q_OBJECT
public:
    explicit ListViewModel(QObject *parent = nullptr);
    ~ListViewModel() override;

    // ---- state holders ----
    ListRecordsState listRecordsState() const { return _listRecordsState; }
    // Notifies only when the state differs. A state other than loading drops
    // the paging that waited for the load: a load that failed or went has no
    // page count to take it from.
    void setListRecordsState(ListRecordsState state);
    RefDataState refDataState() const { return _refDataState; }
    void setRefDataState(RefDataState state);
    const PageStats &pageStats() const { return _pageStats; }
    // Always notifies: a new record is a new value.
    void setPageStats(const PageStats &stats);

    // The map getDefaultFilter gave at the first read, kept from then on.
    std::shared_ptr<Json> defaultFilter();
    void setDefaultFilter(std::shared_ptr<Json> map);
    // The request filter map; at first the very map of defaultFilter (so an
    // in-place change is seen through both until filter is given another map).
    std::shared_ptr<Json> filter();
    // Always notifies.
    void setFilter(std::shared_ptr<Json> map);

    const std::optional<Error> &lastError() const { return _lastError; }
    void setLastError(std::optional<Error> error) { _lastError = std::move(error); }
    // The text the grids and the filter strip show for the last failure.
    QString lastErrorText() const { return _lastError ? _lastError->toString() : QString(); }

    // ---- paging: each sets new statistics, then refreshList (while the rows
    // load, once the load's reply is read: takeWaitingPaging) ----
    void firstPage();
    void lastPage();
    // From the last page to the first.
    void nextPage();
    // From the first page to the last.
    void previousPage();
    // Keeps the current page while it exists at the new size, else goes to the
    // new last page; the page count becomes that of the last load's records at
    // the new size. A size below 1 keeps the current size.
    void setRecordsPerPage(qint64 n);

    // A fresh default filter map; no reload, and changed() is not emitted.
    void resetFilter();
    // Gives filter a changed copy of itself, so the default map keeps its values.
    void replaceFilter(const std::function<void(Json &)> &change);
    // The text of key in the default filter map, or fallback when it has none.
    QString defaultText(const char *key, const char *fallback);

    // ---- what every module provides ----
    // A new map on every call: the module's first request filter.
    virtual Json getDefaultFilter() = 0;
    // Puts the paging values into the request and starts the list load
    // without waiting for it.
    virtual void refreshList() = 0;
    // Merges the rows' values into the filter map and reloads. Modules whose
    // panels apply filters otherwise keep this empty body.
    virtual void applyFilter(const FilterList &filters);
    // The descriptions a choice filter offers; empty for an unknown list.
    virtual QStringList getRefDataItems(const QString &refDataKey) = 0;
    // The description that stands for a stored code; "" for an empty code.
    virtual QString getRefDataDescription(const QString &refDataKey, const QString &code) = 0;

    void notifyListeners() { Q_EMIT changed(); }

    // How a failure of the reference data ends a load (ovLoadReferenceThenPage).
    OVReferenceFailures &referenceFailures() { return _referenceFailures; }

protected:
    // Whether paging waited for the load whose reply has just been read; if
    // so, its steps are taken in order from stats (the reply's) and stats
    // becomes the page to ask next. The steps are dropped either way.
    bool takeWaitingPaging(PageStats &stats);

Q_SIGNALS:
    void changed();
    void listRecordsStateChanged(ListRecordsState state);
    void refDataStateChanged(RefDataState state);
    void pageStatsChanged(const PageStats &stats);
    void filterChanged();

private:
    // One paging operation; perPage is the page size a size step asks for.
    struct PageStep {
        enum Kind { first, last, next, previous, size } kind;
        qint64 perPage = 0;
    };
    // Pages now, or once the running load's reply is read.
    void page(PageStep step);
    // The statistics a step leads to from stats.
    static PageStats stepped(const PageStats &stats, PageStep step);

    QList<PageStep> _waitingSteps;

    ListRecordsState _listRecordsState = ListRecordsState::idle;
    RefDataState _refDataState = RefDataState::idle;
    PageStats _pageStats;
    std::shared_ptr<Json> _defaultFilter;
    std::shared_ptr<Json> _filter;
    std::optional<Error> _lastError;
    OVReferenceFailures _referenceFailures;
};

#pragma once

// The rules of a dataset list page without its widgets: which tokens each
// request carries after a search, a tab, the filter dialog or a clear, which
// page comes next, and which replies still count. A reply counts only when it
// answers the latest request: a refresh, a tab, a search or the dialog makes
// every earlier request stale.

#include "models/legacy/dataset/data_set_filter.h"
#include "models/legacy/dataset/screen_model.h"
#include "ui/core/widgets/text_controller.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace legacy {

class ListScreenState {
public:
    enum class Phase { Loading, Error, Loaded };

    // One request to send: the stamp that identifies it and what to ask for.
    struct Request {
        quint64 stamp = 0;
        int page = 1;
        QList<DataSetFilter> filters;
    };

    using DefaultFilters = std::function<QList<DataSetFilter>()>;

    // tabCount is 2, or 3 for a list whose middle tab shows every row.
    ListScreenState(int tabCount, QString searchColumn, DefaultFilters defaults);

    // The description's searchable columns, each with a text holder kept for
    // the page's life. A description without the search column (by its header,
    // a trailing "*" aside) leaves the list usable and the search box off.
    void setDescription(const DataSet &dataSet);
    bool searchAvailable() const { return _searchColumnRecord.has_value(); }

    // Refresh: page 1 with the current tokens; every earlier request is stale.
    Request refresh();
    // The next page, when the list is loaded, no next page is loading and rows
    // are missing. A scroll end while one loads requests nothing.
    std::optional<Request> nextPage();

    // A page's reply: false (and nothing changes) when it is stale.
    bool pageArrived(quint64 stamp, qint64 totalRecords, int rowCount);
    bool failed(quint64 stamp, const QString &text);
    // A failure outside any request (the description): every request is stale.
    void failAll(const QString &text);

    // Enter in the search box. Returns the refresh to send.
    Request submitSearch();
    // The search box's close button: nothing when the box is already empty.
    std::optional<Request> closeSearch();
    // A bottom tab. An index outside the tabs fails (std::out_of_range) with
    // "This should not have happened. Invalid index <i>".
    Request selectTab(int index);
    // The dialog's apply and clear.
    Request applyDialog();
    Request clearDialog();

    Phase phase() const { return _phase; }
    bool nextPageLoading() const { return _nextPage; }
    int page() const { return _page; }
    int loadedRows() const { return _loaded; }
    qint64 totalRecords() const { return _total; }
    int selectedIndex() const { return _selected; }
    int tabCount() const { return _tabCount; }
    const QString &errorText() const { return _error; }
    const QList<DataSetFilter> &filters() const { return _filters; }
    const QList<DataSetColumn> &searchableFields() const { return _searchable; }
    TextController *search() const { return _search.get(); }
    // The holder of a searchable column, by position.
    TextController *fieldHolder(int index) const { return _holders.at(std::size_t(index)).get(); }
    TextController *fieldHolder(const QString &header) const;

private:
    QList<DataSetFilter> dialogTokens() const;
    void emptyFields();
    void resetToDefaults();

    int _tabCount;
    QString _searchColumn;
    DefaultFilters _defaults;
    Phase _phase = Phase::Loading;
    QList<DataSetFilter> _filters;
    QList<DataSetColumn> _searchable;
    std::vector<std::unique_ptr<TextController>> _holders;
    std::unique_ptr<TextController> _search;
    std::optional<DataSetColumn> _searchColumnRecord;
    int _page = 1;
    int _loaded = 0;
    qint64 _total = 0;
    int _selected = 0;
    bool _nextPage = false;
    quint64 _stamp = 0;
    QString _error;
};

} // namespace legacy

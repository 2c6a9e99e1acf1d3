/*
 * Keeps the tokens, page number, counts and phase of a list and turns user actions into requests,
 * with no widget or network call of its own. Actions that start the list over set the tokens and
 * the selected tab and then end in refresh, which goes back to page 1 under a new stamp. nextPage
 * continues with the same tokens. pageArrived and failed take a reply only if its stamp is the
 * newest. setDescription must come before the search or the dialog fields can have any effect,
 * since it creates the columns and holders they use.
 */
#include "ui/screens/list_screen_state.h"

#include <stdexcept>

namespace legacy {

namespace {

QString listScreenHeaderStem(const QString &header)
{
    return header.endsWith(QLatin1Char('*')) ? header.chopped(1) : header;
}

// The column the search box searches: the screen's header, or the one that
// differs from it only by the trailing "*" the backend marks columns with.
std::optional<DataSetColumn> listScreenSearchColumn(const DataSet &dataSet, const QString &header)
{
    // An exact header wins over one that matches after the star is removed. Among several of the
    // latter, the first in column order is taken.
    if (auto exact = dataSet.column(header))
        return exact;
    const QString stem = listScreenHeaderStem(header);
    for (const DataSetColumn &c : dataSet.columns)
        if (listScreenHeaderStem(c.header) == stem)
            return c;
    return std::nullopt;
}

} // namespace

ListScreenState::ListScreenState(int tabCount, QString searchColumn, DefaultFilters defaults)
    : _tabCount(tabCount), _searchColumn(std::move(searchColumn)), _defaults(std::move(defaults)),
      _search(std::make_unique<TextController>())
{
    _filters = _defaults();
}

void ListScreenState::setDescription(const DataSet &dataSet)
{
    // _searchable and _holders run in parallel, one holder per column at the same index. Clearing
    // them frees the old holders, so pointers from fieldHolder do not outlive this call.
    _searchable.clear();
    _holders.clear();
    for (const DataSetColumn &column : dataSet.columns) {
        if (!column.searchable)
            continue;
        _searchable << column;
        _holders.push_back(std::make_unique<TextController>());
    }
    // The lookup covers all columns, not just the searchable ones, so the search column may have
    // no holder; submitSearch checks for that.
    _searchColumnRecord = listScreenSearchColumn(dataSet, _searchColumn);
}

TextController *ListScreenState::fieldHolder(const QString &header) const
{
    for (int i = 0; i < _searchable.size(); ++i)
        if (_searchable[i].header == header)
            return _holders[std::size_t(i)].get();
    return nullptr;
}

ListScreenState::Request ListScreenState::refresh()
{
    _phase = Phase::Loading;
    _nextPage = false;
    _page = 1;
    _loaded = 0;
    // The new stamp outdates every request still under way, while the Loading phase keeps nextPage
    // from asking until page 1 has arrived.
    return {++_stamp, _page, _filters};
}

std::optional<ListScreenState::Request> ListScreenState::nextPage()
{
    // With 45 records and 40 loaded, page 3 is asked for; at 45 loaded there is nothing more to
    // get.
    if (_phase != Phase::Loaded || _nextPage || _loaded >= _total)
        return std::nullopt;
    _nextPage = true;
    ++_page;
    return Request{++_stamp, _page, _filters};
}

bool ListScreenState::pageArrived(quint64 stamp, qint64 totalRecords, int rowCount)
{
    if (stamp != _stamp)
        return false;
    _nextPage = false;
    _phase = Phase::Loaded;
    _loaded += rowCount;
    _total = totalRecords;
    return true;
}

bool ListScreenState::failed(quint64 stamp, const QString &text)
{
    if (stamp != _stamp)
        return false;
    _nextPage = false;
    _phase = Phase::Error;
    _error = text;
    return true;
}

void ListScreenState::failAll(const QString &text)
{
    // Moving the stamp on without sending a request means that a reply still on its way matches
    // nothing and cannot replace the error.
    ++_stamp;
    _nextPage = false;
    _phase = Phase::Error;
    _error = text;
}

QList<DataSetFilter> ListScreenState::dialogTokens() const
{
    QList<DataSetFilter> out;
    for (int i = 0; i < _searchable.size(); ++i) {
        const QString text = _holders[std::size_t(i)]->text();
        if (!text.isEmpty())
            out << DataSetFilter::field(FilterColumn(_searchable[i]), text);
    }
    return out;
}

void ListScreenState::emptyFields()
{
    for (const auto &holder : _holders)
        holder->clear();
}

void ListScreenState::resetToDefaults()
{
    _selected = 0;
    _filters = _defaults();
    emptyFields();
}

ListScreenState::Request ListScreenState::submitSearch()
{
    const QString text = _search->text();
    // Without its column the box is off: whatever it holds searches nothing.
    if (text.isEmpty() || !_searchColumnRecord) {
        resetToDefaults();
        return refresh();
    }
    // The filter tab is the last one: index 1 of two tabs, index 2 of three.
    _selected = _tabCount - 1;
    _filters = {DataSetFilter::like(FilterColumn(*_searchColumnRecord), text)};
    // The dialog is made to agree with the search: other fields are emptied and the searched
    // column's field gets the same text. applyDialog relies on this to recognise an unchanged
    // search.
    emptyFields();
    if (TextController *own = fieldHolder(_searchColumnRecord->header))
        own->setText(text);
    return refresh();
}

std::optional<ListScreenState::Request> ListScreenState::closeSearch()
{
    if (_search->text().isEmpty())
        return std::nullopt;
    _search->clear();
    resetToDefaults();
    return refresh();
}

ListScreenState::Request ListScreenState::selectTab(int index)
{
    const bool threeTabs = _tabCount != 2;
    const int dialogTab = threeTabs ? 2 : 1;
    if (index < 0 || index > dialogTab)
        throw std::out_of_range("This should not have happened. Invalid index " + std::to_string(index));
    _selected = index;
    if (index == 0) {
        _filters = _defaults();
    } else if (index == dialogTab) {
        _filters = dialogTokens();
        // An empty token list would ask for every row, as the middle tab does. With no field
        // filled in, the filter tab therefore sends a condition that matches nothing.
        if (_filters.isEmpty())
            _filters = {DataSetFilter::connective(Connective::AlwaysFalse)};
    } else {
        _filters = {};
    }
    return refresh();
}

ListScreenState::Request ListScreenState::applyDialog()
{
    QList<DataSetFilter> tokens = dialogTokens();
    const QString search = _search->text();
    // If the searched column is the only field filled in and still holds the search box's text,
    // the search stays a "like" search. So a search for "abc" followed by apply gives the same
    // tokens again. If a second field is filled in or the text differs, the box no longer
    // describes the filter and is cleared.
    if (_searchColumnRecord && tokens.size() == 1 && tokens[0].column() == _searchColumnRecord->header
        && tokens[0].value() == search)
        tokens[0] = DataSetFilter::like(FilterColumn(*_searchColumnRecord), search);
    else
        _search->clear();
    // Applying an empty dialog goes back to the first tab and its default tokens.
    _selected = tokens.isEmpty() ? 0 : _tabCount - 1;
    _filters = tokens.isEmpty() ? _defaults() : tokens;
    return refresh();
}

ListScreenState::Request ListScreenState::clearDialog()
{
    _search->clear();
    resetToDefaults();
    return refresh();
}

} // namespace legacy

#pragma once

#include "models/enums/enum.h"
#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "ui/core/ui/windows/list/ov_map_filter_panel.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/view_model/action_state_notifier.h"
#include "ui/core/view_model/ov_register_list_view_model.h"
#include "ui/core/view_model/ov_server_sort.h"
#include "ui/core/view_model/ov_ref_table.h"
#include "utils/command.h"

#include <memory>
#include <optional>

class PricingDetailRepository;

// The billing lines of cases (W111): one server page at a time in the
// server's order, the request filter the panel edits, and the twelve
// reference lists of the panel's drop-downs (read once per run). App-wide:
// filter, order and page survive between visits. Its filter panel reads and
// replaces the filter through the map panel's source interface.
class W111PricingDetailListViewModel : public OVRegisterListViewModel, public OVMapFilterSource {
    Q_OBJECT
public:
    using SortMark = OVRecordsGrid::SortMark;

    explicit W111PricingDetailListViewModel(std::shared_ptr<PricingDetailRepository> repository, QObject *parent = nullptr);
    ~W111PricingDetailListViewModel() override;

    Command0<Unit> *const loadList;
    // Nothing in the register makes it busy; the page's overlay follows it.
    ActionStateNotifier *const actionState;

    Json getDefaultFilter() override;
    void refreshList() override;
    QStringList getRefDataItems(const QString &refDataKey) override;
    QString getRefDataDescription(const QString &refDataKey, const QString &value) override;

    // The filter's value as text; "" when absent or null.
    QString getFilterValue(const QString &key) override;
    // What the panel shows for a filter key: a stored "yyyy-MM-dd…" date as
    // "dd/MM/yyyy", a LIKE pattern without its "%".
    QString displayFilterText(const QString &key, bool isDate, bool isLike) override;
    // The panel's new filter: the current order is kept, page 1 is loaded.
    void applyFilterValues(const Json &values) override;
    // A fresh default filter (the last six days in the default order); no reload.
    void resetFilter() override { ListViewModel::resetFilter(); }
    std::optional<QString> codeOfDescription(const QString &lookupKey, const QString &description) override
    {
        return valueByDescription(lookupKey, description);
    }
    QObject *filterSourceObject() override { return this; }
    QMetaObject::Connection connectFilterChanged(QObject *context, std::function<void()> onChanged) override;
    void applySorting(const QString &sortField, SortMark sort) { _sort.apply(sortField, sort); }
    bool isSortedBy(const QString &sortField, SortMark sort) const { return _sort.isSortedBy(sortField, sort); }
    QString currentOrderBy() const { return _sort.orderBy(); }
    QString currentOrderDir() const { return _sort.orderDir(); }
    bool userSortActive() const { return _sort.active(); }
    OVServerSort &serverSort() { return _sort; }

    // The text unchanged when it holds "%", else wrapped in "%".
    QString asLikeValue(const QString &text) override;
    // A reply value as the grid shows it: null as "", "yyyy-MM-dd" as
    // "dd/MM/yyyy", a date followed by "T" or a blank with its time part.
    static QString rowText(const Json &value);
    static Json normalizeRow(const Json &row);

    // The request of the next load: the filter without null and blank
    // entries, paging as numbers, the order.
    Json buildListRequest();

    // The drop-down lists: descriptions (the blank one first), the code of a
    // description.
    QList<Enum> lookupItems(const QString &refDataKey) const;
    std::optional<QString> valueByDescription(const QString &refDataKey, const QString &description) const;

    bool holdsW111Data() const { return _w111Data.has_value(); }
    const TextMap &metrics() const { return _metrics; }

    static const QStringList &referenceKeys();

protected:
    void clearSessionData() override
    {
        _w111Data.reset();
        _refs = OVRefTable();
        _metrics = TextMap();
    }

private:
    QCoro::Task<Result<Unit>> _loadList();
    QCoro::Task<Result<Unit>> _loadReference();
    QCoro::Task<Result<Unit>> _loadPage();
    void buildReferenceLists(const W111Data &data);
    void applyPage(const PricingDetailResponse &page, const Json &request);

    std::shared_ptr<PricingDetailRepository> _repository;
    std::optional<W111Data> _w111Data;
    OVRefTable _refs;
    TextMap _metrics;
    OVServerSort _sort{this, "pricingDetailDate"};
};

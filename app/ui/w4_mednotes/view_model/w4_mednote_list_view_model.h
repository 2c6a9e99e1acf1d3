#pragma once

#include "models/enums/enum.h"
#include "models/grid/grid_envelope.h"
#include "ui/core/ui/windows/list/ov_map_filter_panel.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/view_model/ov_register_list_view_model.h"
#include "ui/core/view_model/ov_server_sort.h"
#include "ui/core/view_model/ov_ref_table.h"
#include "utils/command.h"

#include <QStringList>

#include <memory>

class ActionStateNotifier;
class ClinicRepository;
class EnumsRepository;
class MednoteRepository;
class StaffRepository;

// The medical-note register (W4): one server page of notes in the server's
// order, the reference lists of its filter panel (read once per run) and the
// last reply's messages. App-wide: filter, order, page and sort survive
// between visits. Its filter is one flat map that the panel replaces whole.
class W4MednoteListViewModel : public OVRegisterListViewModel, public OVMapFilterSource {
    Q_OBJECT
public:
    using SortMark = OVRecordsGrid::SortMark;

    W4MednoteListViewModel(std::shared_ptr<ClinicRepository> clinics, std::shared_ptr<EnumsRepository> enums,
                           std::shared_ptr<MednoteRepository> mednotes, std::shared_ptr<StaffRepository> staff,
                           QObject *parent = nullptr);
    ~W4MednoteListViewModel() override;

    Command0<Unit> *const loadList;
    // Followed by the page's busy overlay; nothing here changes it.
    ActionStateNotifier *const actionState;

    // ---- ListViewModel ----
    Json getDefaultFilter() override;
    void refreshList() override;
    // The panel replaces the whole filter through applyFilterValues instead.
    void applyFilter(const FilterList &) override {}
    QStringList getRefDataItems(const QString &list) override;
    QString getRefDataDescription(const QString &list, const QString &value) override;

    // ---- the filter panel's source ----
    QString getFilterValue(const QString &key) override;
    QString displayFilterText(const QString &key, bool isDate, bool isLike) override;
    std::optional<QString> codeOfDescription(const QString &list, const QString &description) override;
    void applyFilterValues(const Json &values) override;
    void resetFilter() override { ListViewModel::resetFilter(); }
    QObject *filterSourceObject() override { return this; }
    QMetaObject::Connection connectFilterChanged(QObject *context, std::function<void()> onChanged) override;

    // ---- server order ----
    void applySorting(const QString &sortField, SortMark mark) { _sort.apply(sortField, mark); }
    bool isSortedBy(const QString &field, SortMark mark) const { return _sort.isSortedBy(field, mark); }
    QString currentOrderBy() const { return _sort.orderBy(); }
    QString currentOrderDir() const { return _sort.orderDir(); }
    bool sortActive() const { return _sort.active(); }
    OVServerSort &serverSort() { return _sort; }

    // The items of a reference list (the empty one first); empty when not loaded.
    QList<Enum> getItems(const QString &list) const { return _ref.enums(list); }
    bool refDataLoaded() const { return _refDataLoaded; }
    const QStringList &errors() const { return _errors; }

    // The body of the list request for the current filter, page and order.
    Json _buildListRequest();
    // The page statistics from a request and the reply's metrics.
    void _syncPageStats(const Json &request, const TextMap &metrics);

    static constexpr qint64 kMaxPageSize = 500;
    static const QStringList &enumNames();

protected:
    void clearSessionData() override
    {
        _refDataLoaded = false;
        _ref = OVRefTable();
        _errors.clear();
    }

private:
    QCoro::Task<Result<Unit>> _loadList();
    QCoro::Task<Result<Unit>> _loadRefData();
    QCoro::Task<Result<Unit>> _loadPage();
    // A failed load keeps the rows of the last page; the grid shows the failure instead.
    Result<Unit> failKeepingRows(const Error &error);

    std::shared_ptr<ClinicRepository> _clinics;
    std::shared_ptr<EnumsRepository> _enums;
    std::shared_ptr<MednoteRepository> _mednotes;
    std::shared_ptr<StaffRepository> _staff;
    bool _refDataLoaded = false;
    OVServerSort _sort{this, "mednote"};
    OVRefTable _ref;
    QStringList _errors;
};

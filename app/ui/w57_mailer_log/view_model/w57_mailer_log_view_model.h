#pragma once

#include "models/enums/enum.h"
#include "models/grid/grid_envelope.h"
#include "ui/core/ui/windows/list/ov_records_grid.h"
#include "ui/core/view_model/ov_register_list_view_model.h"
#include "ui/core/view_model/ov_ref_table.h"
#include "ui/core/view_model/ov_server_sort.h"
#include "utils/command.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

class MailerRepository;

// The mail log (W57): one server page of mail-log entries, the five reference
// lists of the filter panel (read once per run), the reply's messages and the
// server's sort order. App-wide: filter, order and page survive between visits.
class W57MailerLogViewModel : public OVRegisterListViewModel {
    Q_OBJECT
public:
    using SortMark = OVRecordsGrid::SortMark;

    explicit W57MailerLogViewModel(std::shared_ptr<MailerRepository> repository, QObject *parent = nullptr);
    ~W57MailerLogViewModel() override;

    Command0<Unit> *const loadList;

    Json getDefaultFilter() override;
    void refreshList() override;
    void applyFilter(const FilterList &filters) override;
    QStringList getRefDataItems(const QString &refDataKey) override;
    QString getRefDataDescription(const QString &refDataKey, const QString &value) override;

    // The keys sent with "%" around the value.
    static bool supportsLikeField(const QString &key);
    static const QStringList &likeKeys();

    void applySorting(const QString &field, SortMark mark) { _sort.apply(field, mark); }
    bool isSortedBy(const QString &field, SortMark mark) const { return _sort.isSortedBy(field, mark); }
    QString currentOrderBy() const { return _sort.orderBy(); }
    QString currentOrderDir() const { return _sort.orderDir(); }
    OVServerSort &serverSort() { return _sort; }

    // The list request for the current filter, page and order.
    Json _buildListRequest();

    bool bootstrapLoaded() const { return _bootstrapLoaded; }
    const TextMap &metrics() const { return _metrics; }

    // The entry the user opened; the grid selects it again after its next
    // load, then clears it.
    std::optional<QString> pendingSelection;

    std::shared_ptr<MailerRepository> repository() const { return _repository; }

    static constexpr qint64 kRowsPerPage = 25;

protected:
    void clearSessionData() override
    {
        _bootstrapLoaded = false;
        _ref = OVRefTable();
    }

private:
    QCoro::Task<Result<Unit>> _loadList();
    QCoro::Task<Result<Unit>> _loadBootstrap();
    QCoro::Task<Result<Unit>> _loadPage();
    void clearPage() override { _metrics = TextMap(); }

    std::shared_ptr<MailerRepository> _repository;
    bool _bootstrapLoaded = false;
    OVServerSort _sort{this, "sendDateTime"};
    TextMap _metrics;
    // Per reference key: description -> value in first-seen order, and back.
    OVRefTable _ref;
};

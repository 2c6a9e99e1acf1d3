#pragma once

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "ui/core/view_model/ov_register_list_view_model.h"
#include "ui/core/view_model/ov_ref_table.h"
#include "utils/command.h"

#include <QStringList>

#include <memory>
#include <optional>

class W12Repository;

// The ER-visit register's list: one server page of visits (25 by default),
// the filter map the panel edits, and the reference lists built once from the
// screen's bootstrap. App-wide: the filter, the page and the reference data
// survive from one visit of the page to the next.
class W12ERViewModel : public OVRegisterListViewModel, public std::enable_shared_from_this<W12ERViewModel> {
    Q_OBJECT
public:
    explicit W12ERViewModel(std::shared_ptr<W12Repository> repository, QObject *parent = nullptr);
    ~W12ERViewModel() override;

    // The bootstrap (once per run), then one page of visits.
    Command0<Unit> *const loadList;

    Json getDefaultFilter() override;
    void refreshList() override;
    void applyFilter(const FilterList &filters) override;
    QStringList getRefDataItems(const QString &refDataKey) override;
    QString getRefDataDescription(const QString &refDataKey, const QString &code) override;
    // The panel's LIKE test: the patient's name only.
    static bool supportsLikeField(const QString &key);

    const std::optional<W12Data> &bootstrap() const { return _bootstrap; }
    std::shared_ptr<W12Repository> repository() const { return _repository; }

    // The visit opened last from the grid; the grid selects its row after
    // the next load, then forgets it.
    std::optional<QString> lastOpenedER;

    // The list request for the current filter and page.
    Json buildRequest();
    // A reply row with every value as text and the names and dates filled in.
    Json normalizeListRow(const Json &row) const;
    // "yyyy-MM-dd…" as "dd/MM/yyyy"; other texts unchanged.
    static QString formatDate(const QString &value);

    static inline const QString kPatientLikeKey = QStringLiteral("ERPatientName");

protected:
    void clearSessionData() override
    {
        _bootstrap.reset();
        _ref = OVRefTable();
    }

private:
    QCoro::Task<Result<Unit>> _loadList();
    QCoro::Task<Result<Unit>> _loadBootstrap();
    QCoro::Task<Result<Unit>> _loadPage();
    void buildRefData();

    std::shared_ptr<W12Repository> _repository;
    std::optional<W12Data> _bootstrap;
    OVRefTable _ref;
};

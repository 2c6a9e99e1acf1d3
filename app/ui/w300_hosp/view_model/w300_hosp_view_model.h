#pragma once

#include "models/grid/grid_envelope.h"
#include "models/dropdown_record.h"
#include "ui/core/view_model/ov_register_list_view_model.h"
#include "ui/core/view_model/ov_ref_table.h"
#include "utils/command.h"

#include <QStringList>

#include <memory>
#include <optional>

class ClinicRepository;
class DoctorRepository;
class HospRepository;
class InsuranceRepository;
class InsurerRepository;
class StaffRepository;

// The hospitalization register's list: one server page (25 rows by default),
// the filter map the panel edits, and five reference lists loaded once per
// run. App-wide: filter, page and lists survive between visits of the page.
class W300HospViewModel : public OVRegisterListViewModel, public std::enable_shared_from_this<W300HospViewModel> {
    Q_OBJECT
public:
    W300HospViewModel(std::shared_ptr<ClinicRepository> clinics, std::shared_ptr<DoctorRepository> doctors,
                      std::shared_ptr<HospRepository> hosps, std::shared_ptr<InsuranceRepository> insurances,
                      std::shared_ptr<InsurerRepository> insurers, std::shared_ptr<StaffRepository> staff,
                      QObject *parent = nullptr);
    ~W300HospViewModel() override;

    // The reference lists (until all five have loaded), then one page.
    Command0<Unit> *const loadList;

    Json getDefaultFilter() override;
    void refreshList() override;
    void applyFilter(const FilterList &filters) override;
    QStringList getRefDataItems(const QString &refDataKey) override;
    QString getRefDataDescription(const QString &refDataKey, const QString &code) override;
    static bool supportsLikeField(const QString &key);

    bool refDataLoaded() const { return _refDataLoaded; }
    std::shared_ptr<HospRepository> hospRepository() const { return _hosps; }

    // The row opened last; the grid makes it current after the next load.
    std::optional<QString> reselectHosp;

    // The list request for the current filter and page.
    Json buildRequest() const;
    // Every reply value as text, plus the keys the grid reads.
    static Json normalizeListRow(const Json &row);

protected:
    void clearSessionData() override
    {
        _refDataLoaded = false;
        _ref = OVRefTable();
    }

private:
    QCoro::Task<Result<Unit>> _loadList();
    QCoro::Task<Result<Unit>> _loadBootstrap();
    QCoro::Task<Result<Unit>> _loadPage();
    void setLookupRefValues(const QString &key, const QList<DropdownRecord> &records);

    std::shared_ptr<ClinicRepository> _clinics;
    std::shared_ptr<DoctorRepository> _doctors;
    std::shared_ptr<HospRepository> _hosps;
    std::shared_ptr<InsuranceRepository> _insurances;
    std::shared_ptr<InsurerRepository> _insurers;
    std::shared_ptr<StaffRepository> _staff;
    bool _refDataLoaded = false;
    OVRefTable _ref;
};

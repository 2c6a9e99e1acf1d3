#pragma once

#include "models/grid/grid_bootstrap.h"
#include "models/grid/grid_envelope.h"
#include "ui/core/view_model/action_state_notifier.h"
#include "ui/core/view_model/ov_register_list_view_model.h"
#include "ui/core/view_model/ov_ref_table.h"
#include "ui/w11_pricing/view_model/w11_reference_step.h"
#include "utils/command.h"

#include <memory>
#include <optional>

class ClinicRepository;
class DoctorRepository;
class InsuranceRepository;
class PricingRepository;
class StaffRepository;

// The pricing register's list: the filter sent to the backend, one server
// page of pricings with its totals, and the reference lists behind the filter
// panel's drop-downs. App-wide: the filter and the page survive between visits.
class W11PricingViewModel : public OVRegisterListViewModel {
    Q_OBJECT
public:
    W11PricingViewModel(std::shared_ptr<ClinicRepository> clinicRepository,
                        std::shared_ptr<DoctorRepository> doctorRepository,
                        std::shared_ptr<InsuranceRepository> insuranceRepository,
                        std::shared_ptr<PricingRepository> pricingRepository,
                        std::shared_ptr<StaffRepository> staffRepository, QObject *parent = nullptr);
    ~W11PricingViewModel() override;

    // Reference data (what is still missing of it), then one page of pricings.
    Command0<Unit> *const loadList;
    // Nothing in the register makes it busy.
    ActionStateNotifier *const actionState;

    Json getDefaultFilter() override;
    void refreshList() override;
    void applyFilter(const FilterList &filters) override;
    QStringList getRefDataItems(const QString &refDataKey) override;
    QString getRefDataDescription(const QString &refDataKey, const QString &code) override;

    // The keys whose text is sent as a LIKE pattern.
    static bool supportsLikeField(const QString &key);

    // The rows of the last good page, normalised (every value a text).
    // The "Metrics" of the last good page.
    const TextMap &metrics() const { return _metrics; }
    bool holdsW11Data() const { return _w11Data.has_value(); }

    // The pricing the grid selects after its next load; the page sets and
    // clears it.
    std::optional<qint64> focusPricing;

    // A reply row as the grid shows it.
    Json normalizeListRow(const Json &row);
    // "yyyy-MM-dd…" as "dd/MM/yyyy"; other texts unchanged.
    static QString formatListDate(const QString &text);

protected:
    void clearSessionData() override
    {
        _w11Data.reset();
        _reference = W11ReferenceStep();
        _insurancesHeld = _doctorsHeld = _staffHeld = false;
        _refs = OVRefTable();
        _metrics = TextMap();
        focusPricing.reset();
    }

private:
    QCoro::Task<Result<Unit>> _loadList();
    QCoro::Task<Result<Unit>> _loadPage();
    QCoro::Task<Result<Unit>> _loadBootstrap();
    QCoro::Task<Result<Unit>> _loadLookupFilters();
    // The request of a load: paging from the statistics and the select keys
    // of "Filter" as codes.
    Json buildListRequest();
    void applyPage(const PricingResponse &page);

    std::shared_ptr<ClinicRepository> _clinicRepository;
    std::shared_ptr<DoctorRepository> _doctorRepository;
    std::shared_ptr<InsuranceRepository> _insuranceRepository;
    std::shared_ptr<PricingRepository> _pricingRepository;
    std::shared_ptr<StaffRepository> _staffRepository;

    std::optional<W11Data> _w11Data;
    // The bootstrap and the clinics, as the editor asks for them.
    W11ReferenceStep _reference;
    // Which of the other lookups arrived; a missing one is asked for again by
    // the next load.
    bool _insurancesHeld = false;
    bool _doctorsHeld = false;
    bool _staffHeld = false;
    OVRefTable _refs;
    TextMap _metrics;
};

#pragma once

#include "models/doctor/doctor_list.h"
#include "ui/core/view_model/action_state_notifier.h"
#include "ui/core/view_model/ov_register_list_view_model.h"
#include "ui/w201_doctors/view_model/w201_repositories.h"
#include "utils/command.h"

#include <QHash>

#include <optional>

// The doctors register (W201): one server page of outside doctors with the
// filter strip's map and the reference lists its choices come from, read again
// before every page. App-wide: the filters and the page survive between visits.
class W201DoctorsViewModel : public OVRegisterListViewModel {
    Q_OBJECT
public:
    W201DoctorsViewModel(std::shared_ptr<CityRepository> cityRepository, std::shared_ptr<DoctorRepository> doctorRepository,
                         std::shared_ptr<EnumsRepository> enumsRepository,
                         std::shared_ptr<InstitutionRepository> institutionRepository,
                         std::shared_ptr<SpecialtyRepository> specialtyRepository,
                         std::shared_ptr<StaffRepository> staffRepository, QObject *parent = nullptr);
    ~W201DoctorsViewModel() override;

    // Reference lists, then one page of doctors.
    Command0<Unit> *const loadList;
    // The page's busy overlay follows it; nothing here changes it.
    ActionStateNotifier *const actionState;

    Json getDefaultFilter() override;
    void refreshList() override;
    void applyFilter(const FilterList &filters) override;
    QStringList getRefDataItems(const QString &refDataKey) override;
    QString getRefDataDescription(const QString &refDataKey, const QString &code) override;


    // The doctor whose card was opened last; the grid selects that row again
    // after its next load, then forgets it.
    std::optional<qint64> selectedDoctor;

    const W201Repositories &repositories() const { return _repos; }

    // One display text and the code it stands for.
    struct RefEntry {
        QString display;
        QString code;
    };

protected:
    void clearSessionData() override
    {
        _refEntries.clear();
        _refItems.clear();
    }

private:
    QCoro::Task<Result<Unit>> _loadList();
    QCoro::Task<Result<Unit>> _loadReference();
    QCoro::Task<Result<Unit>> _loadPage();
    QCoro::Task<void> _loadRefData();
    QCoro::Task<void> _setEnumRefValues(QString key, QStringList names);
    void _setRefValues(const QString &key, const QList<RefEntry> &entries);
    Json _normalizeListRow(const Json &row) const;
    QString _resolveRefDisplay(const Json *code, const QString &refKey) const;

    W201Repositories _repos;
    // Per reference key: the entries in order, one per display text.
    QHash<QString, QList<RefEntry>> _refEntries;
    QHash<QString, QStringList> _refItems;
};

#pragma once

#include "models/enums/enum.h"
#include "ui/screens/n314/n314_case.h"
#include "utils/command.h"
#include "utils/session.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class HospRepository;
class PatientsRepository;
class StaffRepository;
struct W300ReadEnvelope;

// The case search's state: one list of hydrated cases shown a card at a time,
// in one of four modes. One instance per visit, shared by the search page,
// the case page and every load still running (through std::shared_ptr), so a
// load that outlives its pages ends on a live object. A load asks a few
// hospitalization lookups at once (kLookupsInFlight) and keeps their order;
// it belongs to the session it started in, and stops asking once that ends.
class N314ViewModel : public QObject, public std::enable_shared_from_this<N314ViewModel> {
    Q_OBJECT
public:
    N314ViewModel(std::shared_ptr<HospRepository> hospRepository, std::shared_ptr<PatientsRepository> patientsRepository,
                  std::shared_ptr<StaffRepository> staffRepository, QObject *parent = nullptr);
    ~N314ViewModel() override;

    Command0<Unit> *const loadMine;
    Command0<Unit> *const loadAll;
    Command1<Unit, N314SearchCriteria> *const searchCases;
    Command1<Unit, QString> *const quickSearchCases;
    Command0<Unit> *const loadDoctors;

    N314Mode mode() const { return _mode; }
    QList<N314Case> cases() const { return _cases; }
    int currentIndex() const { return _currentIndex; }
    const std::optional<Error> &lastError() const { return _lastError; }
    QStringList warnings() const { return _warnings; }
    QList<Enum> doctors() const { return _doctors; }
    const std::optional<N314SearchCriteria> &criteria() const { return _criteria; }
    QString query() const { return _query; }

    void setCurrentIndex(int index);
    void nextCase();
    void previousCase();
    void showQuickSearch();
    bool restoreMainCases();
    // Forgets the hydrated current cases; the next load fetches them afresh.
    // The pages call it before every refresh: a read already on its way began
    // before the press, so it reads again before its list is shown.
    void clearCache();

    // How many hospitalization lookups of a load are on their way at once
    // (at least 1: one after another).
    static constexpr int kLookupsInFlight = 4;
    void setLookupsInFlight(int count) { _lookupsInFlight = count; }

Q_SIGNALS:
    void changed();

private:
    struct Hydrated {
        QList<N314Case> cases;
        QStringList warnings;
    };

    QCoro::Task<Result<Unit>> _loadMine();
    QCoro::Task<Result<Unit>> _loadAll();
    QCoro::Task<Result<Unit>> _searchCases(N314SearchCriteria criteria);
    QCoro::Task<Result<Unit>> _quickSearchCases(QString text);
    QCoro::Task<Result<Unit>> _loadDoctors();

    // Runs a command's body with the view model kept alive; a throw is a failure.
    QCoro::Task<Result<Unit>> kept(std::function<QCoro::Task<Result<Unit>>()> body);
    QCoro::Task<Result<Unit>> loadCurrent(N314Mode mode);
    QCoro::Task<Result<Hydrated>> _loadHydratedCurrentCases();
    using Lookup = Result<QList<GetHospResponseData>>;
    // The detail rows of one NPS code; a failure is a warning for the caller.
    QCoro::Task<Lookup> lookUp(QString npsCode);
    // The lookups of codes, in their order, a few on their way at once; none
    // is sent once session has ended (the list is then shorter than codes).
    QCoro::Task<QList<Lookup>> lookUpAll(QStringList codes, std::shared_ptr<const SessionScope> session);
    QCoro::Task<Result<Json>> resolveAmka(QString amka, Json request);
    QCoro::Task<Result<Unit>> finishSearch(quint64 serial, Json request, std::optional<int> days);
    QCoro::Task<Result<Hydrated>> _hydrateSearchRows(QList<Json> rows, std::optional<int> days,
                                                     std::shared_ptr<const SessionScope> session);

    // A new list load begins: the one whose result is applied.
    quint64 beginLoad();
    bool isLatest(quint64 serial) const { return serial == _loadSerial; }
    Result<Unit> fail(quint64 serial, const Error &error);
    void applyCases(QList<N314Case> cases, QStringList warnings);

    std::shared_ptr<HospRepository> _hospRepository;
    std::shared_ptr<PatientsRepository> _patientsRepository;
    std::shared_ptr<StaffRepository> _staffRepository;

    N314Mode _mode = N314Mode::mine;
    QList<N314Case> _cases;
    int _currentIndex = 0;
    std::optional<Error> _lastError;
    QStringList _warnings;
    QList<Enum> _doctors;
    std::optional<N314SearchCriteria> _criteria;
    QString _query;
    QList<N314Case> _currentCases;
    QStringList _currentWarnings;
    bool _currentCasesLoaded = false;
    // The session the cached cases were read in: another backend or account
    // reads its own.
    quint64 _currentCasesEpoch = 0;
    // Grows with every clearCache: a read begun before it is read again.
    quint64 _refreshes = 0;
    int _lookupsInFlight = kLookupsInFlight;
    std::optional<QList<N314Case>> _mainCases;
    N314Mode _mainMode = N314Mode::all;
    QList<N314Case> _quickResults;
    quint64 _loadSerial = 0;
};

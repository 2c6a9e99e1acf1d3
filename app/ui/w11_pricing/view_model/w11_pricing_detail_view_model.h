#pragma once

#include "models/enums/enum.h"
#include "models/grid/grid_bootstrap.h"
#include "ui/core/view_model/ov_choice_items.h"
#include "ui/core/view_model/ov_reference_failures.h"
#include "ui/w11_pricing/view_model/w11_reference_step.h"
#include "utils/command.h"
#include "utils/json.h"
#include "utils/typed_number.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class ClinicRepository;
class PricingRepository;
class Registry;

// One opening of a pricing in the W11 editor: the drop-downs' lists, the
// record being edited, its load by id (or by its hospitalization's or ER
// visit's code) and its save. W11 only updates pricings. Owned by its page
// through a shared pointer, so that a load or save still running when the
// page closes ends on a live object and is then dropped.
class W11PricingDetailViewModel : public QObject, public std::enable_shared_from_this<W11PricingDetailViewModel> {
    Q_OBJECT
public:
    W11PricingDetailViewModel(std::shared_ptr<ClinicRepository> clinicRepository,
                              std::shared_ptr<PricingRepository> pricingRepository, QObject *parent = nullptr);
    ~W11PricingDetailViewModel() override;

    // An editor made with the registry's repositories.
    static std::shared_ptr<W11PricingDetailViewModel> fromRegistry(Registry &registry);

    Command0<Unit> *const loadPricing;
    Command0<Unit> *const storePricing;

    // The identifiers the record is looked up by, "" for none; the list page
    // sets pricingId before the first load.
    QString pricingId;
    QString pricingHospId;
    QString pricingErId;

    const Json &record() const { return _record; }
    // Whether the record holds an edit since it was last read or stored.
    bool hasUnsavedEdits() const { return !json::sameTexts(_record, _asStored); }
    // The record's value as text; "" when absent or null.
    QString getValue(const QString &key) const;
    QList<Enum> getItems(const QString &refDataKey) const { return _refData.items(refDataKey); }
    // The first item of the list whose code is value; none for "".
    std::optional<Enum> getItemForValue(const QString &refDataKey, const QString &value) const
    {
        return _refData.itemForValue(refDataKey, value);
    }
    int refDataRevision() const { return _refData.revision(); }
    // Sets a record value (none counts as ""), and the matching identifier
    // for "Pricing", "PricingHosp" and "PricingER"; notifies when it changed.
    void updateField(const QString &key, const std::optional<QString> &value);

    const QStringList &successMessages() const { return _successMessages; }
    const QStringList &saveErrors() const { return _saveErrors; }
    const std::optional<Error> &lastError() const { return _lastError; }
    const std::optional<QString> &lastStackTrace() const { return _lastStackTrace; }
    // The last failure as the load-failure text, or none.
    std::optional<QString> errorMessageGreek() const;

    // The request of a load: one identifier, by precedence; none without any.
    std::optional<Json> detailRequest() const;
    // {"Match", "Data" (17 keys), "Options"} of the record.
    Json buildStoreRequest() const;
    // A reply row as a record.
    static Json normalizePricing(const Json &row);
    static Json emptyPricing();

    // Whether a text holds a Greek letter (unaccented, either case).
    static bool looksGreek(const QString &text);
    // The keys the user types a number into (the request's amount).
    static bool isTypedNumberKey(const QString &key);
    // Whether key holds a number the user typed, judged and sent as typed:
    // one the user edited since the record was loaded. A stored amount is
    // sent as the backend wrote it.
    bool holdsTypedNumber(const QString &key) const;
    static QString toGreekFailureMessage(const QString &text);
    static QString toGreekLoadFailureMessage(const QString &text);

    static inline const QString kUpdateOnlyText =
        QStringLiteral("Η οθόνη W11 υποστηρίζει μόνο ενημέρωση υπάρχουσας τιμολόγησης.");
    static inline const QString kSavedText = QStringLiteral("Επιτυχής ενημέρωση");

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<Result<Unit>> _loadPricing();
    QCoro::Task<Result<Unit>> _storePricing();
    QCoro::Task<Result<Unit>> _loadReferenceData();
    void holdBootstrap(const W11Data &data);
    // A load or save that ended well: no failure left, and the page told.
    Result<Unit> succeeded();
    Result<Unit> failLoad(const Error &error);
    Result<Unit> failSave(const Error &error);
    void normalizeStorePatch(const Json &row);
    // The record a load gave (an empty one when it found none): its number
    // fields hold the backend's text until the user edits them.
    void holdLoaded(Json record);
    NumberFieldOrigin numberOrigin(const QString &key) const { return _numberOrigins.value(key); }

    std::shared_ptr<ClinicRepository> _clinicRepository;
    std::shared_ptr<PricingRepository> _pricingRepository;

    // Until the bootstrap's lists and the clinics arrive, every load asks
    // for them again.
    W11ReferenceStep _reference;
    OVReferenceFailures _referenceFailures;
    OVChoiceLists _refData;
    Json _record;
    // The record as the backend holds it: read, or stored by the last save.
    Json _asStored;
    // Whose text each number field holds; a key not here is the user's.
    QHash<QString, NumberFieldOrigin> _numberOrigins;
    QStringList _successMessages;
    QStringList _saveErrors;
    std::optional<Error> _lastError;
    std::optional<QString> _lastStackTrace;
};
